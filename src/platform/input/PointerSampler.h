#pragma once
// Where the pointer is, whether its left button is down, and which cursor the desktop shows, read
// on demand. One sampler belongs to one thread.

#include <expected>
#include <memory>
#include <optional>
#include <string>

namespace pal {

struct PointerSample {
    double x = 0; // global display space, points
    double y = 0;
    bool leftButtonDown = false;
    std::optional<std::string> cursorName; // the desktop's name of the current cursor ("hand2", "xterm"…)
};

class PointerSampler {
public:
    virtual ~PointerSampler() = default;
    // None when the pointer cannot be read right now.
    virtual std::optional<PointerSample> sample() = 0;
};

// The X11 sampler: its own connection, one round trip per sample; the cursor's name follows the
// server's cursor-change notifications. Coordinates are root pixels divided by the pixel ratio.
std::expected<std::unique_ptr<PointerSampler>, std::string> openX11PointerSampler(double devicePixelRatio = 1.0,
                                                                                    const char* display = nullptr);

} // namespace pal
