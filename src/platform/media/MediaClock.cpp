#include "platform/media/MediaClock.h"

#include <chrono>

namespace pal {
namespace {

class SteadyMediaClock final : public MediaClock {
public:
    double seconds() const override
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
};

} // namespace

std::shared_ptr<MediaClock> steadyMediaClock()
{
    // Never destroyed: threads that run until the process ends (the sound output's mixing) read it
    // while static objects made before it are torn down.
    static const auto* const clock = new std::shared_ptr<MediaClock>(std::make_shared<SteadyMediaClock>());
    return *clock;
}

} // namespace pal
