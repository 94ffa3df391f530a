#pragma once
// The stage's render thread. Each request says how the frame is wanted; the thread takes a snapshot
// of the editor's render state itself, so the GUI thread never waits for it. A request may name the
// playhead it wants the frame at (the GUI thread's reading of the player's clock while playing,
// which runs ahead of the published playhead between its ticks). The newest request wins: one that arrives while a frame is being made replaces any that was waiting, and nothing
// queues up. A request whose snapshot shows exactly what the last frame showed makes nothing, so a
// paused, idle editor renders nothing however often it asks.
//
// Threads: request() and the counters from any thread; the delivery runs on the render thread. The
// destructor stops the thread and waits for it; no delivery runs after it returns.

#include "editor/preview/StageRenderer.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace pal {

class EditorRenderState;

class StageRenderWorker {
public:
    using Delivery = std::function<void(StageFrame)>;

    StageRenderWorker(std::shared_ptr<const EditorRenderState> state, std::filesystem::path package, Delivery deliver,
                      CompositorSources sources = {});
    ~StageRenderWorker();
    StageRenderWorker(const StageRenderWorker&) = delete;
    StageRenderWorker& operator=(const StageRenderWorker&) = delete;

    void request(StageOptions options, std::optional<double> playhead = std::nullopt);
    // Frames made, and requests that found nothing new to show.
    std::uint64_t framesRendered() const { return m_rendered.load(); }
    std::uint64_t requestsUnchanged() const { return m_unchanged.load(); }

private:
    // What a frame showed, to tell whether the next request has anything new.
    struct Shown {
        std::uint64_t projectRevision = 0;
        const void* project = nullptr;
        std::uint64_t screenSerial = 0;
        std::optional<std::uint64_t> cameraSerial;
        std::vector<qint64> overlayPictures;
        double playheadTime = 0;
        StageOptions options;
        bool operator==(const Shown&) const = default;
    };
    void run(std::stop_token stop);

    std::shared_ptr<const EditorRenderState> m_state;
    std::filesystem::path m_package;
    Delivery m_deliver;
    StageRenderer m_renderer;
    std::mutex m_mutex;
    std::condition_variable_any m_wake;
    struct Request {
        StageOptions options;
        std::optional<double> playhead;
    };
    std::optional<Request> m_pending;
    std::optional<Shown> m_lastShown;
    std::atomic<std::uint64_t> m_rendered{0};
    std::atomic<std::uint64_t> m_unchanged{0};
    std::jthread m_thread;
};

} // namespace pal
