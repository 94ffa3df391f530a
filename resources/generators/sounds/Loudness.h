#pragma once
// Integrated loudness of stereo sound after ITU-R BS.1770 (K-weighting, 400 ms blocks overlapping by
// 75 %, absolute gate at -70 LUFS and relative gate 10 LU below), used to bring the music pieces to
// one level. The filter coefficients are the standard's own for 48 kHz.

#include <vector>

namespace soundgen {

constexpr int loudnessSampleRate = 48000;

// LUFS of the stereo pair at 48 kHz; -inf for silence.
double integratedLoudness(const std::vector<float>& left, const std::vector<float>& right);

} // namespace soundgen
