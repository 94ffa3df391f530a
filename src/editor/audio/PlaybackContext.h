#pragma once
// What the editor's sound and overlay players read of the model that drives them: the project as it
// stands now, where its package lives, the cached timeline mappers and the transport. The editor's
// view model provides it; everything here is main-thread only.

#include "project/RecordingProject.h"
#include "project/TimelineMapper.h"

#include <filesystem>

namespace pal {

class PlaybackContext {
public:
    virtual ~PlaybackContext() = default;

    virtual const RecordingProject& project() const = 0;
    virtual const std::filesystem::path& packagePath() const = 0;
    // The Clip track's mapper and the key sounds' mapper, as the model caches them.
    virtual const TimelineMapper& screenMapper() = 0;
    virtual const TimelineMapper& keySoundMapper() = 0;
    // The playhead, in timeline seconds.
    virtual double currentTime() const = 0;
    // Length of the screen recording in seconds; 0 until it is known.
    virtual double screenDuration() const = 0;
    virtual bool isPlaying() const = 0;
    // The preview speed as a player rate: 1, 2, 4 or 8.
    virtual double playbackRate() const = 0;
    // Playback ticks per second (30, or 15 when the preview saves power).
    virtual int previewUpdateFPS() const = 0;
    // How long sound takes from being mixed to being heard, and the clock it is heard on (the clock
    // of the pictures): sound that must be heard at a moment of the timeline is placed that much ahead.
    virtual double soundLatencySeconds() const { return 0; }
    virtual double clockSeconds() const { return 0; }
};

} // namespace pal
