#include "export/ExportFrameLoop.h"

#include "platform/media/VideoPictureConverter.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace pal {
namespace {

// Frames each renderer may have finished ahead of the consumer.
constexpr std::int64_t framesAheadPerRenderer = 2;

ExportPipelineError cancelled()
{
    return {ExportPipelineError::Kind::cancelled, {}};
}

} // namespace

ExportFrameLoopPlan planFrames(double duration, std::int64_t framesPerSecond)
{
    ExportFrameLoopPlan plan;
    plan.framesPerSecond = framesPerSecond;
    plan.frameCount = std::max<std::int64_t>(1, std::int64_t(std::ceil(duration * double(framesPerSecond))));
    plan.lastFrameTime = std::max(duration - 0.0001, 0.0);
    return plan;
}

double frameTime(const ExportFrameLoopPlan& plan, std::int64_t index)
{
    return std::min(double(index) / double(plan.framesPerSecond), plan.lastFrameTime);
}

std::expected<void, ExportPipelineError> runExportFrameLoop(ExportFrameRenderers& renderers,
                                                            const ExportFrameLoopPlan& plan, std::stop_token stopToken,
                                                            const ExportFrameConsumer& consume)
{
    if (renderers.empty())
        return std::unexpected(ExportPipelineError{ExportPipelineError::Kind::renderFailed, "no frame renderer"});
    const auto workerCount = std::int64_t(renderers.size());
    const std::int64_t window = workerCount * framesAheadPerRenderer;

    std::mutex mutex;
    std::condition_variable changed;
    std::map<std::int64_t, ExportFrame> ready;
    std::int64_t nextToConsume = 0;
    std::optional<ExportPipelineError> failure;
    std::stop_source stopAll;
    std::stop_callback forwardStop(stopToken, [&] {
        stopAll.request_stop();
        changed.notify_all();
    });

    const auto fail = [&](ExportPipelineError error) {
        const std::scoped_lock lock(mutex);
        if (!failure)
            failure = std::move(error);
        stopAll.request_stop();
        changed.notify_all();
    };

    std::vector<std::jthread> workers;
    workers.reserve(renderers.size());
    for (std::int64_t k = 0; k < workerCount; ++k) {
        workers.emplace_back([&, k] {
            ExportFrameRenderer& renderer = *renderers[std::size_t(k)];
            std::optional<VideoPictureConverter> converter;
            QImage reused;
            for (std::int64_t i = k; i < plan.frameCount; i += workerCount) {
                {
                    std::unique_lock lock(mutex);
                    changed.wait(lock, [&] { return stopAll.stop_requested() || i < nextToConsume + window; });
                    if (stopAll.stop_requested())
                        return;
                }
                ExportFrame frame{i, frameTime(plan, i), {}, {}};
                QImage& target = plan.convertToYuv ? reused : frame.image;
                if (auto rendered = renderer.renderInto(target, frame.timelineTime); !rendered) {
                    fail({ExportPipelineError::Kind::renderFailed, rendered.error()});
                    return;
                }
                if (stopAll.stop_requested())
                    return;
                if (plan.convertToYuv) {
                    if (!converter)
                        converter.emplace(target.width(), target.height(), PictureFit::stretch);
                    auto yuv = converter->convert(target.constBits(), target.width(), target.height(),
                                                  int(target.bytesPerLine()));
                    if (!yuv) {
                        fail({ExportPipelineError::Kind::writerFailed, yuv.error()});
                        return;
                    }
                    frame.yuv = std::move(*yuv);
                }
                const std::scoped_lock lock(mutex);
                ready.emplace(i, std::move(frame));
                changed.notify_all();
            }
        });
    }

    std::expected<void, ExportPipelineError> outcome;
    for (std::int64_t i = 0; i < plan.frameCount; ++i) {
        ExportFrame frame;
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return stopAll.stop_requested() || ready.contains(i); });
            if (failure) {
                outcome = std::unexpected(*failure);
                break;
            }
            if (stopAll.stop_requested()) {
                outcome = std::unexpected(cancelled());
                break;
            }
            auto node = ready.extract(i);
            frame = std::move(node.mapped());
        }
        if (auto consumed = consume(frame); !consumed) {
            outcome = std::unexpected(consumed.error());
            break;
        }
        const std::scoped_lock lock(mutex);
        nextToConsume = i + 1;
        changed.notify_all();
    }
    if (!outcome) {
        stopAll.request_stop();
        changed.notify_all();
    }
    workers.clear();
    if (outcome && stopToken.stop_requested())
        return std::unexpected(cancelled());
    return outcome;
}

} // namespace pal
