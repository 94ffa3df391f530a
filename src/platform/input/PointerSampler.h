#pragma once
// Where the pointer is, whether its left button is down, and which cursor the desktop shows, read
// on demand; and, where the desktop tells them, every press of the left button, however short.
// One sampler belongs to one thread.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pal {

struct PointerSample {
    double x = 0; // global display space, points
    double y = 0;
    bool leftButtonDown = false;
    std::optional<std::string> cursorName; // the desktop's name of the current cursor ("hand2", "xterm"…)
};

// A press of the left button: when it happened (CLOCK_MONOTONIC) and where the pointer was.
struct PointerButtonPress {
    std::int64_t timeNs = 0;
    PointerSample at;
};

// A place the desktop showed the pointer at, and when (CLOCK_MONOTONIC).
struct PointerMove {
    std::int64_t timeNs = 0;
    PointerSample at;
};

class PointerSampler {
public:
    virtual ~PointerSampler() = default;
    // None when the pointer cannot be read right now. Waits for the display server's answer.
    virtual std::optional<PointerSample> sample() = 0;

    // Sampling that never waits on the display server (which may be busy or starved of processor
    // time): ask() sends the question and returns at once; answers() hands back, in the order asked,
    // the answers come in so far, or all of them with `wait`. An answer that couldn't be read is none.
    // By default the question is answered on the spot.
    virtual void ask() { m_answered.push_back(sample()); }
    virtual std::vector<std::optional<PointerSample>> answers(bool /*wait*/) { return std::exchange(m_answered, {}); }

    // Whether takeButtonPresses() reports every press; otherwise a press shows only as the button's
    // state in a sample, and one shorter than the time between samples is missed.
    virtual bool reportsButtonPresses() const { return false; }
    // The presses seen since the last call, oldest first.
    virtual std::vector<PointerButtonPress> takeButtonPresses() { return {}; }

    // Whether takeMoves() reports every place the desktop showed the pointer at, each at its own
    // time; samples then only tell where it rests.
    virtual bool reportsMoves() const { return false; }
    // The places reported since the last call, in the order they came.
    virtual std::vector<PointerMove> takeMoves() { return {}; }

private:
    std::vector<std::optional<PointerSample>> m_answered;
};

// The window a window recording shows. Its pictures follow the window wherever it is moved, fitted
// whole and centred into the size it had as the recording began; the pointer is told as if those
// pictures filled the rectangle given here (points), on which the recording's pointer is placed.
struct FollowedWindow {
    std::uint32_t id = 0;
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// The X11 sampler: its own connection; positions with a query to the server, the cursor's name from
// the server's cursor-change notifications, presses from the input extension's raw button events.
// Coordinates are root pixels divided by the pixel ratio, or, following a window, its own pixels
// placed on the window's rectangle as its pictures are.
std::expected<std::unique_ptr<PointerSampler>, std::string> openX11PointerSampler(
    double devicePixelRatio = 1.0, const char* display = nullptr, std::optional<FollowedWindow> window = std::nullopt);

} // namespace pal
