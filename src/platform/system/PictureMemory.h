#pragma once
// Frames, layers and shadows are pictures of megabytes made and let go many times a second. By
// default each one is mapped fresh from the system and handed back when freed, so every frame pays
// for faulting its pages in again (tens of milliseconds on a busy machine). Keeping freed blocks
// of up to a 4K frame with the allocator lets the next frame reuse them. The resident size then
// stays at the largest the program has needed.

namespace pal {

// Process-wide; call once at start, before threads are made.
void keepPictureMemoryMapped();

} // namespace pal
