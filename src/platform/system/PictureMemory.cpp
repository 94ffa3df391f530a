#include "platform/system/PictureMemory.h"

#include <malloc.h>

namespace pal {
namespace {

// The allocator's own upper limit for serving blocks from its heaps (a 1080p frame is 8 MB).
constexpr int largestHeapBlockBytes = 32 * 1024 * 1024;
// Freed memory at the top of a heap is handed back only beyond this much.
constexpr int keptFreeBytes = 256 * 1024 * 1024;

} // namespace

void keepPictureMemoryMapped()
{
    mallopt(M_MMAP_THRESHOLD, largestHeapBlockBytes);
    mallopt(M_TRIM_THRESHOLD, keptFreeBytes);
}

} // namespace pal
