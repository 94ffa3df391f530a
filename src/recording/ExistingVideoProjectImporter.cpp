#include "recording/ExistingVideoProjectImporter.h"

#include "platform/log/AppLog.h"
#include "project/FileCopy.h"
#include "project/ProjectStore.h"
#include "recording/RecordingProjectAssembly.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <chrono>
#include <cmath>

namespace pal {
namespace {

namespace fs = std::filesystem;
using ImportError = ExistingVideoProjectImporter::ImportError;

std::unexpected<ImportError> importError(ImportError::Kind kind, std::string underlying = {})
{
    return std::unexpected(ImportError{kind, {}, std::move(underlying)});
}

void removeFailedPackage(const fs::path& package)
{
    std::error_code ec;
    fs::remove_all(package, ec);
    if (ec)
        AppLog::error(LogCategory::project, "Couldn't remove failed imported-video project at %{private}s: %{public}s",
                      {package, ec.message()});
}

AudioTrack videoAudioTrack()
{
    AudioTrack track;
    track.id = Uuid::random();
    track.name = "Video Audio";
    track.kind = AudioTrackKind::device;
    track.role = AudioTrackRole::program;
    track.timeBase = AudioTimeBase::sourceLocked;
    track.mediaPath = std::string(ExistingVideoProjectImporter::importedScreenFileName);
    track.volume = 1.0;
    track.isMuted = false;
    track.isDetached = true;
    return track;
}

} // namespace

std::string ImportError::description() const
{
    switch (kind) {
    case Kind::unsupportedFileType: return "Choose an MP4 video. Other video formats aren't supported for project creation yet.";
    case Kind::invalidVideo: return validation.description();
    case Kind::copyFailed: return "The video couldn't be copied into the new project.";
    case Kind::projectCreationFailed: return "The project couldn't be created. " + underlying;
    }
    return {};
}

std::string ExistingVideoProjectImporter::packageName(const fs::path& file)
{
    // ".mp4" is a name without a base here, not a hidden file without an extension.
    std::string name = file.filename().string();
    if (const auto dot = name.rfind('.'); dot != std::string::npos)
        name.resize(dot);
    name.erase(0, std::min(name.find_first_not_of('.'), name.size()));
    return name.empty() ? std::string(fallbackPackageName) : name;
}

std::expected<fs::path, ImportError> ExistingVideoProjectImporter::importVideoNow(const fs::path& file, const fs::path& folder)
{
    // Only what FFmpeg reads as a movie of the MP4 family counts, whatever the name says; a movie
    // that is damaged says so instead of asking for a movie.
    const auto video = RecordingMediaValidator::validateVideo(file);
    if (!video) {
        const auto& error = video.error();
        if (error.kind == RecordingMediaValidationError::Kind::unreadable && error.mediaError == MediaError::notMedia)
            return importError(ImportError::Kind::unsupportedFileType);
        return std::unexpected(ImportError{ImportError::Kind::invalidVideo, error, {}});
    }
    const bool hasAudio = RecordingMediaValidator::isUsableOptionalMedia(file, MediaType::audio);

    const auto package = ProjectStore::createPackage(packageName(file), folder);
    if (!package)
        return importError(ImportError::Kind::projectCreationFailed, package.error().description());

    if (auto copied = copyFileExclusively(file, *package / importedScreenFileName); !copied) {
        removeFailedPackage(*package);
        return importError(ImportError::Kind::copyFailed, copied.error().message());
    }

    const double nominal = video->nominalFrameRate;
    const std::int64_t frameRate =
        std::isfinite(nominal) && nominal >= 1 ? std::int64_t(std::llround(std::min(nominal, 1e6))) : fallbackFrameRate;
    RecordingProject project = composeRecordedProject(*video, std::string(importedScreenFileName),
                                                      RecordingAssemblyInputs{
                                                          .frameRate = frameRate,
                                                          .captureSource = std::nullopt,
                                                          .embeddedScreenAudioEnabled = hasAudio,
                                                          .createdAt = std::chrono::system_clock::now(),
                                                          .recoveryInfo = std::nullopt,
                                                      });
    project.audioTracks = hasAudio ? std::vector<AudioTrack>{videoAudioTrack()} : std::vector<AudioTrack>{};

    if (auto saved = ProjectStore::save(project, *package); !saved) {
        removeFailedPackage(*package);
        return importError(ImportError::Kind::projectCreationFailed, saved.error().description());
    }
    return *package;
}

namespace {

// Kept out of the coroutine: GCC 12 destroys temporaries inside a co_await expression twice.
QFuture<std::expected<fs::path, ImportError>> importOnThreadPool(fs::path file, fs::path folder)
{
    return QtConcurrent::run([file = std::move(file), folder = std::move(folder)] {
        return ExistingVideoProjectImporter::importVideoNow(file, folder);
    });
}

} // namespace

QCoro::Task<std::expected<fs::path, ImportError>> ExistingVideoProjectImporter::importVideo(fs::path file, fs::path folder)
{
    auto running = importOnThreadPool(std::move(file), std::move(folder));
    auto result = co_await running;
    co_return result;
}

} // namespace pal
