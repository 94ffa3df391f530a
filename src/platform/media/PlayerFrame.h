#pragma once
// A picture of the composition player as its consumers get it.

#include "platform/media/MediaTime.h"

#include <QImage>

#include <cstdint>
#include <optional>

namespace pal {

struct PlayerFrame {
    // Null in empty time and before the first picture.
    QImage image;
    // The file instant the picture shows; absent without a picture.
    std::optional<MediaTime> sourceTime;
    // The timeline instant the picture was decoded for (for a seek, the seek's time).
    double timelineTime = 0;
    // The generation given with the item the picture belongs to.
    std::uint64_t generation = 0;
    // Grows with each delivered frame.
    std::uint64_t serial = 0;
};

} // namespace pal
