#pragma once
// One still picture out of a video file, as project cards show it: the exact frame on screen at
// the time (not the nearest key frame), turned upright by the track's display rotation, at its
// pixel size. A negative or NaN time reads the first frame. Every failure (a missing or
// unreadable file, no video, a frame that can't be decoded, a stop request) gives nothing.
// A maximum pixel size above zero bounds the longer side of the upright picture: the frame is
// scaled while it is converted, with its aspect kept, so a 4K frame never sits in memory whole.

#include <QFuture>
#include <QImage>

#include <filesystem>
#include <optional>
#include <stop_token>

namespace pal {

std::optional<QImage> grabStillFrame(const std::filesystem::path& video, double seconds, std::stop_token stop = {},
                                     int maxPixelSize = 0);

// The same on the thread pool; a stop request makes it give up early with nothing.
QFuture<std::optional<QImage>> stillFrameImage(std::filesystem::path video, double seconds,
                                               std::stop_token stop = {});

} // namespace pal
