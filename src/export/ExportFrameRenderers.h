#pragma once
// The product's export renderer: one frame renderer reads the recordings forward and works out each
// frame; a compositor per worker draws.

#include "export/ExportFrameRenderer.h"

namespace pal {

ExportRendererFactory frameRendererFactory();

} // namespace pal
