#include "Loudness.h"

#include "Dsp.h"

#include <limits>

namespace soundgen {

double integratedLoudness(const std::vector<float>& left, const std::vector<float>& right)
{
    const std::vector<float>* channels[2] = {&left, &right};
    std::vector<double> weighted[2];
    for (int c = 0; c < 2; ++c) {
        Biquad shelf = Biquad::raw(1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241,
                                   0.73248077421585);
        Biquad highpass = Biquad::raw(1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621);
        weighted[c].reserve(channels[c]->size());
        for (float x : *channels[c]) {
            const double y = highpass.process(shelf.process(x));
            weighted[c].push_back(y * y);
        }
    }
    const std::size_t block = loudnessSampleRate * 4 / 10;
    const std::size_t step = block / 4;
    std::vector<double> blockPowers;
    for (std::size_t start = 0; start + block <= left.size(); start += step) {
        double power = 0;
        for (int c = 0; c < 2; ++c) {
            double sum = 0;
            for (std::size_t n = start; n < start + block; ++n)
                sum += weighted[c][n];
            power += sum / double(block);
        }
        blockPowers.push_back(power);
    }
    const auto loudness = [](double power) { return -0.691 + 10.0 * std::log10(power); };
    const auto gatedMean = [&](double threshold) {
        double sum = 0;
        std::size_t count = 0;
        for (double p : blockPowers)
            if (p > 0 && loudness(p) > threshold) {
                sum += p;
                ++count;
            }
        return count ? sum / double(count) : 0.0;
    };
    const double absolute = gatedMean(-70.0);
    if (absolute <= 0)
        return -std::numeric_limits<double>::infinity();
    const double relative = gatedMean(loudness(absolute) - 10.0);
    return loudness(relative);
}

} // namespace soundgen
