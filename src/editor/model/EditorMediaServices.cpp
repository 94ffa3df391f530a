#include "editor/model/EditorMediaServices.h"

#include "platform/media/MediaProbe.h"
#include "platform/system/ThreadHandOver.h"
#include "render/RecordedInputs.h"

#include <cmath>

namespace pal {
namespace {

class PooledEditorMediaServices final : public EditorMediaServices {
public:
    explicit PooledEditorMediaServices(std::shared_ptr<MediaClock> clock) : m_clock(std::move(clock)) {}
    ~PooledEditorMediaServices() override { *m_alive = false; }

    std::shared_ptr<CompositionPlayer> makePlayer() override
    {
        return makeSharedCompositionPlayer(CompositionPlayerOptions{m_clock, 0});
    }

    void loadDuration(const std::filesystem::path& url, std::function<void(DurationResult)> done) override
    {
        run([url]() -> DurationResult {
            const auto info = probeMedia(url);
            if (!info)
                return std::unexpected(info.error());
            const double seconds = info->duration ? info->duration->seconds() : NAN;
            if (!std::isfinite(seconds))
                return std::unexpected(MediaError::damaged);
            return seconds;
        }, std::move(done));
    }

    void loadVideoExtent(const std::filesystem::path& url,
                         std::function<void(std::optional<ReadableVideoExtent>)> done) override
    {
        // Through the render jobs' cache: the stage's first frame finds it read.
        run([url] { return loadReadableVideoExtent(url); }, std::move(done));
    }

    void buildTimelineItem(TimelineItemRequest request, std::stop_token stop, std::function<void(ItemResult)> done) override
    {
        run([request = std::move(request), stop]() -> ItemResult {
            auto built = makeTimelinePlayerItem(request.url, request.mapper, request.timelineDuration, request.isCamera, stop);
            if (!built)
                return std::unexpected(built.error());
            return std::make_shared<const EditedComposition>(std::move(*built));
        }, std::move(done));
    }

private:
    // Runs the work on the pool and hands its result back on the main thread, unless the services
    // are gone by then.
    template <class Work, class Result>
    void run(Work work, std::function<void(Result)> done)
    {
        startOnThreadPool([work = std::move(work), done = std::move(done), alive = m_alive]() mutable {
            auto result = std::make_shared<Result>(work());
            postToMainThread([done = std::move(done), result, alive] {
                if (*alive)
                    done(std::move(*result));
            });
        });
    }

    std::shared_ptr<MediaClock> m_clock;
    // Read and written on the main thread only.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace

std::unique_ptr<EditorMediaServices> makeEditorMediaServices(std::shared_ptr<MediaClock> clock)
{
    return std::make_unique<PooledEditorMediaServices>(std::move(clock));
}

} // namespace pal
