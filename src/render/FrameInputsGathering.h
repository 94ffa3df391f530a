#pragma once
// What one frame shows at timeline time t, gathered from a prepared project and the pictures of that
// moment. Exports take the pictures from the recordings' decoders; the editor's stage takes the
// players' latest pictures. Both gather here, so the two draw the same frame for the same moment.

#include "platform/media/MediaError.h"
#include "render/PreparedRenderProject.h"
#include "render/ScreenPicture.h"
#include "render/compositor/FrameCompositor.h"

#include <QImage>

#include <expected>
#include <optional>
#include <span>
#include <vector>

namespace pal {

// Where the pictures of one frame come from.
class FramePictures {
public:
    virtual ~FramePictures() = default;
    // The screen recording's picture at a file time; an error leaves the frame undrawn. A
    // `drawnSize` is the size the frame draws the picture at, pixel for pixel, when it is had at
    // that size (empty when the frame resamples it): a source that can deliver it so saves the
    // drawing its resampling.
    virtual std::expected<ScreenPicture, MediaError> screen(double sourceTime, QSize drawnSize) = 0;
    // The camera's picture at a file time; none leaves the bubble out.
    virtual std::optional<QImage> camera(double sourceTime) = 0;
    // The overlays of the states, in order; one whose picture can't be had is left out.
    virtual std::vector<OverlayFrame> overlays(std::span<const OverlayRenderState> states, double timelineTime) = 0;
};

struct FrameGatherOptions {
    // While a zoom's follow line is drawn the canvas shows unzoomed, so the line is drawn over what
    // the recording shows.
    bool withoutZoom = false;
};

// A compositor of the prepared project's canvas, look and device.
FrameCompositor makeFrameCompositor(const PreparedRenderProject& prepared, const CompositorSources& sources = {});

// `times` are the source times the moment shows (absent in a gap of that track).
std::expected<FrameInputs, MediaError> gatherFrameInputs(const PreparedRenderProject& prepared,
                                                         PreparedRenderProject::SourceTimes times, double timelineTime,
                                                         FramePictures& pictures, FrameGatherOptions options = {});

} // namespace pal
