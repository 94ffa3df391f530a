#pragma once
// Times of captured sound. A chunk's time comes from a running count of the frames since an anchor,
// so consecutive chunks join without jitter; the server's own measure of each chunk (now minus its
// latency) only moves the anchor when the count has drifted from it by more than the tolerance
// (a device clock that runs apart from ours, frames the server lost).

#include <cstdint>
#include <optional>

namespace pal {

class CaptureSampleClock {
public:
    static constexpr std::int64_t defaultDriftToleranceNs = 20'000'000;

    explicit CaptureSampleClock(int sampleRate, std::int64_t driftToleranceNs = defaultDriftToleranceNs);

    // The time of a chunk's first frame, given the server's measure of it; counts the chunk's frames.
    std::int64_t stamp(std::int64_t measuredNs, std::int64_t frames);
    // Frames the server lost: the count moves on without a chunk.
    void skip(std::int64_t frames) { m_framesSinceAnchor += frames; }

    std::int64_t reanchorCount() const { return m_reanchorCount; }

private:
    std::int64_t timeAfter(std::int64_t frames) const;

    int m_sampleRate;
    std::int64_t m_driftToleranceNs;
    std::optional<std::int64_t> m_anchorNs;
    std::int64_t m_framesSinceAnchor = 0;
    std::int64_t m_reanchorCount = 0;
};

} // namespace pal
