#include "editor/audio/AudioTrackAnalysis.h"

#include "platform/system/ThreadHandOver.h"

#include <QPointer>

#include <cmath>

namespace pal {

AudioTrackAnalysis::AudioTrackAnalysis(PlaybackContext& context, Analyzer analyzer)
    : m_context(context)
    , m_analyzer(std::move(analyzer))
{
}

AudioTrackAnalysis::~AudioTrackAnalysis() { cancelAll(); }

bool AudioTrackAnalysis::isActivityEligible(const AudioTrack& track)
{
    return track.role == AudioTrackRole::voice || track.kind == AudioTrackKind::microphone;
}

const AudioTrack* AudioTrackAnalysis::currentTrack(const Uuid& trackID) const
{
    for (const auto& track : m_context.project().audioTracks)
        if (track.id == trackID)
            return &track;
    return nullptr;
}

std::vector<Uuid> AudioTrackAnalysis::runningTrackIDs() const
{
    std::vector<Uuid> ids;
    for (const auto& [id, task] : m_tasks)
        ids.push_back(id);
    return ids;
}

void AudioTrackAnalysis::requestAnalysis(const AudioTrack& track, const std::filesystem::path& file)
{
    const bool needsWaveform = !m_peaks.contains(track.id);
    const bool needsActivity = isActivityEligible(track) && !m_activity.contains(track.id);
    if (!needsWaveform && !needsActivity) {
        forget(track.id, false);
        return;
    }
    const AudioAnalysisRequest request{track.id, track.mediaPath, needsWaveform, needsActivity};
    if (const auto running = m_requests.find(track.id);
        running != m_requests.end() && running->second == request && m_tasks.contains(track.id))
        return; // the running analysis already serves it
    forget(track.id, false);
    start(request, file);
}

void AudioTrackAnalysis::start(const AudioAnalysisRequest& request, const std::filesystem::path& file)
{
    auto stop = std::make_shared<std::stop_source>();
    const auto serial = m_nextSerial++;
    m_tasks[request.trackID] = Task{serial, stop};
    m_requests[request.trackID] = request;
    ++m_started;

    AudioAnalysisOptions options;
    if (request.includesWaveform)
        options.peakCount = peakCount;
    options.includesActivity = request.includesActivity;
    options.stopToken = stop->get_token();
    // The result is taken on the main thread (this object's), and not at all once this object is gone.
    // The guard moves on with the result: it is made, checked and let go on the main thread only.
    startOnThreadPool([analyzer = m_analyzer, file, options, self = QPointer(this), request, serial]() mutable {
        auto result = std::make_shared<std::expected<AudioFileAnalysis, MediaError>>(analyzer(file, options));
        postToMainThread([self = std::move(self), request, serial, result] {
            if (self)
                self->finish(request, serial, *result);
        });
    });
}

void AudioTrackAnalysis::finish(const AudioAnalysisRequest& request, std::uint64_t serial,
                                const std::expected<AudioFileAnalysis, MediaError>& result)
{
    const auto task = m_tasks.find(request.trackID);
    // Cancelled, replaced or withdrawn meanwhile: a newer request owns the track's entries.
    if (task == m_tasks.end() || task->second.serial != serial || task->second.stop->stop_requested())
        return;
    if (!result && result.error() == MediaError::cancelled)
        return;
    m_tasks.erase(task);
    m_requests.erase(request.trackID);
    const AudioTrack* track = currentTrack(request.trackID);
    if (!track || track->mediaPath != request.mediaPath)
        return; // the track is gone or plays another file now
    const Uuid& id = request.trackID;
    const bool eligible = isActivityEligible(*track);

    if (result) {
        const double duration = result->duration;
        if (std::isfinite(duration) && duration > 0) {
            m_durations[id] = duration;
            m_errors.erase(id);
        } else {
            m_errors[id] = std::string(durationUnavailableText);
        }
        if (request.includesWaveform && result->peaks)
            m_peaks[id] = *result->peaks;
        if (request.includesActivity && eligible && result->activity)
            m_activity[id] = *result->activity;
    } else {
        // Known to be unreadable: not tried again until the track is forgotten.
        if (request.includesWaveform)
            m_peaks[id] = {};
        if (request.includesActivity && eligible)
            m_activity[id] = AudioActivityEnvelope::fromRms({});
    }
    refreshPrimaryWaveform();
    emit resultsChanged();
    if (result)
        emit analysed();
}

void AudioTrackAnalysis::refreshPrimaryWaveform()
{
    const AudioTrack* primary = nullptr;
    const AudioTrack* captured = nullptr;
    for (const auto& track : m_context.project().audioTracks) {
        if (track.isDetached)
            continue;
        if (track.kind == AudioTrackKind::microphone) {
            primary = &track;
            break;
        }
        if (!captured && (track.kind == AudioTrackKind::system || track.kind == AudioTrackKind::device))
            captured = &track;
    }
    if (!primary)
        primary = captured;
    std::vector<float> waveform;
    if (primary)
        if (const auto found = m_peaks.find(primary->id); found != m_peaks.end())
            waveform = found->second;
    if (waveform != m_primaryWaveform) {
        m_primaryWaveform = std::move(waveform);
        emit resultsChanged();
    }
}

void AudioTrackAnalysis::forget(const Uuid& trackID, bool results)
{
    if (const auto task = m_tasks.find(trackID); task != m_tasks.end()) {
        task->second.stop->request_stop();
        m_tasks.erase(task);
    }
    m_requests.erase(trackID);
    if (!results)
        return;
    const bool had = m_peaks.erase(trackID) + m_durations.erase(trackID) + m_activity.erase(trackID)
                     + m_errors.erase(trackID);
    if (had)
        emit resultsChanged();
}

void AudioTrackAnalysis::setTrackError(const Uuid& trackID, std::string text)
{
    auto& error = m_errors[trackID];
    if (error == text)
        return;
    error = std::move(text);
    emit resultsChanged();
}

void AudioTrackAnalysis::cancelAll()
{
    for (auto& [id, task] : m_tasks)
        task.stop->request_stop();
    m_tasks.clear();
    m_requests.clear();
}

} // namespace pal
