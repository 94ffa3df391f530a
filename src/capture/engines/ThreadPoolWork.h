#pragma once
// Blocking work on the thread pool, for the coroutines of the engines to wait on without holding up
// the main thread. The result (move-only results included) is kept aside until the caller has
// awaited `done`.
//
// GCC 12 destroys some temporaries of a co_await expression twice when the coroutine suspends, so
// callers first name what they await and then await the name.

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>
#include <optional>
#include <type_traits>

namespace pal {

template <class Result>
struct PoolWork {
    QFuture<void> done;
    std::shared_ptr<std::optional<Result>> result;
    Result take() { return std::move(**result); }
};

template <class Work>
PoolWork<std::invoke_result_t<Work&>> onThreadPool(Work work)
{
    using Result = std::invoke_result_t<Work&>;
    auto result = std::make_shared<std::optional<Result>>();
    auto shared = std::make_shared<Work>(std::move(work));
    QFuture<void> done = QtConcurrent::run([result, shared] { result->emplace((*shared)()); });
    return {std::move(done), std::move(result)};
}

} // namespace pal
