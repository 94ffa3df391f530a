#pragma once
// Builders for audio tracks and pieces shared by the audio tests.

#include "project/AudioTrack.h"

#include <vector>

namespace pal::audio_test {

inline AudioClip clip(double timelineStart, double timelineEnd, double sourceStart)
{
    AudioClip c;
    c.id = Uuid::random();
    c.timelineStart = timelineStart;
    c.timelineEnd = timelineEnd;
    c.sourceStart = sourceStart;
    return c;
}

inline AudioTrack track(AudioTimeBase timeBase = AudioTimeBase::sourceLocked, std::vector<AudioClip> clips = {})
{
    AudioTrack t;
    t.id = Uuid::random();
    t.timeBase = timeBase;
    t.clips = std::move(clips);
    return t;
}

} // namespace pal::audio_test
