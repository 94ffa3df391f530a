#pragma once
// The frame loop of an export: frames 0 … n−1 at t = min(i / fps, last frame time). One thread
// gathers the frames in order (the recordings are read forward once, whatever the number of cores);
// workers on threads of Qt's global pool draw them and, for a movie, convert them to its YUV form
// (the pool gets a thread more for each while the loop runs); the caller's thread
// takes them one by one in order. A bounded window of frames is in flight, so memory stays bounded
// whatever the length, and the consumer (the encoder) only waits when the workers can't keep up.
// A frame that the renderer says is drawn as the one before it (a still stretch of a recording) is
// not drawn again: the consumer is given the frame before once more.
// A stop is seen between frames by every stage and between the drawing passes of a frame.

#include "export/ExportFrameRenderer.h"
#include "export/ExportOutcome.h"
#include "platform/media/MediaTrackWriterBackend.h"

#include <atomic>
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
    QImage image;                                     // as drawn; null when converted to YUV
    std::shared_ptr<const MediaTrackWriterPayload> yuv; // set when the loop converts for a movie
};

struct ExportFrameLoopPlan {
    std::int64_t frameCount = 1;
    std::int64_t framesPerSecond = 60;
    double lastFrameTime = 0;
    // Convert each frame to the movie's YUV form on the worker that drew it.
    bool convertToYuv = false;
    // Drawing threads; at least one.
    int workerCount = 1;
    // Added to the drawing threads' nice value (theirs only; the gathering thread and the caller's keep
    // theirs). Above 0 the drawing gives way to the encoder's threads when both want a core: the
    // encoder is what an export waits for, and drawing is only needed as fast as it takes frames.
    // Such workers get threads of their own, not the pool's, which would keep the lower priority.
    int drawingNiceness = 0;
};

// Where a run's time went, in seconds of thread time summed over the threads of each stage; for
// the benchmark's breakdown. Any thread may add to it.
struct ExportStageTimes {
    std::atomic<double> gathering = 0;   // reading the recordings and working out each frame
    std::atomic<double> drawing = 0;     // the compositor
    std::atomic<double> converting = 0;  // to YUV
    std::atomic<double> consuming = 0;   // the encoder or GIF writer, on the caller's thread
    std::atomic<double> consumerWaiting = 0; // the caller's thread waiting for the next frame
    std::atomic<std::int64_t> repeatedFrames = 0; // frames given as the one before, not drawn again
    // When the loop last returned, every thread joined (steady clock, nanoseconds since its epoch).
    std::atomic<std::int64_t> endedAt = 0;

    void add(std::atomic<double>& stage, double seconds);
};

// The frame count and last frame time of a timeline: ⌈duration × fps⌉ frames (at least one), the last
// no later than 0.1 ms before the end.
ExportFrameLoopPlan planFrames(double duration, std::int64_t framesPerSecond);
// The time of frame i.
double frameTime(const ExportFrameLoopPlan& plan, std::int64_t index);

using ExportFrameConsumer = std::function<std::expected<void, ExportPipelineError>(ExportFrame& frame)>;

// Runs the loop; the first failure or a stop ends it, every thread joined before it returns. When it
// ends early, `endingEarly` is called on the caller's thread before the loop waits for its threads
// to let go of their frames, so that the consumer can close what it writes to meanwhile.
std::expected<void, ExportPipelineError> runExportFrameLoop(ExportFrameRenderer& renderer,
                                                            const ExportFrameLoopPlan& plan, std::stop_token stopToken,
                                                            const ExportFrameConsumer& consume,
                                                            ExportStageTimes* times = nullptr,
                                                            const std::function<void()>& endingEarly = {});

} // namespace pal
