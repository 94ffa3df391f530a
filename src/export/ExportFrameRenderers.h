#pragma once
// The product's export renderers: frame renderers sharing one prepared project, each reading the
// recordings forward on its own.

#include "export/ExportFrameRenderer.h"

namespace pal {

ExportRendererFactory frameRendererFactory();

} // namespace pal
