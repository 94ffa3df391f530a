#pragma once
// The background analysis of each audio track's file: its duration, a 400-peak waveform for the
// timeline and, for voice and microphone tracks, the voice-activity envelope that ducking and
// microphone enhancement read. A file is decoded once for whatever is still unknown; results of an
// analysis that was replaced, withdrawn or overtaken by an edit are dropped. Also chooses the
// primary waveform that the timeline draws for the recording's own sound.
//
// Requests and results live on the main thread; the decoding runs on the shared thread pool and
// stops at its next check once cancelled.

#include "audio/AudioSampleLoader.h"
#include "editor/audio/PlaybackContext.h"
#include "project/AudioTrack.h"
#include "project/Uuid.h"

#include <QObject>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace pal {

// What one analysis was started for.
struct AudioAnalysisRequest {
    Uuid trackID;
    std::string mediaPath;
    bool includesWaveform = false;
    bool includesActivity = false;

    bool operator==(const AudioAnalysisRequest&) const = default;
};

class AudioTrackAnalysis : public QObject {
    Q_OBJECT
public:
    static constexpr int peakCount = 400;
    static constexpr std::string_view durationUnavailableText = "Audio duration is unavailable";

    // Runs on a pool thread; the default decodes the file.
    using Analyzer = std::function<std::expected<AudioFileAnalysis, MediaError>(const std::filesystem::path&,
                                                                               const AudioAnalysisOptions&)>;

    explicit AudioTrackAnalysis(PlaybackContext& context, Analyzer analyzer = analyzeAudioFile);
    ~AudioTrackAnalysis() override;

    // A voice track, or any microphone track, gets a voice-activity envelope.
    static bool isActivityEligible(const AudioTrack& track);

    // Starts an analysis of the track's file for what isn't known yet, unless one already runs for
    // exactly that; withdraws a running one when nothing is missing any more.
    void requestAnalysis(const AudioTrack& track, const std::filesystem::path& file);
    // The primary waveform from the project's tracks as they are now.
    void refreshPrimaryWaveform();
    // Cancels the track's analysis and drops its request; with `results`, also its peaks, duration,
    // envelope and error.
    void forget(const Uuid& trackID, bool results);
    void setTrackError(const Uuid& trackID, std::string text);
    void cancelAll();

    bool isRunning(const Uuid& trackID) const { return m_tasks.contains(trackID); }
    std::vector<Uuid> runningTrackIDs() const;
    const std::unordered_map<Uuid, AudioAnalysisRequest>& requests() const { return m_requests; }
    // How many analyses have been started, for checking that one is not started twice.
    std::int64_t startedCount() const { return m_started; }

    // Results by track id. An entry, even an empty one, means the result is known.
    const std::unordered_map<Uuid, std::vector<float>>& waveformPeaks() const { return m_peaks; }
    const std::unordered_map<Uuid, double>& assetDurations() const { return m_durations; }
    const std::unordered_map<Uuid, AudioActivityEnvelope>& voiceActivity() const { return m_activity; }
    const std::unordered_map<Uuid, std::string>& trackErrors() const { return m_errors; }
    const std::vector<float>& primaryWaveform() const { return m_primaryWaveform; }

signals:
    // Any of the results above changed.
    void resultsChanged();
    // An analysis published its results (not after a failure): the players should look again.
    void analysed();

private:
    struct Task {
        std::uint64_t serial = 0;
        std::shared_ptr<std::stop_source> stop;
    };
    void start(const AudioAnalysisRequest& request, const std::filesystem::path& file);
    void finish(const AudioAnalysisRequest& request, std::uint64_t serial,
                const std::expected<AudioFileAnalysis, MediaError>& result);
    const AudioTrack* currentTrack(const Uuid& trackID) const;

    PlaybackContext& m_context;
    Analyzer m_analyzer;
    std::unordered_map<Uuid, Task> m_tasks;
    std::unordered_map<Uuid, AudioAnalysisRequest> m_requests;
    std::uint64_t m_nextSerial = 1;
    std::int64_t m_started = 0;

    std::unordered_map<Uuid, std::vector<float>> m_peaks;
    std::unordered_map<Uuid, double> m_durations;
    std::unordered_map<Uuid, AudioActivityEnvelope> m_activity;
    std::unordered_map<Uuid, std::string> m_errors;
    std::vector<float> m_primaryWaveform;
};

} // namespace pal
