#include "editor/audio/AudioTrackPlayback.h"

#include "audio/AudioActivityEnvelope.h"
#include "project/PackagePath.h"

#include <cmath>
#include <set>

namespace pal {

namespace {

// ln 0.01: a time constant is the time to cover 99% of a step.
constexpr double lnOnePercent = -4.605170186;

// The track's file inside the package; nothing when its name would lead out of it.
std::optional<std::filesystem::path> trackFile(const std::filesystem::path& package, const AudioTrack& track)
{
    auto resolved = resolvePackagePath(package, track.mediaPath);
    if (!resolved)
        return std::nullopt;
    return *resolved;
}

bool isFile(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

} // namespace

AudioTrackPlayback::AudioTrackPlayback(PlaybackContext& context, AudioTrackPlayerFactory makePlayer,
                                       AudioTrackAnalysis::Analyzer analyzer)
    : m_context(context)
    , m_makePlayer(std::move(makePlayer))
    , m_analysis(context, std::move(analyzer))
{
    QObject::connect(&m_analysis, &AudioTrackAnalysis::analysed, &m_analysis,
                     [this] { updateAudioPlayback(m_context.currentTime(), true); });
}

double AudioTrackPlayback::smoothedGain(double current, double target, double attackSeconds, double releaseSeconds,
                                        int ticksPerSecond)
{
    const double tau = target < current ? attackSeconds : releaseSeconds;
    if (!(tau > 0))
        return target;
    const int ticks = ticksPerSecond > 1 ? ticksPerSecond : 1;
    const double remaining = std::exp((1.0 / ticks) * lnOnePercent / tau);
    return current + (target - current) * std::min(1.0 - remaining, 1.0);
}

AudioTrackPlayer* AudioTrackPlayback::player(const Uuid& trackID) const
{
    const auto found = m_players.find(trackID);
    return found == m_players.end() ? nullptr : found->second.get();
}

void AudioTrackPlayback::dropTrack(const Uuid& trackID)
{
    m_analysis.forget(trackID, true);
    m_playerMediaPaths.erase(trackID);
    if (const auto found = m_players.find(trackID); found != m_players.end()) {
        found->second->pause();
        m_players.erase(found);
    }
}

void AudioTrackPlayback::syncAudioTrackPlayers()
{
    if (m_tornDown)
        return;
    const RecordingProject& project = m_context.project();
    std::unordered_map<Uuid, const AudioTrack*> tracksByID;
    for (const auto& track : project.audioTracks)
        tracksByID.try_emplace(track.id, &track); // the first of two tracks with one id counts

    std::set<Uuid> known;
    for (const auto& [id, player] : m_players)
        known.insert(id);
    for (const auto& id : m_analysis.runningTrackIDs())
        known.insert(id);
    // A track whose file was missing has an error and nothing else; it goes with its track too.
    for (const auto& [id, error] : m_analysis.trackErrors())
        known.insert(id);
    for (const auto& id : known) {
        const auto track = tracksByID.find(id);
        const auto madeFor = m_playerMediaPaths.find(id);
        const bool trackHasPath = track != tracksByID.end();
        const bool playerHasPath = madeFor != m_playerMediaPaths.end();
        if (trackHasPath && (!playerHasPath || track->second->mediaPath == madeFor->second))
            continue;
        dropTrack(id);
    }

    const auto& package = m_context.packagePath();
    for (const auto& track : project.audioTracks) {
        const auto file = trackFile(package, track);
        if (m_players.contains(track.id)) {
            if (file)
                m_analysis.requestAnalysis(track, *file);
        } else if (file && isFile(*file)) {
            auto player = m_makePlayer(*file);
            player->setVolume(0);
            if (m_context.isPlaying())
                player->setRate(m_context.playbackRate());
            m_players[track.id] = std::move(player);
            m_playerMediaPaths[track.id] = track.mediaPath;
            m_analysis.requestAnalysis(track, *file);
        } else {
            // Silent until a later sync finds the file.
            m_analysis.setTrackError(track.id, std::string(fileMissingText));
        }
    }
    m_analysis.refreshPrimaryWaveform();
    updateAudioPlayback(m_context.currentTime(), true);
}

void AudioTrackPlayback::refreshAudioPlans(const TimelineMapper& mapper)
{
    const RecordingProject& project = m_context.project();
    PlanSignature signature{project.audioTracks, m_analysis.assetDurations(), m_context.screenDuration(),
                            mapper.sourceExtent(), project.clipSegments};
    if (m_planSignature == signature)
        return;
    m_playbackPlan = AudioTimelineEngine::derivePlan(project.audioTracks, project.clipSegments,
                                                     signature.screenDuration, signature.durations);
    m_duckingPlan = AudioTimelineEngine::derivePlan(project.audioTracks, project.clipSegments,
                                                    signature.mapperSourceExtent, signature.durations);
    m_planSignature = std::move(signature);
}

void AudioTrackPlayback::updateAudioPlayback(double timelineTime, bool forceSeek, double)
{
    const TimelineMapper& mapper = m_context.screenMapper();
    refreshAudioPlans(mapper);
    if (!m_playbackPlan || !m_duckingPlan)
        return;
    const RecordingProject& project = m_context.project();
    const auto& durations = m_analysis.assetDurations();
    const auto& envelopes = m_analysis.voiceActivity();
    const bool playing = m_context.isPlaying();
    const double t = timelineTime;

    const AudioDuckingSettings& ducking = project.audioDuckingSettings;
    const double targetGain = AudioActivityEnvelope::duckingGain(project.audioTracks, ducking, mapper, durations,
                                                                 envelopes, m_duckingPlan->effectiveClipsByTrackID, t);
    m_appliedDuckingGain = smoothedGain(m_appliedDuckingGain, targetGain, ducking.attack, ducking.release,
                                        m_context.previewUpdateFPS());

    const double rate = m_context.playbackRate();
    const auto sourceTime = mapper.sourceTime(t);
    // The sound mixed from now on is heard a moment later, when the playhead is further on: the
    // volumes are those of that moment, so fades and cuts are heard with the pictures.
    const double heardTime = playing ? t + m_context.soundLatencySeconds() * rate : t;
    const auto heardSourceTime = mapper.sourceTime(heardTime);
    double runSpeed = 1;
    if (const auto run = mapper.runIndexAtTimeline(t); run && !mapper.runs()[*run].isGap)
        runSpeed = mapper.runs()[*run].speed;
    for (const auto& track : project.audioTracks) {
        AudioTrackPlayer* player = this->player(track.id);
        if (!player)
            continue;
        const bool sourceLocked = track.timeBase == AudioTimeBase::sourceLocked;
        // In a gap of the Clip track a captured track runs on silently; the drift test brings it back.
        if (!sourceTime && sourceLocked) {
            player->setVolume(0);
            continue;
        }
        const double lookup = sourceLocked ? *sourceTime : t;
        const auto duration = durations.find(track.id);
        const double fileDuration = duration == durations.end() ? 0 : duration->second;
        const AudioClip* piece = nullptr;
        if (const auto clips = m_playbackPlan->effectiveClipsByTrackID.find(track.id);
            clips != m_playbackPlan->effectiveClipsByTrackID.end()) {
            for (const auto& clip : clips->second) {
                if (clip.timelineStart <= lookup && lookup < clip.timelineEnd) {
                    piece = &clip;
                    break;
                }
            }
        }
        if (!piece) {
            player->setVolume(0);
            continue;
        }

        double position = std::max(lookup - piece->timelineStart, 0.0) + piece->sourceStart;
        if (piece->loops && fileDuration > 0)
            position = std::fmod(position, fileDuration);
        else
            position = std::min(std::max(position, 0.0), fileDuration);
        // Sound runs through the file at the piece's speed times the preview's.
        const double trackRate = (sourceLocked ? runSpeed : 1.0) * rate;
        if (playing)
            player->setRate(trackRate);
        const double playerTime = player->currentTime();
        if (forceSeek || !std::isfinite(playerTime)
            || std::abs(playerTime - position) > driftThresholdSeconds * std::max(trackRate, 1.0))
            player->seek(position);

        if (sourceLocked && !heardSourceTime) {
            player->setVolume(0); // a gap by the time this is heard
            continue;
        }
        const double heardLookup = sourceLocked ? *heardSourceTime : heardTime;
        const double duck = track.role == AudioTrackRole::music ? m_appliedDuckingGain : 1.0;
        const double pieceVolume = AudioTimelineEngine::pieceVolume(track, mapper, m_playbackPlan->clipSegmentsByID,
                                                                    heardLookup);
        double enhancement = 1;
        if (track.kind == AudioTrackKind::microphone)
            if (const auto envelope = envelopes.find(track.id); envelope != envelopes.end())
                enhancement = envelope->second.enhancementGain(track.microphoneEnhancement, position);
        const double volume = AudioTimelineEngine::clipGain(track, *piece, heardLookup) * duck * pieceVolume * enhancement;
        player->setVolume(float(volume));
    }
}

void AudioTrackPlayback::setRateOfAllPlayers(double rate)
{
    for (const auto& [id, player] : m_players)
        player->setRate(rate);
}

void AudioTrackPlayback::pauseAllPlayers()
{
    for (const auto& [id, player] : m_players)
        player->pause();
}

void AudioTrackPlayback::tearDown()
{
    m_tornDown = true;
    m_analysis.cancelAll();
    pauseAllPlayers();
    m_players.clear();
    m_playerMediaPaths.clear();
}

} // namespace pal
