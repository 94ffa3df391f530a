#pragma once
// What the mixdown plays, as data: the stretches of each audio track's file placed on the output
// timeline, and each track's gain over the timeline as linear ramps of 0.05 s. Pure functions of
// their arguments; the renderer (AudioMixdown) turns them into samples.

#include "audio/AudioActivityEnvelope.h"
#include "audio/AudioTimelineEngine.h"
#include "project/AudioTrack.h"
#include "project/TimelineMapper.h"

#include <span>
#include <unordered_map>
#include <vector>

namespace pal::AudioMixer {

// One stretch of a file on the output timeline. It lasts fileDuration / speed there; a speed other
// than 1 plays it faster or slower at its own pitch.
struct MixdownRange {
    double fileStart = 0;    // seconds into the file
    double fileDuration = 0; // seconds of the file
    double timelineStart = 0;
    double speed = 1; // file seconds per timeline second

    double timelineEnd() const { return timelineStart + fileDuration / speed; }
    bool operator==(const MixdownRange&) const = default;
};

// The stretches of a track whose pieces lie on the recording's source time: every piece through every
// content run of the Clip track, in run order, so cuts, gaps and speed follow the screen exactly. A
// stretch past the end of the file stops there, also when its piece loops.
std::vector<MixdownRange> insertCapturedRanges(std::span<const AudioClip> clips, const TimelineMapper& mapper,
                                               double assetDuration);

// The stretches of a track whose pieces lie on the output timeline: each piece within [0, timeline
// duration], a looping piece repeating the file from its beginning until the piece ends. Stretches
// shorter than 0.001 s are left out.
std::vector<MixdownRange> insertAddedRanges(std::span<const AudioClip> clips, double assetDuration,
                                            double timelineDuration);

inline constexpr double automationStepSeconds = 0.05;
// After one attack or release time the smoothed ducking gain has covered 99 % of the way.
inline constexpr double duckingSettleFraction = 0.01;
// A step's end gain is taken this much before its end, inside the piece that plays there.
inline constexpr double automationEndOffsetSeconds = 0.000001;

// A gain going linearly from startVolume to endVolume over [start, start + duration).
struct VolumeRamp {
    double start = 0;
    double duration = 0;
    float startVolume = 1;
    float endVolume = 1;

    bool operator==(const VolumeRamp&) const = default;
};

// The music gain under speech over the timeline, one step per ramp: the target of every step
// (full or lowered while a voice speaks) approached with the attack time going down and the release
// time going up. The same for every track of a mix, so it is worked out once.
struct DuckingStep {
    double start = 0;
    double duration = 0;
    double startGain = 1; // the smoothed gain where the step starts
    double endGain = 1;   // and where it ends

    bool operator==(const DuckingStep&) const = default;
};

// The steps cover [0, timeline duration] in 0.05 s, the last one shorter; none for an empty timeline.
std::vector<DuckingStep> duckingCurve(std::span<const AudioTrack> tracks, const AudioDuckingSettings& ducking,
                                      const TimelineMapper& mapper, const std::unordered_map<Uuid, double>& assetDurations,
                                      const std::unordered_map<Uuid, AudioActivityEnvelope>& envelopes,
                                      const std::unordered_map<Uuid, std::vector<AudioClip>>& clipsByTrackID);

// A track's gain at a timeline time given the ducking gain there: the piece's gain with its fades,
// times the Clip piece's volume for captured sound, times the microphone enhancement of a voice
// track, times the ducking gain for music. 0 outside every piece and in a gap of the Clip track. Not
// clamped: enhancement may lift it above 1.
double trackVolume(const AudioTrack& track, double timelineTime, double duckingGain, const TimelineMapper& mapper,
                   double assetDuration, const std::unordered_map<Uuid, AudioActivityEnvelope>& envelopes,
                   const AudioTimelineEngine::DerivedPlan& plan);

// One ramp per ducking step, from the track's gain at the step's start to its gain just before the
// step's end.
std::vector<VolumeRamp> volumeAutomation(const AudioTrack& track, std::span<const DuckingStep> curve,
                                         const TimelineMapper& mapper, double assetDuration,
                                         const std::unordered_map<Uuid, AudioActivityEnvelope>& envelopes,
                                         const AudioTimelineEngine::DerivedPlan& plan);

} // namespace pal::AudioMixer
