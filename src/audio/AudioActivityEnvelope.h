#pragma once
// The loudness profile of one audio file: RMS per 0.05 s window with its noise floor and speech
// reference. Ducking lowers music while a voice track's envelope shows speech; microphone
// enhancement evens out the level and gates the quiet between phrases. Immutable values; every
// operation here is pure.

#include "platform/media/MediaError.h"
#include "project/AudioTrack.h"
#include "project/TimelineMapper.h"
#include "project/Uuid.h"

#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <stop_token>
#include <unordered_map>
#include <vector>

namespace pal {

struct AudioActivityEnvelope {
    static constexpr double windowSeconds = 0.05;
    static constexpr double minimumSpeechReference = 0.0001;
    // How far around a position the speech test looks.
    static constexpr double speechLookBackSeconds = 0.3;
    static constexpr double speechLookAheadSeconds = 0.12;

    // Window i covers [0.05 i, 0.05 (i + 1)) seconds of the file; full scale is 1.
    std::vector<float> rms;
    // 20th percentile of the windows.
    double noiseFloor = 0;
    // 75th percentile, never below the minimum.
    double speechReference = minimumSpeechReference;

    // The empty envelope stands for "no activity data".
    static AudioActivityEnvelope fromRms(std::vector<float> rms);

    bool isEmpty() const { return rms.empty(); }
    // The RMS of the window holding a file position; before the start the first window, past the
    // end the last, 0 for the empty envelope.
    float level(double seconds) const;
    // The level a window must reach to count as speech: a share of the speaker's own level, capped,
    // and raised to a multiple of the noise floor when that is higher.
    double speechThreshold(AudioDuckingSensitivity sensitivity) const;
    // Whether any window from 0.3 s before to 0.12 s after the position reaches the threshold.
    bool speechIsActive(double seconds, AudioDuckingSensitivity sensitivity) const;
    // Gain for a microphone track at a file position: 1 without settings or data.
    double enhancementGain(const std::optional<MicrophoneEnhancementSettings>& settings, double seconds) const;

    // Target gain for music at a timeline time: 10^(reductionDB / 20) while an audible voice piece
    // speaks, else 1. A step function; the callers smooth it with attack and release.
    static double duckingGain(std::span<const AudioTrack> tracks, const AudioDuckingSettings& ducking,
                              const TimelineMapper& mapper, const std::unordered_map<Uuid, double>& assetDurations,
                              const std::unordered_map<Uuid, AudioActivityEnvelope>& envelopes,
                              const std::unordered_map<Uuid, std::vector<AudioClip>>& clipsByTrackID,
                              double timelineTime);

    // The envelope of a file. Any failure but cancellation is logged and gives the empty envelope;
    // the only error returned is MediaError::cancelled.
    static std::expected<AudioActivityEnvelope, MediaError> analyze(const std::filesystem::path& path,
                                                                    std::stop_token stopToken = {});

    bool operator==(const AudioActivityEnvelope&) const = default;
};

} // namespace pal
