#pragma once
// The peak limiter of the program's sound: interleaved float frames in, the same frames out with
// no sample beyond [-1, 1]. The attack is instant, so nothing ever leaves the range; the release
// lets go over about 50 ms. A frame is scaled as a whole, so its channels keep their balance. Live
// output and the exported mix both end in it, so a loud moment sounds the same in the preview and
// in the file. Sample values that aren't numbers become silence.

#include <cstddef>

namespace pal {

class PeakLimiter {
public:
    PeakLimiter(int channelCount, int sampleRate);

    void process(float* samples, std::size_t frames);
    // The gain applied to the last frame; 1 when nothing is being held down.
    float gain() const { return m_gain; }

private:
    int m_channels;
    float m_releasePerFrame;
    float m_gain = 1.0f;
};

} // namespace pal
