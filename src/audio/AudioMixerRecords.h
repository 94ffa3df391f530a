#pragma once
// What a mix is asked for and what it answers: its format and options, its report, its errors. Apart
// from the mixer, so that the mixdown it writes and the sounds in it can use them.

#include "audio/LeftOutAudioTrack.h"

#include <cstdint>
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
        trackFailed,   // a track's file stopped decoding part way; `leftOutTracks` holds it and why
    };
    MixerError(Kind kind = Kind::exportFailed, std::string message = {}, std::vector<LeftOutAudioTrack> leftOutTracks = {})
        : kind(kind), message(std::move(message)), leftOutTracks(std::move(leftOutTracks))
    {
    }

    Kind kind;
    std::string message;
    // With noAudioTracks: the tracks that would have sounded but couldn't be read. With
    // trackFailed: the track that stopped.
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

} // namespace pal::AudioMixer
