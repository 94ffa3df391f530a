#pragma once
// The frame loop of an export: frames 0 … n−1 at t = min(i / fps, last frame time), made by several
// renderers at once (renderer k makes frames k, k + K, …, so each reads its media forward) and handed
// to the consumer one by one in order. At most a few frames per renderer are in flight, so memory
// stays bounded whatever the length. A stop is seen between frames by every stage.

#include "export/ExportFrameRenderer.h"
#include "export/ExportOutcome.h"
#include "platform/media/MediaTrackWriterBackend.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace pal {

struct ExportFrame {
    std::int64_t index = 0;
    double timelineTime = 0;
    QImage image;                                     // as rendered; null when converted to YUV
    std::shared_ptr<const MediaTrackWriterPayload> yuv; // set when the loop converts for a movie
};

struct ExportFrameLoopPlan {
    std::int64_t frameCount = 1;
    std::int64_t framesPerSecond = 60;
    double lastFrameTime = 0;
    // Convert each frame to the movie's YUV form on the renderer's thread.
    bool convertToYuv = false;
};

// The frame count and last frame time of a timeline: ⌈duration × fps⌉ frames (at least one), the last
// no later than 0.1 ms before the end.
ExportFrameLoopPlan planFrames(double duration, std::int64_t framesPerSecond);
// The time of frame i.
double frameTime(const ExportFrameLoopPlan& plan, std::int64_t index);

using ExportFrameConsumer = std::function<std::expected<void, ExportPipelineError>(ExportFrame& frame)>;

// Runs the loop; the first failure or a stop ends it, every thread joined before it returns.
std::expected<void, ExportPipelineError> runExportFrameLoop(ExportFrameRenderers& renderers,
                                                            const ExportFrameLoopPlan& plan, std::stop_token stopToken,
                                                            const ExportFrameConsumer& consume);

} // namespace pal
