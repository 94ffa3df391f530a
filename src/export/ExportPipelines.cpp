#include "export/ExportPipelines.h"

#include "export/ExportResolutionPreset.h"
#include "export/ExportFrameLoop.h"
#include "export/ExportFrameRenderers.h"
#include "export/ExportScratch.h"
#include "export/ExportStorage.h"
#include "platform/log/AppLog.h"
#include "platform/media/GifFileWriter.h"
#include "platform/media/H264MovieWriter.h"
#include "platform/media/MovieJoiner.h"
#include "platform/system/UsableProcessors.h"
#include "project/PackagePath.h"
#include "project/Uuid.h"
#include "recording/RecordingMediaValidator.h"

#include <QDir>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <future>
#include <optional>
#include <system_error>

namespace pal {
namespace {

using Kind = ExportPipelineError::Kind;

std::unexpected<ExportPipelineError> failure(Kind kind, std::string detail = {})
{
    return std::unexpected(ExportPipelineError{kind, std::move(detail)});
}

// The timeline of the Clip track within the trim range.
TimelineMapper exportMapper(const RecordingProject& project)
{
    const std::vector<ClipSegment> pieces(project.clipSegments.begin(), project.clipSegments.end());
    return TimelineMapper(pieces, project.trimRange.start, project.trimRange.end);
}

QSize exportCanvas(const RecordingProject& project, const ExportConfiguration& configuration)
{
    return canvasSize(configuration.resolution, project);
}

int workerCountFor(const ExportPipelineServices& services, ExportFormat format)
{
    if (services.workerCount > 0)
        return services.workerCount;
    // The cores this process may run on (taskset, cgroups), not the machine's. The reading thread
    // and the writer's threads want a share of them too, but they wait often enough that one
    // drawing thread per core keeps every core busy. A movie's encoder takes more of each frame's
    // time than the drawing does, so drawing on a third of the cores keeps up with it; more threads
    // only took cores from the encoder (on four cores two drawing threads made the export slower
    // than one) and held some 30 MB each in memory.
    const int cores = usableProcessorCount();
    return std::clamp(format == ExportFormat::mp4 ? cores / 3 : cores, 1, 8);
}

std::expected<std::unique_ptr<ExportFrameRenderer>, ExportPipelineError>
makeRenderer(const RecordingProject& project, const std::filesystem::path& package, QSize canvas, int workers,
             std::stop_token stop, const ExportPipelineServices& services)
{
    if (!services.renderers)
        return failure(Kind::renderFailed, "no frame renderer");
    auto renderer = services.renderers(project, package, canvas, workers, std::move(stop));
    if (!renderer)
        return failure(Kind::renderFailed, renderer.error());
    if (!*renderer)
        return failure(Kind::renderFailed, "no frame renderer");
    return std::move(*renderer);
}

// A frame that failed for a file of the project names that file.
std::unexpected<ExportPipelineError> renderFailure(ExportPipelineError error, const ExportFrameRenderer& renderer)
{
    if (error.kind == Kind::renderFailed)
        error.unreadableFile = renderer.unreadableFile();
    return std::unexpected(std::move(error));
}

// A sound file that stopped decoding part way: the movie would lack sound the project holds, so
// the export fails and names the file, as it does for a picture that can't be read.
std::unexpected<ExportPipelineError> soundFileFailure(const AudioMixer::MixerError& error, const RecordingProject& project)
{
    ExportPipelineError failed{Kind::renderFailed, error.description()};
    if (!error.leftOutTracks.empty()) {
        const LeftOutAudioTrack& stopped = error.leftOutTracks.front();
        const auto track = std::ranges::find(project.audioTracks, stopped.trackID, &AudioTrack::id);
        failed.unreadableFile = track != project.audioTracks.end() ? track->mediaPath : stopped.name;
    }
    return std::unexpected(std::move(failed));
}

std::unexpected<ExportPipelineError> storageFailure(Kind kind, StorageFailure storage, bool temporaryFolder = false)
{
    storage.temporaryFolder = temporaryFolder;
    return std::unexpected(ExportPipelineError{kind, {}, std::move(storage)});
}

// A failure of a writer, with what is wrong with the folder it wrote to when something can be seen.
std::unexpected<ExportPipelineError> writeFailure(Kind kind, std::string detail, const std::filesystem::path& folder,
                                                  bool temporaryFolder)
{
    ExportPipelineError error{kind, std::move(detail), {}};
    if (auto diagnosed = diagnoseFolder(folder); !diagnosed) {
        error.storage = diagnosed.error();
        error.storage->temporaryFolder = temporaryFolder;
    }
    return std::unexpected(std::move(error));
}

// A folder of the run, removed with everything in it however the run ends, and recorded meanwhile so
// that a crash doesn't leave it for ever.
class WorkingFolder {
public:
    static std::expected<WorkingFolder, ExportPipelineError> create(const std::filesystem::path& parent,
                                                                    std::uint64_t expectedBytes)
    {
        const std::filesystem::path base =
            parent.empty() ? std::filesystem::path(QDir::tempPath().toStdString()) : parent;
        std::error_code ignored;
        std::filesystem::create_directories(base, ignored);
        if (auto writable = checkWritableFolder(base, expectedBytes); !writable)
            return storageFailure(Kind::fileSystem, writable.error(), true);
        WorkingFolder folder(base / Uuid::random().toString());
        if (auto claim = ExportScratchClaim::claim(folder.m_path))
            folder.m_claim.emplace(std::move(*claim));
        else
            AppLog::warning(LogCategory::exportRender, "Export scratch not recorded: %{public}s", {claim.error().message()});
        // The frames of a recording lie here while the export runs: the folder is for this user alone,
        // whoever else can list the temporary folder it is in.
        if (::mkdir(folder.m_path.c_str(), 0700) != 0) {
            const std::error_code error(errno, std::generic_category());
            folder.m_path.clear();
            return std::unexpected(ExportPipelineError{Kind::fileSystem,
                                                       "the working folder could not be created: " + error.message(),
                                                       StorageFailure{storageProblemOf(error), base, error.message(), true}});
        }
        return folder;
    }
    WorkingFolder(WorkingFolder&& other) noexcept
        : m_path(std::exchange(other.m_path, {})), m_claim(std::exchange(other.m_claim, std::nullopt))
    {
    }
    WorkingFolder& operator=(WorkingFolder&&) = delete;
    ~WorkingFolder()
    {
        if (!m_path.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(m_path, ignored);
        }
    }
    const std::filesystem::path& path() const { return m_path; }

private:
    explicit WorkingFolder(std::filesystem::path path) : m_path(std::move(path)) {}
    std::filesystem::path m_path;
    std::optional<ExportScratchClaim> m_claim; // dropped after the folder is gone
};

// Bytes an MP4 export will write, with room to spare: the encoders' bit rates over the length, plus
// the container.
std::uint64_t expectedMp4Bytes(QSize canvas, std::int64_t fps, ExportQuality quality, double duration, bool sound)
{
    const double bitsPerSecond = double(exportAverageBitRate(canvas.width(), canvas.height(), fps, quality))
                                 + (sound ? double(AudioMixer::exportBitRate) : 0.0);
    return std::uint64_t(bitsPerSecond / 8.0 * duration * 1.1) + 1'000'000;
}

// Creates the (empty) output file, replacing one that is there, and checks its disk.
std::expected<void, ExportPipelineError> prepareOutput(const std::filesystem::path& output, std::uint64_t expectedBytes)
{
    std::error_code ignored;
    std::filesystem::remove(output, ignored);
    if (auto prepared = prepareOutputFile(output, expectedBytes); !prepared)
        return storageFailure(Kind::fileSystem, prepared.error());
    return {};
}

bool sameDisk(const std::filesystem::path& a, const std::filesystem::path& b)
{
    struct stat first {}, second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev;
}

// Leaves out what the screen movie cannot give: with no sound in it, the device tracks go.
RecordingProject withoutEmbeddedScreenAudio(RecordingProject project)
{
    project.media.embeddedScreenAudioEnabled = false;
    std::vector<AudioTrack> kept;
    for (const AudioTrack& track : project.audioTracks)
        if (track.kind != AudioTrackKind::device)
            kept.push_back(track);
    project.audioTracks = CowList<AudioTrack>(std::move(kept));
    return project;
}

} // namespace

ExportPipelineServices standardExportServices(ExportRendererFactory renderers)
{
    ExportPipelineServices services;
    services.renderers = std::move(renderers);
    services.mix = [](const RecordingProject& project, const std::filesystem::path& package, const TimelineMapper& mapper,
                      const std::filesystem::path& output, std::stop_token stopToken) {
        AudioMixer::MixOptions options;
        options.stopToken = stopToken;
        return AudioMixer::mix(project, package, mapper, output, options);
    };
    services.hasUsableSound = [](const std::filesystem::path& movie) {
        return RecordingMediaValidator::isUsableOptionalMedia(movie, MediaType::audio);
    };
    services.x264Preset = std::string(defaultExportX264Preset);
    return services;
}

bool hasAudioToMix(const RecordingProject& project)
{
    const bool clicks = project.cursor.clickSoundOption && *project.cursor.clickSoundOption != ClickSoundOption::none;
    const bool keys = project.keyboardOverlaySettings.keySoundPack
        && *project.keyboardOverlaySettings.keySoundPack != KeySoundPack::none;
    return !project.audioTracks.empty() || clicks || keys;
}

std::expected<ExportResult, ExportPipelineError> exportMP4(const RecordingProject& project,
                                                           const std::filesystem::path& package,
                                                           const ExportConfiguration& configuration,
                                                           const ExportProgressCallback& onProgress,
                                                           std::stop_token stopToken,
                                                           const ExportPipelineServices& services)
{
    const QSize canvas = exportCanvas(project, configuration);
    const TimelineMapper mapper = exportMapper(project);
    const double duration = mapper.timelineDuration();
    if (!(duration > 0))
        return failure(Kind::emptyTrimRange);

    // The destination and the temporary folder are opened and checked before any frame is drawn.
    const std::int64_t fps = configuration.effectiveFrameRate();
    const std::uint64_t expectedBytes =
        expectedMp4Bytes(canvas, fps, configuration.quality, duration, hasAudioToMix(project));
    const std::filesystem::path temporaryParent = services.temporaryDirectory.empty()
                                                      ? std::filesystem::path(QDir::tempPath().toStdString())
                                                      : services.temporaryDirectory;
    if (auto output = prepareOutput(configuration.outputURL, expectedBytes); !output)
        return std::unexpected(output.error());
    // The file made for the check goes again unless the join fills it: a run that fails leaves the
    // output as it found it.
    struct OutputGuard {
        const std::filesystem::path& path;
        bool keep = false;
        ~OutputGuard()
        {
            if (!keep) {
                std::error_code ignored;
                std::filesystem::remove(path, ignored);
            }
        }
    } outputGuard{configuration.outputURL};
    // While the join writes the MP4, the working files are still there.
    const bool oneDisk = sameDisk(configuration.outputURL.parent_path(), temporaryParent);
    auto folder = WorkingFolder::create(temporaryParent, oneDisk ? 2 * expectedBytes : expectedBytes);
    if (!folder)
        return std::unexpected(folder.error());
    const std::filesystem::path videoPath = folder->path() / "video.mov";
    const std::filesystem::path destinationFolder = configuration.outputURL.parent_path();

    // What goes into the mix is settled first, so the mixdown can run beside the frames.
    RecordingProject working = project;
    std::vector<ExportWarning> warnings;
    if (working.usesEmbeddedScreenAudio()) {
        // The name comes from the project file: only a file inside the package is probed.
        const auto screen = resolvePackagePath(package, working.media.screenFile());
        if (!screen || !services.hasUsableSound || !services.hasUsableSound(*screen)) {
            warnings.push_back(ExportWarning::embeddedScreenAudioUnavailable);
            working = withoutEmbeddedScreenAudio(std::move(working));
        }
    }
    std::optional<std::filesystem::path> audioPath;
    std::stop_source mixStop;
    std::stop_callback forwardStop(stopToken, [&] { mixStop.request_stop(); });
    std::future<std::expected<AudioMixer::MixReport, AudioMixer::MixerError>> mixed;
    if (hasAudioToMix(working) && services.mix) {
        audioPath = folder->path() / "audio.m4a";
        mixed = std::async(std::launch::async, [&services, &working, &package, &mapper, path = *audioPath,
                                                token = mixStop.get_token()] {
            return services.mix(working, package, mapper, path, token);
        });
    }
    // Whatever happens to the frames, the mixdown is stopped and waited for before the folder goes.
    struct MixJoin {
        std::stop_source& stop;
        std::future<std::expected<AudioMixer::MixReport, AudioMixer::MixerError>>& result;
        ~MixJoin()
        {
            if (result.valid()) {
                stop.request_stop();
                result.wait();
            }
        }
    } mixJoin{mixStop, mixed};

    AppLog::info(LogCategory::exportRender, "Export: rendering video to %s", {videoPath});
    const H264OutputSettings settings = exportVideoSettings(canvas.width(), canvas.height(), fps, configuration.quality);
    H264MovieWriterOptions writerOptions;
    writerOptions.container = MovieContainer::quickTime;
    writerOptions.x264Preset = services.x264Preset.empty() ? std::string(defaultExportX264Preset) : services.x264Preset;
    auto created = H264MovieWriter::create(videoPath, settings, writerOptions);
    if (!created)
        return failure(Kind::cannotConfigureWriter, created.error());
    std::optional<H264MovieWriter> writer(std::move(*created));
    ExportFrameLoopPlan plan = planFrames(duration, fps);
    plan.convertToYuv = true;
    plan.workerCount = workerCountFor(services, ExportFormat::mp4);
    plan.drawingNiceness = services.drawingNiceness;
    auto renderer = makeRenderer(project, package, canvas, plan.workerCount, stopToken, services);
    if (!renderer)
        return std::unexpected(renderer.error());
    if (stopToken.stop_requested())
        return failure(Kind::cancelled);
    auto rendered = runExportFrameLoop(**renderer, plan, stopToken, [&](ExportFrame& frame)
                                           -> std::expected<void, ExportPipelineError> {
        if (auto appended = writer->append(std::move(frame.yuv)); !appended)
            return writeFailure(Kind::writerFailed, appended.error(), folder->path().parent_path(), true);
        if (onProgress)
            onProgress(std::min(double(frame.index + 1) / double(plan.frameCount) * 0.9, 0.9));
        return {};
    }, services.stageTimes, [&] {
        // A cancelled or failed run removes its movie at once; the encoder, which first finishes the
        // pictures it is on, closes on its own thread instead of holding the run up.
        writer->discard();
        writer.reset();
    });
    if (!rendered)
        return renderFailure(rendered.error(), **renderer);
    if (stopToken.stop_requested())
        return failure(Kind::cancelled);
    if (auto finished = writer->finish(); !finished)
        return writeFailure(Kind::writerFailed, finished.error(), folder->path().parent_path(), true);

    std::vector<LeftOutAudioTrack> leftOut;
    if (mixed.valid()) {
        const auto mix = mixed.get();
        if (mix)
            leftOut = mix->leftOutTracks;
        else if (mix.error().kind == AudioMixer::MixerError::Kind::noAudioTracks)
            leftOut = mix.error().leftOutTracks;
        if (!mix) {
            if (mix.error().kind == AudioMixer::MixerError::Kind::cancelled || stopToken.stop_requested())
                return failure(Kind::cancelled);
            if (mix.error().kind == AudioMixer::MixerError::Kind::trackFailed)
                return soundFileFailure(mix.error(), project);
            // Sounds switched on with nothing to play (click sounds but no clicks): the movie is
            // silent as it should be, and nothing was lost.
            if (mix.error().kind != AudioMixer::MixerError::Kind::noAudioTracks) {
                AppLog::error(LogCategory::exportRender, "Audio mix unavailable, exporting video-only: %{public}s",
                              {mix.error().description()});
                warnings.push_back(ExportWarning::audioMixUnavailable);
            }
            audioPath.reset();
        }
    }
    if (stopToken.stop_requested())
        return failure(Kind::cancelled);

    AppLog::info(LogCategory::exportRender, "Export: video render complete, muxing to %s", {configuration.outputURL});
    {
        std::error_code ignored;
        std::filesystem::remove(configuration.outputURL, ignored);
    }
    auto joined = joinMovieAndSound(videoPath, audioPath, configuration.outputURL, stopToken);
    if (!joined) {
        switch (joined.error().kind) {
        case MovieJoinError::Kind::cancelled: return failure(Kind::cancelled);
        case MovieJoinError::Kind::noVideoTrack: return failure(Kind::cannotConfigureWriter);
        case MovieJoinError::Kind::failed:
            return writeFailure(Kind::writerFailed, joined.error().description(), destinationFolder, false);
        }
    }
    // A mix that was made but could not be joined leaves the movie as silent as a failed mix does.
    if (audioPath && !joined->audioJoined
        && std::ranges::find(warnings, ExportWarning::audioMixUnavailable) == warnings.end())
        warnings.push_back(ExportWarning::audioMixUnavailable);

    for (const LeftOutAudioTrack& track : leftOut)
        AppLog::warning(LogCategory::exportRender, "Audio track %{private}s left out of the export: %{public}s",
                        {track.name, track.reason});
    if (!leftOut.empty())
        warnings.push_back(ExportWarning::audioTrackLeftOut);
    if ((*renderer)->showsScreenPastItsPictures())
        warnings.push_back(ExportWarning::screenVideoEndedEarly);

    AppLog::info(LogCategory::exportRender, "Export: complete");
    outputGuard.keep = true;
    if (onProgress)
        onProgress(1.0);
    return ExportResult{configuration.outputURL, ExportFormat::mp4, std::move(warnings), std::move(leftOut)};
}

std::expected<ExportResult, ExportPipelineError> exportGIF(const RecordingProject& project,
                                                           const std::filesystem::path& package,
                                                           const ExportConfiguration& configuration,
                                                           const ExportProgressCallback& onProgress,
                                                           std::stop_token stopToken,
                                                           const ExportPipelineServices& services)
{
    const double duration = exportMapper(project).timelineDuration();
    if (!(duration > 0))
        return failure(Kind::emptyTrimRange);
    const QSize canvas = exportCanvas(project, configuration);
    const std::int64_t fps = configuration.effectiveFrameRate();
    // The destination is opened and checked before any frame is drawn. A GIF's size can't be told
    // beforehand; the disk must at least take the first bytes.
    if (auto output = prepareOutput(configuration.outputURL, 0); !output)
        return std::unexpected(output.error());
    const std::filesystem::path destinationFolder = configuration.outputURL.parent_path();
    auto writer = GifFileWriter::create(configuration.outputURL, canvas.width(), canvas.height(), int(fps), services.gif);
    if (!writer)
        return failure(Kind::cannotCreateGIF, writer.error());
    ExportFrameLoopPlan plan = planFrames(duration, fps);
    plan.workerCount = workerCountFor(services, ExportFormat::gif);
    plan.drawingNiceness = services.drawingNiceness;
    auto renderer = makeRenderer(project, package, canvas, plan.workerCount, stopToken, services);
    if (!renderer)
        return std::unexpected(renderer.error());
    auto rendered = runExportFrameLoop(**renderer, plan, stopToken, [&](ExportFrame& frame)
                                           -> std::expected<void, ExportPipelineError> {
        QImage& image = frame.image;
        if (image.format() != QImage::Format_ARGB32_Premultiplied && image.format() != QImage::Format_ARGB32
            && image.format() != QImage::Format_RGB32)
            image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (image.isNull() || image.size() != canvas)
            return failure(Kind::cannotCreateGIF, "a frame could not be converted");
        if (auto appended = writer->append(image.constBits(), int(image.bytesPerLine())); !appended)
            return writeFailure(Kind::cannotCreateGIF, appended.error(), destinationFolder, false);
        if (onProgress)
            onProgress(double(frame.index + 1) / double(plan.frameCount));
        return {};
    }, services.stageTimes);
    if (!rendered)
        return renderFailure(rendered.error(), **renderer);
    if (stopToken.stop_requested())
        return failure(Kind::cancelled);
    if (auto finished = writer->finish(); !finished)
        return writeFailure(Kind::cannotCreateGIF, finished.error(), destinationFolder, false);
    if (onProgress)
        onProgress(1.0);
    std::vector<ExportWarning> warnings;
    if (!project.audioTracks.empty())
        warnings.push_back(ExportWarning::gifHasNoAudio);
    if ((*renderer)->showsScreenPastItsPictures())
        warnings.push_back(ExportWarning::screenVideoEndedEarly);
    return ExportResult{configuration.outputURL, ExportFormat::gif, std::move(warnings), {}};
}

std::expected<ExportResult, ExportPipelineError> runExportPipeline(const RecordingProject& project,
                                                                   const std::filesystem::path& package,
                                                                   const ExportConfiguration& configuration,
                                                                   const ExportProgressCallback& onProgress,
                                                                   std::stop_token stopToken,
                                                                   const ExportPipelineServices& services)
{
    if (configuration.format == ExportFormat::gif)
        return exportGIF(project, package, configuration, onProgress, stopToken, services);
    return exportMP4(project, package, configuration, onProgress, stopToken, services);
}

ExportPipelineRunner standardExportRunner()
{
    return [](const RecordingProject& project, const std::filesystem::path& package,
              const ExportConfiguration& configuration, const ExportProgressCallback& onProgress,
              std::stop_token stopToken) {
        return runExportPipeline(project, package, configuration, onProgress, stopToken,
                                 standardExportServices(frameRendererFactory()));
    };
}

} // namespace pal
