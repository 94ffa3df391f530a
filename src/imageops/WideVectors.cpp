#include "imageops/WideVectors.h"

#include <atomic>

namespace pal::imageops {
namespace {

std::atomic<bool> allowedSetting{true};

bool processorHasThem()
{
#if defined(__x86_64__)
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
#else
    return false;
#endif
}

} // namespace

bool wideVectorsAvailable()
{
    return processorHasThem() && allowedSetting.load(std::memory_order_relaxed);
}

void setWideVectorsAllowed(bool allowed)
{
    allowedSetting.store(allowed, std::memory_order_relaxed);
}

} // namespace pal::imageops
