#pragma once
// The capture bench's Wayland mode: our recorder against GStreamer on one portal stream.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace pal {
class ScreenCaptureSession;
}

namespace pal::bench {

// Starts the session, records for `seconds` from its first frame, stops it and prints one line of
// its figures for the parent; the exit status of a child recorder.
int recordFor(ScreenCaptureSession& session, double seconds);

struct WaylandBenchOptions {
    double seconds = 20.0;
    int fps = 60;
    // Child mode: record the granted node through the inherited PipeWire connection into this file.
    std::uint32_t node = 0;
    std::string recordTo;
};

// What the Wayland mode shares with the X11 mode of the bench.
struct WaylandBenchTools {
    std::string self; // this program, to run as the child recorder
    std::function<std::int64_t(const std::filesystem::path&)> framesIn;
    std::function<std::int64_t(const std::filesystem::path&, int fps)> missedDeadlines;
    std::function<std::int64_t(const std::string& text, const std::string& key)> valueAfter;
};

// The parent: the animation, the portal's grant, both recorders in turn, the figures.
int compareOnWayland(const WaylandBenchOptions& options, int argc, char** argv, const WaylandBenchTools& tools);
// The child: our recorder on the granted node.
int recordGrantedStream(const WaylandBenchOptions& options, int argc, char** argv);

} // namespace pal::bench
