#pragma once
// The output sizes an export (and a copied or saved frame) can have: a fixed canvas height, or the
// recording's own, with the canvas shape the project chose.

#include "project/CanvasSettings.h"
#include "project/EnumRawValue.h"

#include <QSize>

#include <cstdint>

namespace pal {

struct RecordingProject;

enum class ExportResolutionPreset { hd1080, qhd1440, uhd2160, native };

template <>
struct EnumRawValues<ExportResolutionPreset> {
    static constexpr std::array<std::string_view, 4> values{"hd1080", "qhd1440", "uhd2160", "native"};
};

// The canvas of an output at that preset: 1080, 1440 or 2160 high, or for `native` the source's
// height (at least 2), as wide as the aspect ratio makes it. Both sides are even, each rounded to
// the nearest even number (halves away from zero), since H.264 in 4:2:0 needs even sides.
QSize canvasSize(ExportResolutionPreset preset, std::int64_t sourceHeight, std::int64_t sourceWidth,
                 CanvasAspectRatio aspectRatio);

// The canvas of a project's output at that preset: the preset's height (or the recording's for
// `native`), as wide as the project's canvas shape makes it, an "Auto" canvas shaped like the
// cropped recording (CanvasShape.h). Both sides even.
QSize canvasSize(ExportResolutionPreset preset, const RecordingProject& project);

} // namespace pal
