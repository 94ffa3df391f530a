#pragma once
// Flat drawings of a device front from its row of the model table: a coloured band lit from above,
// black (or light) front glass, a transparent screen opening with the model's corner radius, and the
// model's front details. The mask is white exactly where the opening is.

#include "DeviceFrameModels.h"

#include <QImage>
#include <QRect>

namespace pal::devicegen {

enum class Pose { portrait, landscape }; // landscape: the portrait device turned with its top to the left

QSize frameSize(const ModelSpec& model, Pose pose);
// The opening's bounding box in picture pixels.
QRect screenRect(const ModelSpec& model, Pose pose);

// Draw into a picture of frameSize(): the frame (Format_ARGB32, written to PNG as it is) is
// transparent outside the body and in the opening; the mask (Format_Grayscale8) is white over the
// opening and black elsewhere. The caller owns the memory, so one buffer serves many pictures.
void drawFrame(QImage& target, const ModelSpec& model, const ColorSpec& color, Pose pose);
void drawMask(QImage& target, const ModelSpec& model, Pose pose);

} // namespace pal::devicegen
