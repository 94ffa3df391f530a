#pragma once
// A thread that does a reader's decoding, so that a stop ends the caller's wait at once: a decoder
// can't be interrupted in the middle of a picture, and a large picture takes longer to decode than
// anyone should wait after asking to stop.

#include "platform/media/MediaError.h"

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace pal::media_detail {

class StoppableWorker {
public:
    StoppableWorker();
    // Never waits for a job still running: the thread finishes it alone and ends.
    ~StoppableWorker();
    StoppableWorker(const StoppableWorker&) = delete;
    StoppableWorker& operator=(const StoppableWorker&) = delete;

    // Runs the job on the worker's thread and returns its result, or MediaError::cancelled as soon
    // as the token asks to stop. A job cut off that way runs to its end unseen, so it must own what
    // it touches; later calls are cancelled at once.
    template <class T>
    std::expected<T, MediaError> run(std::stop_token stop, std::function<std::expected<T, MediaError>()> job)
    {
        auto result = std::make_shared<std::optional<std::expected<T, MediaError>>>();
        const bool finished = runErased(stop, [result, job = std::move(job)] { *result = job(); });
        if (!finished)
            return std::unexpected(MediaError::cancelled);
        return std::move(**result);
    }

private:
    struct Shared;
    // False when the stop came first.
    bool runErased(const std::stop_token& stop, std::function<void()> job);
    std::shared_ptr<Shared> m_shared;
};

} // namespace pal::media_detail
