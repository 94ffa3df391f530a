#pragma once
// What the export pipelines need of the frame renderer: finished frames of the canvas size at
// timeline times, made in two steps so that one job can read its media once and draw on many cores.
// gather() runs on one thread, at rising times, and does what must happen in order (reading the
// recordings forward, working out what the frame shows); compose() draws a gathered frame and runs
// on several worker threads at once, each with its own index.

#include "project/RecordingProject.h"

#include <QImage>
#include <QSize>

#include <any>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

namespace pal {

class ExportFrameRenderer {
public:
    virtual ~ExportFrameRenderer() = default;
    // What the frame at timeline time t needs, for compose(). The text says why it couldn't be had.
    virtual std::expected<std::any, std::string> gather(double timelineTime, std::stop_token stop) = 0;
    // Draws a gathered frame into `frame` (its memory reused when it has the canvas size),
    // premultiplied 32-bit ARGB. `worker` is below the count the job was made for; no two threads
    // use one index at once. False when the stop came first: the frame is then unfinished.
    virtual std::expected<bool, std::string> compose(int worker, QImage& frame, const std::any& gathered,
                                                     std::stop_token stop) = 0;
    // Whether the frame gather() just gave is drawn exactly as the one it gave before, so that the
    // frame made then can stand for it; asked on the gathering thread after each gather().
    virtual bool repeatsPrevious(const std::any& /*gathered*/) { return false; }
    // The package name of the project's file (a background or overlay picture) that a failed
    // gather() couldn't read, for the user; asked once no frame is being made.
    virtual std::optional<std::string> unreadableFile() const { return std::nullopt; }
    // Whether the job's frames show the screen recording past its last picture (a recording cut
    // short), where they draw its card black.
    virtual bool showsScreenPastItsPictures() const { return false; }
};

// Makes the renderer of one job over the project at the canvas size, for `workers` compose threads.
// `stop` is the job's: a read under way when it is asked ends at once.
using ExportRendererFactory = std::function<std::expected<std::unique_ptr<ExportFrameRenderer>, std::string>(
    const RecordingProject& project, const std::filesystem::path& package, QSize canvas, int workers,
    std::stop_token stop)>;

} // namespace pal
