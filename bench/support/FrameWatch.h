#pragma once
// Watches a composition player's frames from a thread of its own, as a render worker takes them:
// when each new frame was there (on the players' steady clock) and what it says of itself.

#include "platform/media/CompositionPlayer.h"
#include "platform/media/MediaClock.h"

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace pal::bench {

class FrameWatch {
public:
    struct Seen {
        double clock = 0;
        double timeline = 0;
        std::uint64_t generation = 0;
        // What `read` found in the picture (-1 without one).
        int number = -1;
        // The player's serial of the frame: a jump of more than one is a frame the watch didn't see.
        std::uint64_t serial = 0;
    };

    // `read` runs on the watching thread for each new picture.
    FrameWatch(std::shared_ptr<const CompositionPlayer> player, std::function<int(const QImage&)> read = {})
        : m_thread([this, player = std::move(player), read = std::move(read)](std::stop_token stop) {
            std::uint64_t serial = 0;
            while (!stop.stop_requested()) {
                const PlayerFrame frame = player->currentFrame();
                if (frame.serial != serial && !frame.image.isNull()) {
                    serial = frame.serial;
                    const Seen seen{steadyMediaClock()->seconds(), frame.timelineTime, frame.generation,
                                    read ? read(frame.image) : -1, frame.serial};
                    std::lock_guard lock(m_mutex);
                    m_seen.push_back(seen);
                }
                std::this_thread::sleep_for(std::chrono::microseconds(300));
            }
        })
    {
    }
    std::vector<Seen> take()
    {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_seen, {});
    }

private:
    std::mutex m_mutex;
    std::vector<Seen> m_seen;
    std::jthread m_thread;
};

} // namespace pal::bench
