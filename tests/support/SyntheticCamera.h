#pragma once
// A camera for tests on machines without one: a moving test pattern with the frame number burnt in
// as a colour, at a chosen size and rate, that can be told to disconnect after some frames.

#include "platform/capture/CameraDevices.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>
#include <thread>

namespace pal::test {

struct SyntheticCameraOptions {
    int width = 1280;
    int height = 720;
    double framesPerSecond = 30;
    int disconnectAfterFrames = -1; // never
    std::chrono::milliseconds openDelay{0}; // how long opening takes (slow devices)
};

// Frame n is filled with the colour (n * 20 % 256, 255 - n * 20 % 256, 128) over its left half.
inline std::uint8_t syntheticFrameRed(int n) { return std::uint8_t((n * 20) % 256); }

class SyntheticCameraStream final : public CameraStream {
public:
    SyntheticCameraStream(SyntheticCameraOptions options, std::atomic<int>* running,
                          std::vector<std::int64_t>* emitted = nullptr, std::mutex* emittedLock = nullptr)
        : m_options(options)
        , m_running(running)
        , m_emitted(emitted)
        , m_emittedLock(emittedLock)
    {
        ++*m_running;
    }

    std::expected<void, std::string> start(CameraStreamHandlers handlers) override
    {
        m_thread = std::jthread([this, handlers = std::move(handlers)](std::stop_token stop) {
            const auto interval = std::chrono::duration<double>(1.0 / m_options.framesPerSecond);
            auto next = std::chrono::steady_clock::now();
            for (int n = 0; !stop.stop_requested(); ++n) {
                if (m_options.disconnectAfterFrames >= 0 && n >= m_options.disconnectAfterFrames) {
                    if (handlers.onError)
                        handlers.onError("The camera was disconnected.");
                    return;
                }
                CameraFrame frame;
                timespec now{};
                ::clock_gettime(CLOCK_MONOTONIC, &now);
                frame.timestampNs = std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
                frame.width = m_options.width;
                frame.height = m_options.height;
                frame.bgra.assign(std::size_t(frame.width) * frame.height * 4, 0);
                for (int y = 0; y < frame.height; ++y)
                    for (int x = 0; x < frame.width / 2; ++x) {
                        auto* p = frame.bgra.data() + (std::size_t(y) * frame.width + x) * 4;
                        p[0] = 128;
                        p[1] = std::uint8_t(255 - syntheticFrameRed(n));
                        p[2] = syntheticFrameRed(n);
                        p[3] = 255;
                    }
                if (m_emitted) {
                    const std::scoped_lock guard(*m_emittedLock);
                    m_emitted->push_back(frame.timestampNs);
                }
                if (handlers.onFrame)
                    handlers.onFrame(std::move(frame));
                // A camera that was held up drops the frames it missed, as a real one does, rather
                // than sending them late in a burst faster than its rate.
                const auto step = std::chrono::duration_cast<std::chrono::steady_clock::duration>(interval);
                next += step;
                if (const auto now = std::chrono::steady_clock::now(); next < now)
                    next = now + step;
                std::this_thread::sleep_until(next);
            }
        });
        return {};
    }
    ~SyntheticCameraStream() override
    {
        if (m_thread.joinable()) {
            m_thread.request_stop();
            m_thread.join();
        }
        --*m_running;
    }
    int width() const override { return m_options.width; }
    int height() const override { return m_options.height; }

private:
    SyntheticCameraOptions m_options;
    std::atomic<int>* m_running;
    std::vector<std::int64_t>* m_emitted;
    std::mutex* m_emittedLock;
    std::jthread m_thread;
};

class SyntheticCameraBackend final : public CameraBackend {
public:
    std::vector<CameraDeviceInfo> listed{{"synthetic-0", "Synthetic Camera", false}};
    SyntheticCameraOptions options;
    std::atomic<int> running = 0; // streams open now
    std::atomic<int> opened = 0; // streams ever opened
    std::mutex emittedLock;
    std::vector<std::int64_t> emitted; // every frame's time, in order

    std::vector<std::int64_t> emittedTimes()
    {
        const std::scoped_lock guard(emittedLock);
        return emitted;
    }

    std::vector<CameraDeviceInfo> devices() override { return listed; }
    std::expected<std::unique_ptr<CameraStream>, std::string> open(const std::string& id, CameraPreset) override
    {
        std::this_thread::sleep_for(options.openDelay);
        if (std::ranges::none_of(listed, [&](const auto& d) { return d.id == id; }))
            return std::unexpected(std::string("The camera isn't connected."));
        ++opened;
        return std::make_unique<SyntheticCameraStream>(options, &running, &emitted, &emittedLock);
    }
};

} // namespace pal::test
