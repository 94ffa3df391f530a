#pragma once
// Times of captured sound. A chunk's time comes from a running count of the frames since an anchor,
// so consecutive chunks join without jitter; the server's own measure of each chunk (now minus its
// latency) only moves the anchor when the count has drifted from it by more than the tolerance
// (a device clock that runs apart from ours, frames the server lost) and stays off the same way for
// a while. On a busy machine a single measure can be tens of milliseconds off (the reading thread
// ran late, a timing update was skewed); following it would cut a stretch of silence into the sound
// and then drop as much sound when the next measure is right again.

#include <cstdint>
#include <optional>

namespace pal {

class CaptureSampleClock {
public:
    static constexpr std::int64_t defaultDriftToleranceNs = 20'000'000;
    // How long (of sound) the measures must stay off the same way before the anchor moves: longer
    // than the few wake-ups a skewed measure lasts, short enough that a start from one is mended soon.
    static constexpr std::int64_t defaultConfirmationNs = 100'000'000;

    explicit CaptureSampleClock(int sampleRate, std::int64_t driftToleranceNs = defaultDriftToleranceNs,
                                std::int64_t confirmationNs = defaultConfirmationNs);

    // The time of a chunk's first frame, given the server's measure of it; counts the chunk's frames.
    std::int64_t stamp(std::int64_t measuredNs, std::int64_t frames);
    // Frames the server lost: the count moves on without a chunk.
    void skip(std::int64_t frames) { m_framesSinceAnchor += frames; }

    std::int64_t reanchorCount() const { return m_reanchorCount; }

private:
    std::int64_t timeAfter(std::int64_t frames) const;

    // Measures off the count by more than the tolerance, all the same way, since `sinceNs` (a counted
    // time); `least` is the offset nearest the count among them.
    struct Disagreement {
        std::int64_t sinceNs = 0;
        std::int64_t least = 0;
    };

    int m_sampleRate;
    std::int64_t m_driftToleranceNs;
    std::int64_t m_confirmationNs;
    std::optional<std::int64_t> m_anchorNs;
    std::int64_t m_framesSinceAnchor = 0;
    std::int64_t m_reanchorCount = 0;
    std::optional<Disagreement> m_disagreement;
};

} // namespace pal
