#pragma once
// Everything a project makes audible, mixed into one sound: its audio tracks placed through the
// audio plan with their volume automation and ducking, plus the click and key sounds. AudioMixdown
// renders the mix block by block at any rate; mix() encodes it into the M4A file that the MP4 export
// joins with its video.

#include "audio/LeftOutAudioTrack.h"
#include "platform/media/AudioFileWriter.h"
#include "project/RecordingProject.h"
#include "project/TimelineMapper.h"

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pal::AudioMixer {

struct MixerError {
    enum class Kind {
        cancelled,     // the caller asked to stop
        noAudioTracks, // nothing audible: no track, click or key sound went in
        exportFailed,  // the mix couldn't be encoded or written; `message` says why
    };
    MixerError(Kind kind = Kind::exportFailed, std::string message = {}, std::vector<LeftOutAudioTrack> leftOutTracks = {})
        : kind(kind), message(std::move(message)), leftOutTracks(std::move(leftOutTracks))
    {
    }

    Kind kind;
    std::string message;
    // With noAudioTracks: the tracks that would have sounded but couldn't be read.
    std::vector<LeftOutAudioTrack> leftOutTracks;

    std::string description() const;
    bool operator==(const MixerError&) const = default;
};

inline constexpr std::string_view cannotCreateExportMessage = "Could not create audio export session";
inline constexpr std::string_view exportFailedMessage = "audio export failed";

// How the mix comes out of the renderer.
struct MixdownFormat {
    int sampleRate = 48000;
    int channelCount = 2;
};

// The M4A file of the mix is what the MP4 carries, so it has the MP4's sound settings.
inline constexpr MixdownFormat exportFormat{48000, 2};
inline constexpr std::int64_t exportBitRate = 192'000;

struct MixOptions {
    MixdownFormat format = exportFormat;
    // A stop ends the mix with `cancelled` at its next check: once per track while preparing, before
    // every block while rendering.
    std::stop_token stopToken;
    // Where the click and key sounds are looked up; absent: the program's resources.
    std::optional<std::vector<std::filesystem::path>> resourceRoots;
    // Called after every block with the share of the mix rendered so far, from the mixing thread.
    std::function<void(double)> progress;
};

// What a finished mix had to do without: tracks whose file couldn't be read, in the order found.
// A track that stopped reading part way is there too; what it gave before then is in the mix.
struct MixReport {
    std::vector<LeftOutAudioTrack> leftOutTracks;
};

// Mixes the project along the Clip track's mapper (the mapping that places the video frames) into a
// new M4A file at `output` (AAC, the export format, 192 kbit/s). The file's first sample is time 0
// of the timeline and it lasts the timeline's duration. A failure or a stop leaves no file there.
std::expected<MixReport, MixerError> mix(const RecordingProject& project, const std::filesystem::path& package,
                                    const TimelineMapper& mapper, const std::filesystem::path& output,
                                    const MixOptions& options = {});

// What a failed write of the mix means for the caller: a stop is `cancelled`, an encoder that can't be
// set up is "Could not create audio export session", anything else `exportFailed` with what went
// wrong ("audio export failed" when nothing says).
MixerError exportError(const AudioFileWriteError& error);

} // namespace pal::AudioMixer
