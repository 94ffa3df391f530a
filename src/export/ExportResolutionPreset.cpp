#include "export/ExportResolutionPreset.h"


#include "project/CanvasShape.h"
#include "project/RecordingProject.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pal {
namespace {

// Even, and within what an image can have: a source size read from a damaged project could ask
// for any number.
int evenSide(double length)
{
    constexpr double largest = double(std::numeric_limits<int>::max() - 1);
    return int(std::clamp(std::round(length / 2) * 2, 0.0, largest));
}

// The preset's height, as wide as the ratio makes it.
QSize sizeAtRatio(ExportResolutionPreset preset, std::int64_t sourceHeight, double canvasRatio)
{
    double height = 0;
    switch (preset) {
    case ExportResolutionPreset::hd1080: height = 1080; break;
    case ExportResolutionPreset::qhd1440: height = 1440; break;
    case ExportResolutionPreset::uhd2160: height = 2160; break;
    case ExportResolutionPreset::native: height = double(std::max<std::int64_t>(sourceHeight, 2)); break;
    }
    const double width = height * canvasRatio;
    return {evenSide(width), evenSide(height)};
}

} // namespace

QSize canvasSize(ExportResolutionPreset preset, std::int64_t sourceHeight, std::int64_t sourceWidth,
                 CanvasAspectRatio aspectRatio)
{
    return sizeAtRatio(preset, sourceHeight, ratio(aspectRatio, sourceWidth, sourceHeight));
}

QSize canvasSize(ExportResolutionPreset preset, const RecordingProject& project)
{
    return sizeAtRatio(preset, project.source.height, canvasRatio(project));
}

} // namespace pal
