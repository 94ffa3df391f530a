#include "project/ProjectStore.h"

#include "platform/log/AppLog.h"
#include "project/AtomicFile.h"
#include "project/JsonCoding.h"
#include "project/PackagePath.h"
#include "project/RecordingProject.h"
#include "project/RecordingRecoveryManifest.h"
#include "project/ProjectMigration.h"
#include "project/ProjectPackageService.h"
#include "platform/system/RegularFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace pal {
namespace fs = std::filesystem;

std::string ProjectStore::StoreError::description() const
{
    std::string what;
    switch (kind) {
    case Kind::directoryCreationFailed: what = "The project folder couldn't be created."; break;
    case Kind::encodingFailed: what = "The project couldn't be encoded."; break;
    case Kind::decodingFailed: what = "The project file couldn't be read."; break;
    case Kind::writeFailed: what = "The project couldn't be saved."; break;
    case Kind::readFailed: what = "The project file couldn't be opened."; break;
    }
    return underlying.empty() ? what : what + " (" + underlying + ")";
}

std::expected<fs::path, ProjectStore::StoreError> ProjectStore::createPackage(std::string_view name,
                                                                              const fs::path& folder)
{
    auto fail = [](std::string why) {
        return std::unexpected(StoreError{StoreError::Kind::directoryCreationFailed, std::move(why)});
    };
    // The name becomes exactly one path component.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos
        || name.find('\0') != std::string_view::npos)
        return fail("Invalid project name.");

    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        return fail(ec.message());

    const std::string extension = "." + std::string(ProjectPackageService::packageExtension);
    fs::path candidate = folder / (std::string(name) + extension);
    for (long long counter = 2;; ++counter) {
        if (::mkdir(candidate.c_str(), 0755) == 0)
            break;
        if (errno != EEXIST)
            return fail(std::strerror(errno));
        candidate = folder / (std::string(name) + " " + std::to_string(counter) + extension);
    }
    fs::create_directories(candidate / ProjectPackageService::mediaFolderName, ec);
    if (ec)
        return fail(ec.message());
    return candidate;
}

namespace {

template <class Record>
std::expected<void, ProjectStore::StoreError> writeRecord(const Record& record, const fs::path& file)
{
    using Kind = ProjectStore::StoreError::Kind;
    std::expected<std::string, JsonError> text;
    try {
        text = encodeJsonText(record, JsonLayout::pretty);
    } catch (const std::bad_alloc&) { // a save runs from timers and workers: nothing may escape
        return std::unexpected(ProjectStore::StoreError{Kind::encodingFailed, "Not enough memory."});
    }
    if (!text)
        return std::unexpected(ProjectStore::StoreError{Kind::encodingFailed, text.error().description()});
    text->push_back('\n');
    if (auto written = writeFileAtomically(file, *text); !written)
        return std::unexpected(ProjectStore::StoreError{Kind::writeFailed, written.error().message()});
    return {};
}

} // namespace

std::expected<void, ProjectStore::StoreError> ProjectStore::save(const RecordingProject& project, const fs::path& package)
{
    return writeRecord(project, package / ProjectPackageService::projectFileName);
}

std::expected<void, ProjectStore::StoreError> ProjectStore::writeRecoveryManifest(const RecordingRecoveryManifest& manifest,
                                                                                  const fs::path& package)
{
    return writeRecord(manifest, package / recoveryFileName);
}

std::expected<RecordingProject, ProjectStore::StoreError> ProjectStore::load(const fs::path& package,
                                                                            std::size_t pieceLimit)
{
    const auto bytes = readPackageFile(package, ProjectPackageService::projectFileName, documentByteLimit);
    if (!bytes)
        return std::unexpected(StoreError{StoreError::Kind::readFailed, bytes.error()});
    auto decoded = ProjectMigration::decode(*bytes, pieceLimit);
    if (!decoded)
        return std::unexpected(StoreError{StoreError::Kind::decodingFailed, decoded.error().description()});
    return std::move(*decoded);
}

std::optional<RecordingRecoveryManifest> ProjectStore::readRecoveryManifest(const fs::path& package)
{
    const auto bytes = readPackageFile(package, recoveryFileName, documentByteLimit);
    if (!bytes)
        return std::nullopt;
    auto manifest = decodeJsonText<RecordingRecoveryManifest>(*bytes);
    if (!manifest)
        return std::nullopt;
    return std::move(*manifest);
}

void ProjectStore::removeRecoveryManifest(const fs::path& package)
{
    const fs::path manifest = package / recoveryFileName;
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(manifest, ec)))
        return;
    fs::remove(manifest, ec);
    if (ec)
        AppLog::error(LogCategory::project, "Couldn't remove recovery manifest: %{public}s", {ec.message()});
}

} // namespace pal
