#pragma once

namespace pal {

// How much a frame may leave out to be made faster. The editor's stage in performance mode draws
// no zoom motion blur and no card shadow, and makes picture backgrounds at half size.
enum class RenderQuality { full, performance };

} // namespace pal
