#pragma once
// The camera bubble's frame easing into a new style while the editor plays: when the layers asked
// for change, the bubble moves from where it was drawn to the new frame linearly over one preview
// frame (1/30 s) instead of jumping. Time is the stage's timeline time, so a test or a slow machine
// sees the same frames for the same instants. Paused, or when animation is off, every change shows
// at once.

#include "features/decorations/camera/CameraStyleInterpolator.h"

#include <optional>
#include <vector>

namespace pal {

class CameraStyleAnimation {
public:
    static constexpr double durationSeconds = 1.0 / 30;

    // The layers to draw at `time` for the layers the moment asks for. With `animates` false, or
    // when the layers are not the same in number as before, or time went back (a seek), the wanted
    // layers are drawn as they are and nothing carries over.
    std::vector<CameraStyleInterpolator::Layer> layersAt(std::vector<CameraStyleInterpolator::Layer> wanted,
                                                         double time, bool animates);

private:
    std::vector<CameraStyleInterpolator::Layer> shownAt(double time) const;

    std::vector<CameraStyleInterpolator::Layer> m_from;
    std::vector<CameraStyleInterpolator::Layer> m_to;
    double m_start = 0;
    std::optional<double> m_lastTime;
};

} // namespace pal
