#pragma once
// What the lanes read of the open editor besides the project: the recording's length, its waveform
// and clicks, and what is known of each audio track's file. The editor's model publishes these; a
// lane is handed a new value when one changes.

#include "project/Uuid.h"

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace pal::timeline {

struct LaneMedia {
    double recordingDuration = 0; // seconds of the screen recording
    // Peak heights (0...1) spread evenly over the whole recording.
    std::shared_ptr<const std::vector<float>> waveformPeaks;
    // Source times of the recorded clicks.
    std::shared_ptr<const std::vector<double>> clickTimestamps;
    // Per audio track: its file's length, its peaks (spread over that length), a media error.
    std::unordered_map<Uuid, double> audioAssetDurations;
    std::unordered_map<Uuid, std::shared_ptr<const std::vector<float>>> audioWaveformPeaks;
    std::unordered_map<Uuid, std::string> audioTrackErrors;

    // The track's file length, or the recording's while the file is not known yet.
    double assetDuration(const Uuid& trackID) const
    {
        const auto found = audioAssetDurations.find(trackID);
        return found != audioAssetDurations.end() ? found->second : recordingDuration;
    }
    std::span<const float> recordingPeaks() const
    {
        return waveformPeaks ? std::span<const float>(*waveformPeaks) : std::span<const float>();
    }
    std::span<const double> clicks() const
    {
        return clickTimestamps ? std::span<const double>(*clickTimestamps) : std::span<const double>();
    }
    std::span<const float> trackPeaks(const Uuid& trackID) const
    {
        const auto found = audioWaveformPeaks.find(trackID);
        return found != audioWaveformPeaks.end() && found->second ? std::span<const float>(*found->second)
                                                                  : std::span<const float>();
    }
    std::optional<std::string> trackError(const Uuid& trackID) const
    {
        const auto found = audioTrackErrors.find(trackID);
        return found != audioTrackErrors.end() ? std::optional<std::string>(found->second) : std::nullopt;
    }
};

} // namespace pal::timeline
