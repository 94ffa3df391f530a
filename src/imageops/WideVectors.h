#pragma once
// Whether the image operations may use the processor's 256-bit vector instructions (AVX2) where
// they have a path for them. Every such path gives the same bytes as the narrower one it stands
// in for; switching them off lets tests compare the two on a processor that has both.

namespace pal::imageops {

// The processor has them and they are not switched off.
bool wideVectorsAvailable();
void setWideVectorsAllowed(bool allowed);

} // namespace pal::imageops
