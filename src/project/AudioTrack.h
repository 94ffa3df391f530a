#pragma once
// The project's sound: captured and added audio tracks with their pieces, music ducking under speech
// and the microphone clean-up choices.

#include "project/CowList.h"
#include "project/CaptureSourceMetadata.h"
#include "project/EnumRawValue.h"
#include "project/Json.h"
#include "project/ProjectMedia.h"
#include "project/Uuid.h"

#include <optional>
#include <string>
#include <vector>

namespace pal {

enum class AudioTrackKind { microphone, system, device, imported, library };
enum class AudioTrackRole { voice, music, program };
enum class AudioTimeBase { sourceLocked, outputLocked };
enum class AudioDuckingSensitivity { low, medium, high };

template <>
struct EnumRawValues<AudioTrackKind> {
    static constexpr std::array<std::string_view, 5> values{"microphone", "system", "device", "imported", "library"};
};
template <>
struct EnumRawValues<AudioTrackRole> {
    static constexpr std::array<std::string_view, 3> values{"voice", "music", "program"};
};
template <>
struct EnumRawValues<AudioTimeBase> {
    static constexpr std::array<std::string_view, 2> values{"sourceLocked", "outputLocked"};
};
template <>
struct EnumRawValues<AudioDuckingSensitivity> {
    static constexpr std::array<std::string_view, 3> values{"low", "medium", "high"};
};

// One piece of a track; its times are on the track's time base.
struct AudioClip {
    Uuid id;
    double timelineStart = 0;
    double timelineEnd = 0;
    double sourceStart = 0; // position in the file that plays at timelineStart
    bool loops = false;
    std::optional<double> volume; // absent: the track's volume
    bool isMuted = false;
    double fadeIn = 0; // seconds of linear ramp
    double fadeOut = 0;
    std::optional<bool> linksStartToPrevious;

    bool operator==(const AudioClip&) const = default;
};

struct MicrophoneEnhancementSettings {
    bool normalizationEnabled = false;
    bool noiseReductionEnabled = false;

    bool operator==(const MicrophoneEnhancementSettings&) const = default;
};

struct AudioTrack {
    Uuid id;
    std::string name;
    AudioTrackKind kind = AudioTrackKind::imported;
    AudioTrackRole role = AudioTrackRole::program;
    AudioTimeBase timeBase = AudioTimeBase::sourceLocked;
    std::string mediaPath; // relative to the package root
    double volume = 1;
    bool isMuted = false;
    CowList<AudioClip> clips; // empty: the whole file from 0
    std::optional<std::string> libraryID;
    // False while a captured track follows the screen recording's clip pieces. A stored track without
    // the key reads as detached, yet the value is always written.
    bool isDetached = true;
    std::optional<MicrophoneEnhancementSettings> microphoneEnhancement;

    bool isCaptured() const;

    // The tracks captured with a recording, in the order device audio, system audio, microphone.
    static std::vector<AudioTrack> capturedTracks(const ProjectMedia& media,
                                                  const std::optional<CaptureSourceMetadata>& captureSource,
                                                  bool attached);

    bool operator==(const AudioTrack&) const = default;
};

struct AudioDuckingSettings {
    bool isEnabled = true;
    double reductionDB = -14.0; // level change of music tracks under speech
    AudioDuckingSensitivity sensitivity = AudioDuckingSensitivity::medium;
    double attack = 0.12; // seconds
    double release = 0.35;

    static constexpr AudioDuckingSettings defaults() { return {}; }

    bool operator==(const AudioDuckingSettings&) const = default;
};

void readJson(const Json& j, AudioClip& out);
Json writeJson(const AudioClip& clip);
void readJson(const Json& j, MicrophoneEnhancementSettings& out);
Json writeJson(const MicrophoneEnhancementSettings& settings);
void readJson(const Json& j, AudioTrack& out);
Json writeJson(const AudioTrack& track);
void readJson(const Json& j, AudioDuckingSettings& out);
Json writeJson(const AudioDuckingSettings& settings);

} // namespace pal

template <>
struct std::hash<pal::MicrophoneEnhancementSettings> {
    std::size_t operator()(const pal::MicrophoneEnhancementSettings& s) const noexcept
    {
        return std::size_t(s.normalizationEnabled) * 2 + std::size_t(s.noiseReductionEnabled);
    }
};
