#pragma once

namespace pal::imageops {

// What a filter sees outside its source image.
enum class EdgeMode {
    clamp,       // the edge pixels extend without end, so no transparency bleeds in
    transparent, // nothing: edges fade out and the result may spread past the source
};

} // namespace pal::imageops
