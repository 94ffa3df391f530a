#include "capture/engines/MediaTrackWriterFutures.h"

#include <QPromise>

#include <memory>

namespace pal {

QFuture<std::expected<void, MediaTrackWriterError>> finishWriter(MediaTrackWriter& writer, std::optional<HostTime> endTime)
{
    auto promise = std::make_shared<QPromise<std::expected<void, MediaTrackWriterError>>>();
    auto future = promise->future();
    promise->start();
    writer.finish([promise](std::expected<void, MediaTrackWriterError> result) {
        promise->addResult(std::move(result));
        promise->finish();
    }, endTime);
    return future;
}

QFuture<void> cancelWriter(MediaTrackWriter& writer)
{
    auto promise = std::make_shared<QPromise<void>>();
    auto future = promise->future();
    promise->start();
    writer.cancel([promise] { promise->finish(); });
    return future;
}

} // namespace pal
