#pragma once
// The sound of the editor's audio tracks. One player per track whose file exists, made and dropped as
// the project's tracks change; at every tick and every seek each player is placed in its file and
// given its volume (the piece's volume and fades, mutes, the per-piece volume of captured tracks,
// microphone enhancement, music lowered under speech) and, while playing, its rate. The lowering of
// music is smoothed over the ticks with the project's attack and release times. The pieces each
// track plays come from two plans that are rebuilt only when their inputs change.
//
// Main thread only. The file analyses that give durations and envelopes are owned here too, since
// forgetting a track means forgetting both.

#include "audio/AudioTimelineEngine.h"
#include "editor/audio/AudioTrackAnalysis.h"
#include "editor/audio/AudioTrackPlayer.h"
#include "editor/audio/PlaybackContext.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace pal {

class AudioTrackPlayback {
public:
    static constexpr std::string_view fileMissingText = "Audio file is missing";
    // A player further than this (in seconds of output, so in file seconds times its rate) from where
    // it should be is moved there; closer, it plays on. The players keep to their schedule on the
    // pictures' clock by themselves, so this catches what changed under them: a rate that changed at a
    // piece's edge a tick late, a loop that wrapped, a piece that begins after a gap.
    static constexpr double driftThresholdSeconds = 0.015;

    AudioTrackPlayback(PlaybackContext& context, AudioTrackPlayerFactory makePlayer,
                       AudioTrackAnalysis::Analyzer analyzer = analyzeAudioFile);
    AudioTrackPlayback(const AudioTrackPlayback&) = delete;
    AudioTrackPlayback& operator=(const AudioTrackPlayback&) = delete;

    AudioTrackAnalysis& analysis() { return m_analysis; }
    const AudioTrackAnalysis& analysis() const { return m_analysis; }

    // Brings the players in line with the project's tracks (a track with a new file gets a new player
    // and a fresh analysis), then places them at the playhead with a forced seek.
    void syncAudioTrackPlayers();
    // Places every player at a timeline time: seeks when forced or when it has drifted too far, sets
    // its volume and, while playing, its rate. While playing, the time must be the playhead as it is
    // at the call: the players keep to their schedule from there. Each call also moves the music's
    // gain one tick along. The players seek to the sample, so any tolerance is met; it is taken for
    // the callers' sake.
    void updateAudioPlayback(double timelineTime, bool forceSeek, double toleranceSeconds = 0);
    // Playback starts: every player runs at the rate (the update that follows gives each its own).
    void setRateOfAllPlayers(double rate);
    void pauseAllPlayers();
    // Pauses and drops every player and cancels every analysis; later syncs do nothing.
    void tearDown();

    double appliedDuckingGain() const { return m_appliedDuckingGain; }
    AudioTrackPlayer* player(const Uuid& trackID) const;
    std::size_t playerCount() const { return m_players.size(); }

    // One tick of the music's gain towards its target: the attack time while it goes down, the release
    // time while it comes up; either is the time to cover 99% of a step. Not above 0 jumps at once.
    static double smoothedGain(double current, double target, double attackSeconds, double releaseSeconds,
                               int ticksPerSecond);

private:
    // The inputs of the two plans.
    struct PlanSignature {
        CowList<AudioTrack> tracks;
        std::unordered_map<Uuid, double> durations;
        double screenDuration = 0;
        std::optional<double> mapperSourceExtent;
        CowList<ClipSegment> clipSegments;

        bool operator==(const PlanSignature&) const = default;
    };

    void refreshAudioPlans(const TimelineMapper& mapper);
    void dropTrack(const Uuid& trackID);

    PlaybackContext& m_context;
    AudioTrackPlayerFactory m_makePlayer;
    AudioTrackAnalysis m_analysis;
    std::unordered_map<Uuid, std::unique_ptr<AudioTrackPlayer>> m_players;
    std::unordered_map<Uuid, std::string> m_playerMediaPaths;
    double m_appliedDuckingGain = 1.0;
    std::optional<PlanSignature> m_planSignature;
    // Pieces placed with the recording's length as the source extent, and with the mapper's.
    std::optional<AudioTimelineEngine::DerivedPlan> m_playbackPlan;
    std::optional<AudioTimelineEngine::DerivedPlan> m_duckingPlan;
    bool m_tornDown = false;
};

} // namespace pal
