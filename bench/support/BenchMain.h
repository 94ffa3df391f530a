#pragma once
// Shared pieces of the Google Benchmark programs over the image operations.

#include "imageops/ParallelRows.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace pal::bench {

// The machine is shared: the fastest repetition is the figure least disturbed by other work.
inline double fastest(const std::vector<double>& times)
{
    return *std::min_element(times.begin(), times.end());
}

// Runs the registered benchmarks; PAL_IMAGEOPS_THREADS limits the threads of the image operations.
inline int runImageBenchmarks(int argc, char** argv)
{
    if (const char* threads = std::getenv("PAL_IMAGEOPS_THREADS"))
        imageops::setThreadLimit(std::atoi(threads));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace pal::bench
