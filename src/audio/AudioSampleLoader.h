#pragma once
// Reads an audio or movie file's sound once, as mono 16-bit samples at 44.1 kHz, and derives the
// duration, a peak waveform for drawing and the voice-activity envelope. Runs on any thread; shares
// nothing, so any number of analyses may run at once.

#include "audio/AudioActivityEnvelope.h"
#include "platform/media/MediaError.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

namespace pal {

struct AudioFileAnalysis {
    // As the file states it, also when it is not usable.
    double duration = 0;
    // Present exactly when buckets were asked for: the loudest sample per bucket of equal duration,
    // normalised so quiet files still draw.
    std::optional<std::vector<float>> peaks;
    // Present exactly when activity was asked for.
    std::optional<AudioActivityEnvelope> activity;

    bool operator==(const AudioFileAnalysis&) const = default;
};

struct AudioAnalysisOptions {
    // Absent: no waveform.
    std::optional<int> peakCount;
    bool includesActivity = false;
    // A stop makes the analysis end with MediaError::cancelled.
    std::stop_token stopToken;
};

// The containers that imported audio may come in: movies of the mov family and the usual audio files.
std::vector<std::string> audioFileDemuxers();

// Fails with the file's own error (missing, not media, damaged…), MediaError::noAudioTrack,
// MediaError::invalidRequest for a negative bucket count, or MediaError::cancelled. A read error part
// way through ends the data: what was read counts.
std::expected<AudioFileAnalysis, MediaError> analyzeAudioFile(const std::filesystem::path& path,
                                                              const AudioAnalysisOptions& options);

// The per-sample half of the analysis, fed with mono samples at the analysis rate in file order.
class AudioAnalysisAccumulator {
public:
    static constexpr int sampleRate = 44100;
    static constexpr double fullScale = 32767.0;
    static constexpr std::size_t activityWindowSamples = 2205; // 0.05 s
    static constexpr float peakTarget = 0.92f;
    static constexpr float maximumPeakGain = 4.0f;
    // Below this a file is near silence, and scaling it up would only draw noise.
    static constexpr float minimumPeakToNormalize = 0.02f;

    // duration: seconds, finite and positive; peakCount not negative.
    AudioAnalysisAccumulator(double duration, std::optional<int> peakCount, bool includesActivity);

    // Samples are full scale at ±1 and are rounded to 16 bits the way the decoder's converter does.
    void add(std::span<const float> monoSamples);
    std::uint64_t sampleCount() const { return m_sampleCount; }
    AudioFileAnalysis finish() &&;

private:
    double m_duration;
    bool m_includesActivity;
    std::optional<std::vector<float>> m_peaks;
    std::uint64_t m_sampleCount = 0;
    double m_windowSum = 0;
    std::size_t m_windowCount = 0;
    std::vector<float> m_rms;
};

} // namespace pal
