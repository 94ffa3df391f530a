#include "project/ProjectMigration.h"

#include "project/JsonCoding.h"
#include "project/RecordingProject.h"

namespace pal {
namespace {

void readVersion(const Json& j, ProjectMigration::VersionProbe& out)
{
    out.schemaVersion = JsonObjectReader(j).required<std::int64_t>("schemaVersion");
}

struct TooManyPieces {};

// Counts the pieces of each track as the text is parsed, and stops the parse past the limit.
class PieceCounter {
public:
    explicit PieceCounter(std::size_t limit) : m_limit(limit) {}

    bool operator()(int depth, Json::parse_event_t event, Json& parsed)
    {
        using Event = Json::parse_event_t;
        if (depth == 1 && event == Event::key)
            m_inTrack = parsed == "clipSegments" || parsed == "cameraSegments" || parsed == "keySoundSegments";
        else if (depth == 1 && event == Event::array_start)
            m_count = 0;
        else if (depth == 2 && m_inTrack && event == Event::object_start && ++m_count > m_limit)
            throw TooManyPieces{};
        return true;
    }

private:
    std::size_t m_limit;
    bool m_inTrack = false;
    std::size_t m_count = 0;
};

std::string withThousands(std::size_t value)
{
    const std::string digits = std::to_string(value);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

} // namespace

std::string ProjectMigration::DecodeError::description() const
{
    if (const auto* version = std::get_if<MigrationError>(&cause))
        return "This project was made by a different version of Pallastrome (format "
               + std::to_string(version->unsupportedSchemaVersion) + ") and can't be opened.";
    return std::get<std::string>(cause);
}

std::expected<RecordingProject, ProjectMigration::DecodeError> ProjectMigration::decode(std::string_view bytes,
                                                                                        std::size_t pieceLimit)
{
    Json document;
    try {
        document = pieceLimit == std::numeric_limits<std::size_t>::max()
                       ? Json::parse(bytes.begin(), bytes.end(), nullptr, /*allow_exceptions=*/false)
                       : Json::parse(bytes.begin(), bytes.end(), PieceCounter(pieceLimit), /*allow_exceptions=*/false);
    } catch (const TooManyPieces&) {
        return std::unexpected(DecodeError{"This project has more than " + withThousands(pieceLimit)
                                           + " pieces on one track, more than the editor can open."});
    }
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
