#include "platform/audio/SoundMixGrid.h"

#include <algorithm>
#include <cstdlib>

namespace pal {

namespace {

// A source's chunk that lands within this many frames of where its last one ended continues it:
// the difference is rounding, not a gap.
constexpr std::int64_t continuityFrames = 2;

std::int64_t floorDivide(std::int64_t value, std::int64_t divisor)
{
    const std::int64_t quotient = value / divisor;
    return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

} // namespace

SoundMixGrid::SoundMixGrid(int sampleRate, int channelCount, std::int64_t startNs, std::int64_t blockFrames)
    : m_sampleRate(std::max(1, sampleRate))
    , m_channelCount(std::max(1, channelCount))
    , m_startNs(startNs)
    , m_blockFrames(std::max<std::int64_t>(1, blockFrames))
{
}

std::int64_t SoundMixGrid::frameAt(std::int64_t timeNs) const
{
    // Nearest frame; whole seconds apart so that long recordings never overflow.
    const std::int64_t offset = timeNs - m_startNs;
    const std::int64_t seconds = floorDivide(offset, 1'000'000'000);
    const std::int64_t rest = offset - seconds * 1'000'000'000;
    return seconds * m_sampleRate + (rest * m_sampleRate + 500'000'000) / 1'000'000'000;
}

std::int64_t SoundMixGrid::timeOf(std::int64_t frame) const
{
    const std::int64_t seconds = floorDivide(frame, m_sampleRate);
    const std::int64_t rest = frame - seconds * m_sampleRate;
    return m_startNs + seconds * 1'000'000'000 + rest * 1'000'000'000 / m_sampleRate;
}

void SoundMixGrid::add(int source, std::int64_t timeNs, std::span<const float> interleaved)
{
    const std::int64_t frames = std::int64_t(interleaved.size()) / m_channelCount;
    if (frames <= 0)
        return;
    std::int64_t first = frameAt(timeNs);
    std::int64_t skip = 0;
    const auto known = m_nextFrame.find(source);
    if (known != m_nextFrame.end()) {
        if (std::llabs(first - known->second) <= continuityFrames)
            first = known->second;
        else if (first < known->second)
            skip = std::min(frames, known->second - first); // this source gave that stretch already
        known->second = std::max(known->second, first + frames);
    } else {
        m_nextFrame.emplace(source, first + frames);
    }
    if (const std::int64_t lateEnd = std::min(first + frames, m_taken); lateEnd > first + skip) {
        m_lateFrames += lateEnd - (first + skip);
        skip = lateEnd - first;
    }
    const std::int64_t end = std::min(first + frames, m_taken + maxAheadSeconds * m_sampleRate);
    if (end <= first + skip)
        return;
    const auto channels = std::size_t(m_channelCount);
    if (const std::size_t needed = std::size_t(end - m_taken) * channels; m_pending.size() < needed)
        m_pending.resize(needed, 0.0f);
    const float* from = interleaved.data() + std::size_t(skip) * channels;
    float* into = m_pending.data() + std::size_t(first + skip - m_taken) * channels;
    const std::size_t count = std::size_t(end - first - skip) * channels;
    for (std::size_t i = 0; i < count; ++i)
        into[i] += from[i];
}

std::int64_t SoundMixGrid::takeableUntil(std::int64_t nowNs, const std::set<int>& playing, std::int64_t shortestWaitNs,
                                         std::int64_t longestWaitNs) const
{
    std::int64_t until = nowNs - shortestWaitNs;
    for (const int source : playing)
        if (const auto next = m_nextFrame.find(source); next != m_nextFrame.end())
            until = std::min(until, timeOf(next->second));
    return std::max(until, nowNs - longestWaitNs);
}

std::vector<SoundMixGrid::Block> SoundMixGrid::take(std::int64_t untilNs)
{
    std::vector<Block> blocks;
    const std::int64_t until = frameAt(untilNs);
    const std::size_t blockValues = std::size_t(m_blockFrames) * std::size_t(m_channelCount);
    while (m_taken + m_blockFrames <= until) {
        Block block{timeOf(m_taken), std::vector<float>(blockValues, 0.0f)};
        const std::size_t available = std::min(blockValues, m_pending.size());
        std::copy_n(m_pending.begin(), available, block.interleaved.begin());
        m_pending.erase(m_pending.begin(), m_pending.begin() + std::ptrdiff_t(available));
        m_taken += m_blockFrames;
        blocks.push_back(std::move(block));
    }
    return blocks;
}

} // namespace pal
