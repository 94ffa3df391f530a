#pragma once
// The shape of a project's canvas, which an "Auto" canvas takes from the picture it shows: the
// recording after its crop. Stage, export, copied frames and the crop window all ask here.

#include "project/CanvasSettings.h"

#include <QSizeF>

namespace pal {

struct RecordingProject;

// A phone or tablet recording shown in its device frame draws its whole picture.
bool isDeviceRecording(const RecordingProject& project);
bool ignoresCrop(const RecordingProject& project);

// Pixel size of the recording's picture after the recording's crop (the whole picture where the
// crop is ignored); empty when the source size isn't known.
QSizeF croppedContentSize(const RecordingProject& project);

// Width-to-height ratio of the project's canvas.
double canvasRatio(const RecordingProject& project);

} // namespace pal
