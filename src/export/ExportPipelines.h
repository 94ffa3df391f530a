#pragma once
// The MP4 and GIF pipelines: a project in, a finished file at the configuration's output path out.
//
// MP4: frames are rendered and encoded (H.264) into a video-only movie in a temporary folder while
// the sound is mixed into an M4A file beside it; the two are then joined without re-encoding. Sound
// that can't be mixed leaves a silent MP4 with a warning instead of failing the export, and a track
// whose file can't be read is left out of the mix, the result naming it and saying why.
// GIF: frames are rendered and written straight into the file (GifFileWriter: shared palettes,
// only what changed).
//
// Both check the destination (and the MP4 its temporary folder) before the first frame, run on the
// caller's thread (the coordinator's worker) with the frame loop's threads beside it, and stop with
// `cancelled` soon after the token asks. Whatever they created in the temporary folder is gone when
// they return; a failed MP4 run leaves no output file, a GIF's is left for the caller to remove.

#include "audio/AudioMixer.h"
#include "export/ExportFrameLoop.h"
#include "export/ExportFrameRenderer.h"
#include "export/ExportCoordinator.h"
#include "export/ExportOutcome.h"
#include "export/ExportSettings.h"
#include "platform/media/GifFileWriter.h"

#include <expected>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>

namespace pal {

struct ExportPipelineServices {
    ExportRendererFactory renderers;
    // Mixes the project's sound into an M4A file; the mixdown unless a test gives its own.
    std::function<std::expected<AudioMixer::MixReport, AudioMixer::MixerError>(const RecordingProject&, const std::filesystem::path& package,
                                                              const TimelineMapper&, const std::filesystem::path& output,
                                                              std::stop_token)>
        mix;
    // Whether a movie has a sound track worth mixing; the media validator unless a test gives its own.
    std::function<bool(const std::filesystem::path&)> hasUsableSound;
    // Threads drawing frames at once; 0 picks from the processor count.
    int workerCount = 0;
    // Steps of lower priority for the drawing threads than the encoder's (ExportFrameLoopPlan).
    int drawingNiceness = 0;
    // Where the frame loop's time went, for the benchmark; none when absent.
    ExportStageTimes* stageTimes = nullptr;
    // Chosen with bench/export: see defaultExportX264Preset.
    std::string x264Preset;
    // Where the MP4's working folder goes; empty: the system's temporary folder.
    std::filesystem::path temporaryDirectory;
    // How GIF frames are reduced to palettes; the defaults were chosen with bench/export.
    GifWriterOptions gif;
};

// x264 preset of exports, chosen with bench/export (1080p60 balanced on two cores): "veryfast" keeps
// the bit rate on target at a pace the drawing workers can match; slower presets made the export
// encoder-bound for little gain.
inline constexpr std::string_view defaultExportX264Preset = "veryfast";

// The services of the product: the real mixdown and media check, the given renderers.
ExportPipelineServices standardExportServices(ExportRendererFactory renderers);

// Whether the project makes any sound: audio tracks, click sounds or key sounds.
bool hasAudioToMix(const RecordingProject& project);

std::expected<ExportResult, ExportPipelineError> exportMP4(const RecordingProject& project,
                                                           const std::filesystem::path& package,
                                                           const ExportConfiguration& configuration,
                                                           const ExportProgressCallback& onProgress,
                                                           std::stop_token stopToken,
                                                           const ExportPipelineServices& services);

std::expected<ExportResult, ExportPipelineError> exportGIF(const RecordingProject& project,
                                                           const std::filesystem::path& package,
                                                           const ExportConfiguration& configuration,
                                                           const ExportProgressCallback& onProgress,
                                                           std::stop_token stopToken,
                                                           const ExportPipelineServices& services);

// The pipeline of the configuration's format, for the coordinator.
std::expected<ExportResult, ExportPipelineError> runExportPipeline(const RecordingProject& project,
                                                                   const std::filesystem::path& package,
                                                                   const ExportConfiguration& configuration,
                                                                   const ExportProgressCallback& onProgress,
                                                                   std::stop_token stopToken,
                                                                   const ExportPipelineServices& services);

// The coordinator's runner of the product: runExportPipeline with the standard services and
// the product's frame renderers.
ExportPipelineRunner standardExportRunner();

} // namespace pal
