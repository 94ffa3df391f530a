#include "project/ProjectMigration.h"

#include "project/JsonCoding.h"
#include "project/RecordingProject.h"

namespace pal {
namespace {

void readVersion(const Json& j, ProjectMigration::VersionProbe& out)
{
    out.schemaVersion = JsonObjectReader(j).required<std::int64_t>("schemaVersion");
}

} // namespace

std::string ProjectMigration::DecodeError::description() const
{
    if (const auto* version = std::get_if<MigrationError>(&cause))
        return "This project was made by a different version of Pallastrome (format "
               + std::to_string(version->unsupportedSchemaVersion) + ") and can't be opened.";
    return std::get<std::string>(cause);
}

std::expected<RecordingProject, ProjectMigration::DecodeError> ProjectMigration::decode(std::string_view bytes)
{
    const Json document = Json::parse(bytes.begin(), bytes.end(), nullptr, /*allow_exceptions=*/false);
    if (document.is_discarded())
        return std::unexpected(DecodeError{JsonError{JsonError::Kind::malformed, {}, "the text is not valid JSON"}.description()});
    try {
        VersionProbe probe;
        readVersion(document, probe);
        if (probe.schemaVersion != RecordingProject::currentSchemaVersion)
            return std::unexpected(DecodeError{MigrationError{probe.schemaVersion}});
        RecordingProject project;
        readJson(document, project);
        return project;
    } catch (const JsonCodingError& e) {
        return std::unexpected(
            DecodeError{JsonError{JsonError::Kind::invalidValue, e.path(), e.reason()}.description()});
    }
}

} // namespace pal
