#include "Dsp.h"

namespace soundgen {

Reverb::Reverb(double rate, double roomSize, double damping)
    : m_feedback(float(0.7 + 0.28 * roomSize)), m_damping(float(damping))
{
    // Delay lengths in samples at 44.1 kHz, mutually prime-ish; the right side is detuned.
    constexpr int combLengths[] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    constexpr int allpassLengths[] = {556, 441, 341, 225};
    constexpr int spread = 23;
    const double scale = rate / 44100.0;
    for (int side = 0; side < 2; ++side) {
        for (int length : combLengths)
            m_combs[side].push_back(Comb{std::vector<float>(std::size_t((length + side * spread) * scale), 0.0f)});
        for (int length : allpassLengths)
            m_allpasses[side].push_back(Allpass{std::vector<float>(std::size_t((length + side * spread) * scale), 0.0f)});
    }
}

void Reverb::process(const std::vector<float>& send, std::vector<float>& left, std::vector<float>& right, double wet)
{
    std::vector<float>* outputs[2] = {&left, &right};
    const float inputGain = 0.015f;
    for (int side = 0; side < 2; ++side) {
        auto& out = *outputs[side];
        for (std::size_t n = 0; n < send.size(); ++n) {
            const float input = send[n] * inputGain;
            float sum = 0;
            for (Comb& comb : m_combs[side]) {
                const float delayed = comb.buffer[comb.index];
                comb.store = delayed * (1.0f - m_damping) + comb.store * m_damping;
                comb.buffer[comb.index] = input + comb.store * m_feedback;
                comb.index = comb.index + 1 == comb.buffer.size() ? 0 : comb.index + 1;
                sum += delayed;
            }
            for (Allpass& allpass : m_allpasses[side]) {
                const float delayed = allpass.buffer[allpass.index];
                const float output = delayed - sum;
                allpass.buffer[allpass.index] = sum + delayed * 0.5f;
                allpass.index = allpass.index + 1 == allpass.buffer.size() ? 0 : allpass.index + 1;
                sum = output;
            }
            out[n] += float(wet) * sum;
        }
    }
}

} // namespace soundgen
