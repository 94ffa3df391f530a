#pragma once
// A writer's finish and cancel as futures, for the coroutines that own writers to wait on.
// Kept out of the coroutines themselves: GCC 12 destroys temporaries inside a co_await expression
// twice, so callers hold the future in a variable and then wait on it.

#include "capture/engines/MediaTrackWriter.h"

#include <QFuture>

namespace pal {

QFuture<std::expected<void, MediaTrackWriterError>> finishWriter(MediaTrackWriter& writer,
                                                                 std::optional<HostTime> endTime = std::nullopt);
QFuture<void> cancelWriter(MediaTrackWriter& writer);

} // namespace pal
