#pragma once
// Sound of several sources summed on one timeline of fixed blocks. Each source adds its frames at
// the place its timestamp gives; blocks are taken out once every source has had time to deliver
// them. A source never covers the same stretch twice (a repeated stretch is left out), and what
// arrives for a stretch already taken out is late and left out.

#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <vector>

namespace pal {

class SoundMixGrid {
public:
    struct Block {
        std::int64_t timeNs = 0; // first frame
        std::vector<float> interleaved;
    };

    // The timeline starts at startNs; blocks hold blockFrames frames.
    SoundMixGrid(int sampleRate, int channelCount, std::int64_t startNs, std::int64_t blockFrames);

    // Frames of one source (interleaved, channelCount wide), the first at timeNs.
    void add(int source, std::int64_t timeNs, std::span<const float> interleaved);
    // The source has ended; a later source with the same key starts afresh.
    void forget(int source) { m_nextFrame.erase(source); }

    // Every whole block that ends at or before the time, in order; silence where nothing played.
    std::vector<Block> take(std::int64_t untilNs);

    // How far blocks may be taken at `nowNs`: none younger than `shortestWaitNs`, and none that one of
    // the `playing` sources hasn't delivered yet unless it is older than `longestWaitNs`. Sources that
    // haven't delivered anything yet aren't waited for.
    std::int64_t takeableUntil(std::int64_t nowNs, const std::set<int>& playing, std::int64_t shortestWaitNs,
                               std::int64_t longestWaitNs) const;

    std::int64_t lateFrames() const { return m_lateFrames; }
    std::int64_t takenFrames() const { return m_taken; }

    // Sound further ahead of the last block taken than this is refused, so a wild timestamp can't
    // make memory grow.
    static constexpr std::int64_t maxAheadSeconds = 10;

private:
    std::int64_t frameAt(std::int64_t timeNs) const;
    std::int64_t timeOf(std::int64_t frame) const;

    int m_sampleRate;
    int m_channelCount;
    std::int64_t m_startNs;
    std::int64_t m_blockFrames;
    std::int64_t m_taken = 0;           // frames before this are out
    std::vector<float> m_pending;       // frames from m_taken on
    std::map<int, std::int64_t> m_nextFrame; // where each source's next frame belongs
    std::int64_t m_lateFrames = 0;
};

} // namespace pal
