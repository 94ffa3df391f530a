#include "editor/preview/StageRenderWorker.h"

#include "editor/model/EditorRenderState.h"

#include <ctime>

namespace pal {
namespace {

double threadCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

} // namespace

StageRenderWorker::StageRenderWorker(std::shared_ptr<const EditorRenderState> state, std::filesystem::path package,
                                     Delivery deliver, CompositorSources sources)
    : m_state(std::move(state))
    , m_package(std::move(package))
    , m_deliver(std::move(deliver))
    , m_renderer(sources)
    , m_thread([this](std::stop_token stop) { run(stop); })
{
}

StageRenderWorker::~StageRenderWorker()
{
    m_thread.request_stop();
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void StageRenderWorker::request(StageOptions options, std::optional<double> playhead)
{
    {
        std::lock_guard lock(m_mutex);
        m_pending = Request{options, playhead};
    }
    m_wake.notify_one();
}

void StageRenderWorker::run(std::stop_token stop)
{
    while (!stop.stop_requested()) {
        Request request;
        {
            std::unique_lock lock(m_mutex);
            if (!m_wake.wait(lock, stop, [this] { return m_pending.has_value(); }))
                return;
            request = *m_pending;
            m_pending.reset();
        }
        const StageOptions& options = request.options;
        EditorRenderSnapshot snapshot = m_state->snapshot();
        if (request.playhead)
            snapshot.playheadTime = *request.playhead;
        Shown shown{snapshot.projectRevision, snapshot.project.get(), snapshot.screen.serial,
                    snapshot.camera ? std::optional(snapshot.camera->serial) : std::nullopt, {},
                    snapshot.playheadTime, options};
        for (const OverlayPlayerFrame& overlay : snapshot.overlays)
            shown.overlayPictures.push_back(overlay.image.cacheKey());
        if (shown == m_lastShown) {
            ++m_unchanged;
            continue;
        }
        const double started = threadCpuMilliseconds();
        auto image = m_renderer.render(snapshot, m_package, options);
        if (!image)
            continue; // nothing to show yet: the next picture or edit asks again
        m_lastShown = std::move(shown);
        ++m_rendered;
        if (stop.stop_requested())
            return;
        m_deliver(StageFrame{std::move(*image), m_renderer.lastClocks(), snapshot.projectRevision, snapshot.screen.serial,
                             options, m_renderer.lastScreenFrame(), threadCpuMilliseconds() - started,
                             m_renderer.lastCameraFrames()});
    }
}

} // namespace pal
