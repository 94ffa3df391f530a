#pragma once
// The pieces of the music library: short, seamlessly looping background tracks composed here as
// scores and played by small synthesised instruments.

#include <functional>
#include <string>
#include <vector>

namespace soundgen {

constexpr int musicSampleRate = 48000;
// Integrated loudness every piece is brought to: a background level that speech sits above.
constexpr double musicLoudnessLufs = -18.0;

struct MusicPiece {
    std::string id;
    std::string style;
    std::string title;
    std::string fileName;
    std::vector<float> left;  // one loop; the sample after the last is the first
    std::vector<float> right;
};

// One maker per piece, in library order; each renders its piece independently of the others, so
// they may run at once.
std::vector<std::function<MusicPiece()>> musicPieceMakers();

} // namespace soundgen
