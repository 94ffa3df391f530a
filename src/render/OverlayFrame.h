#pragma once
// One overlay of an output frame as the compositor draws it: its state at the frame's time and,
// for an image or video overlay, its picture. Text, highlight and blur overlays have none.

#include "features/overlays/MediaOverlayEngine.h"

#include <QImage>

#include <optional>

namespace pal {

struct OverlayFrame {
    std::optional<QImage> image;
    OverlayRenderState state;

    bool operator==(const OverlayFrame&) const = default;
};

} // namespace pal
