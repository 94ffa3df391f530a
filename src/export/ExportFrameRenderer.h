#pragma once
// What the export pipelines need of the frame renderer: finished frames of the canvas size at
// timeline times, asked for in rising order. A job gets several renderers that share what they can
// and each run on a thread of their own.

#include "project/RecordingProject.h"

#include <QImage>
#include <QSize>

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pal {

class ExportFrameRenderer {
public:
    virtual ~ExportFrameRenderer() = default;
    // The frame at timeline time t, into `frame` (its memory reused when it has the canvas size),
    // premultiplied 32-bit ARGB. The text says why a frame could not be made.
    virtual std::expected<void, std::string> renderInto(QImage& frame, double timelineTime) = 0;
};

using ExportFrameRenderers = std::vector<std::unique_ptr<ExportFrameRenderer>>;

// Makes `count` renderers of one job over the project at the canvas size.
using ExportRendererFactory = std::function<std::expected<ExportFrameRenderers, std::string>(
    const RecordingProject& project, const std::filesystem::path& package, QSize canvas, int count)>;

} // namespace pal
