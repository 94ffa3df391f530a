#pragma once

#include "capture/sources/CaptureSource.h"
#include "project/CaptureSourceMetadata.h"

namespace pal {

// The record a recording keeps of its source: its kind and, for a cabled device, the device.
CaptureSourceMetadata captureSourceMetadata(const CaptureSource& source);

} // namespace pal
