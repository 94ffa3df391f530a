#include "editor/preview/CameraStyleAnimation.h"

#include <algorithm>

namespace pal {
namespace {

double blendedValue(double a, double b, double p)
{
    return a + (b - a) * p;
}

CameraGeometry::Rect blendedCameraRect(const CameraGeometry::Rect& a, const CameraGeometry::Rect& b, double p)
{
    return {blendedValue(a.widthFraction, b.widthFraction, p), blendedValue(a.heightFraction, b.heightFraction, p),
            blendedValue(a.centerX, b.centerX, p), blendedValue(a.centerY, b.centerY, p),
            blendedValue(a.cornerRadiusPoints, b.cornerRadiusPoints, p)};
}

} // namespace

std::vector<CameraStyleInterpolator::Layer> CameraStyleAnimation::shownAt(double time) const
{
    const double p = std::clamp((time - m_start) / durationSeconds, 0.0, 1.0);
    std::vector<CameraStyleInterpolator::Layer> shown = m_to;
    for (std::size_t i = 0; i < shown.size(); ++i)
        shown[i].rect = blendedCameraRect(m_from[i].rect, m_to[i].rect, p);
    return shown;
}

std::vector<CameraStyleInterpolator::Layer>
CameraStyleAnimation::layersAt(std::vector<CameraStyleInterpolator::Layer> wanted, double time, bool animates)
{
    const bool carriesOn = animates && m_lastTime && time >= *m_lastTime && wanted.size() == m_to.size();
    m_lastTime = time;
    if (!carriesOn) {
        m_from = wanted;
        m_to = wanted;
        m_start = time;
        return wanted;
    }
    const auto sameFrame = [](const CameraStyleInterpolator::Layer& a, const CameraStyleInterpolator::Layer& b) {
        return a.rect == b.rect;
    };
    if (!std::ranges::equal(wanted, m_to, sameFrame)) {
        // A new frame: the move starts from where the bubble is drawn now, so a change that comes
        // mid-way carries on smoothly instead of jumping back.
        m_from = shownAt(time);
        m_start = time;
    }
    m_to = std::move(wanted);
    return shownAt(time);
}

} // namespace pal
