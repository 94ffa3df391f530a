#pragma once
// The time a player runs on. Playback follows the sound output when there is one, so pictures stay
// with what is heard, and a steady clock otherwise. Read from any thread.

#include <memory>

namespace pal {

class MediaClock {
public:
    virtual ~MediaClock() = default;
    // Seconds from an arbitrary origin; never goes back.
    virtual double seconds() const = 0;
};

// The monotonic system clock.
std::shared_ptr<MediaClock> steadyMediaClock();

} // namespace pal
