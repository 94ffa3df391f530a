#pragma once
// What an export comes back with: its result and warnings, or why it stopped.

#include "audio/LeftOutAudioTrack.h"
#include "export/ExportSettings.h"
#include "export/ExportStorage.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pal {

enum class ExportWarning {
    audioMixUnavailable,            // the mixdown failed or could not be joined; the MP4 is silent
    embeddedScreenAudioUnavailable, // the screen movie has no usable sound; device tracks were left out
    gifHasNoAudio,                  // the project has audio tracks, which a GIF cannot carry
    audioTrackLeftOut,              // tracks whose file couldn't be read are missing from the sound
    screenVideoEndedEarly,          // the screen recording ran out of pictures; its card is black after
};

struct ExportResult {
    std::filesystem::path url;
    ExportFormat format = ExportFormat::mp4;
    std::vector<ExportWarning> warnings;
    // With audioTrackLeftOut: which tracks and why.
    std::vector<LeftOutAudioTrack> leftOutAudioTracks;
    bool operator==(const ExportResult&) const = default;
};

// Why a pipeline stopped. The user always sees one fixed text; description() goes to the log.
struct ExportPipelineError {
    enum class Kind {
        writerFailed,          // the video writer or the join failed; `detail` says how
        emptyTrimRange,        // the edited timeline is 0 s long or shorter
        cannotConfigureWriter, // a writer or a track could not be set up
        cannotCreateGIF,       // the GIF could not be created, filled or completed
        renderFailed,          // a frame could not be rendered; `detail` says why
        fileSystem,            // a folder or file could not be made, moved or removed
        cancelled,             // the export was cancelled
    };
    ExportPipelineError(Kind kind = Kind::writerFailed, std::string detail = {},
                        std::optional<StorageFailure> storage = std::nullopt)
        : kind(kind), detail(std::move(detail)), storage(std::move(storage))
    {
    }

    Kind kind;
    std::string detail;
    // What is wrong with the destination or the temporary folder, when that is why.
    std::optional<StorageFailure> storage;
    // The package name of a project file (a background or overlay picture, an overlay movie or a
    // sound file that stopped decoding part way) that couldn't be read, when that is why.
    std::optional<std::string> unreadableFile;

    // The case and its detail, e.g. writerFailed("could not append video frame").
    std::string description() const;
    bool operator==(const ExportPipelineError&) const = default;
};

// Called with the share done (0…1) from the pipeline's thread, after every frame.
using ExportProgressCallback = std::function<void(double)>;

} // namespace pal
