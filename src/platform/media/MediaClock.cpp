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
    static const auto clock = std::make_shared<SteadyMediaClock>();
    return clock;
}

} // namespace pal
