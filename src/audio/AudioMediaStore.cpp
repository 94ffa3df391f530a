#include "audio/AudioMediaStore.h"

#include "audio/AudioSampleLoader.h"
#include "platform/media/AudioSampleReader.h"
#include "platform/media/MediaProbe.h"
#include "project/FileCopy.h"
#include "project/PackagePath.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <system_error>

namespace pal::AudioMediaStore {

namespace {

using Result = std::expected<ImportedAudio, StoreError>;

// The usable length of the file's sound, or why it has none: as long as its sound decodes, since a
// file cut short often still states the length it was meant to have.
std::expected<double, StoreError::Kind> audioDuration(const std::filesystem::path& file)
{
    MediaOpenOptions options;
    options.allowedDemuxers = audioFileDemuxers();
    const auto info = probeMedia(file, options);
    if (!info || !info->hasTrack(MediaType::audio))
        return std::unexpected(StoreError::Kind::noAudioTrack);
    // One channel at a low rate: only where the sound ends matters.
    AudioReadOptions read;
    read.open = options;
    read.sampleRate = 8000;
    read.channelCount = 1;
    auto reader = AudioSampleReader::open(file, read);
    if (!reader)
        return std::unexpected(StoreError::Kind::noAudioTrack);
    double end = 0;
    bool decodedAny = false;
    while (true) {
        auto run = reader->readNext();
        if (!run) {
            // Damage after some sound ends the sound there; damage before any is no sound.
            if (!decodedAny)
                return std::unexpected(StoreError::Kind::noAudioTrack);
            break;
        }
        if (!*run)
            break;
        decodedAny = true;
        const AudioSamples& samples = **run;
        end = std::max(end, samples.time.seconds() + double(samples.frameCount()) / samples.sampleRate);
    }
    if (!std::isfinite(end) || end <= 0)
        return std::unexpected(StoreError::Kind::unreadableDuration);
    return end;
}

// Kept out of the coroutine: GCC 12 destroys temporaries inside a co_await expression twice.
QFuture<Result> importOnThreadPool(const std::filesystem::path& source, const std::filesystem::path& package)
{
    return QtConcurrent::run([source, package] { return importAudio(source, package); });
}

} // namespace

std::string StoreError::description() const
{
    switch (kind) {
    case Kind::copyFailed: return "The audio file could not be copied into the project.";
    case Kind::noAudioTrack: return "The selected file does not contain a readable audio track.";
    case Kind::unreadableDuration: return "The selected audio duration could not be read.";
    }
    return "The audio file could not be imported.";
}

Result importAudio(const std::filesystem::path& source, const std::filesystem::path& package)
{
    if (const auto checked = audioDuration(source); !checked)
        return std::unexpected(StoreError{checked.error(), {}});

    const auto copied = copyIntoPackageFolder(source, package, audioFolderName);
    if (!copied)
        return std::unexpected(StoreError{StoreError::Kind::copyFailed, copied.error()});

    // The copy is what the project will play: its length is the one to report, and a source that
    // changed between the check and the copy must not slip in.
    const auto copy = resolvePackagePath(package, *copied);
    const auto duration = copy ? audioDuration(*copy) : std::unexpected(StoreError::Kind::copyFailed);
    if (!duration) {
        std::error_code ignored;
        if (copy)
            std::filesystem::remove(*copy, ignored);
        return std::unexpected(StoreError{duration.error(), {}});
    }
    return ImportedAudio{*copied, *duration, splitFileName(source.filename().string()).base};
}

QCoro::Task<Result> importAudioAsync(std::filesystem::path source, std::filesystem::path package)
{
    QFuture<Result> import = importOnThreadPool(source, package);
    Result result = co_await import;
    co_return result;
}

std::filesystem::path uniqueDestination(const std::filesystem::path& folder, std::string_view fileName)
{
    return firstFreePath(fileName, folder);
}

} // namespace pal::AudioMediaStore
