#pragma once
// Writes an animated GIF that loops for ever, frame by frame as they are made. Frame i starts at
// i / fps, the delays rounded to hundredths so that their running total stays exact (15 fps gives
// 7, 6, 7, 7, 6 …).
//
// Colours: frames share a palette of 255 colours for as long as it serves them, and the colours of
// large flat areas are in it exactly. When a frame's new pixels are served clearly worse than the
// frame the palette was made from, a new scene (most of the picture changed) starts a new shared
// palette, and a few new colours in a still scene get a small palette for that frame alone. Each
// frame stores only the rectangle around the pixels that show something new, and inside it the
// others are transparent: a pixel whose source is unchanged, or whose colour is already shown, or
// as close as the palette gets, costs nothing and can't shimmer. Colours the palette holds closely
// (flat areas) are drawn as they are; the others are error-diffused.
//
// Threads: one writer is used by one thread at a time.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>

namespace pal {

struct GifWriterOptions {
    // A pixel counts as unchanged while no channel has moved further than this from the colour last
    // drawn for it. 0 with bench/export: a changed pixel whose colour is what is shown costs nothing
    // anyway, and with 1 the ±1 errors left in still areas cost more quality than the bytes saved.
    int changeTolerance = 0;
    // libimagequant's speed, 1 (slowest, best) to 10.
    int quantiserSpeed = 6;
    // How strongly pixels whose colours the palette holds only coarsely are dithered, 0 (not at all) to 1.
    float ditheringLevel = 1.0f;
};

// What a finished GIF holds, for the benchmark.
struct GifWriterStats {
    std::int64_t frames = 0;
    std::int64_t palettes = 0;
    std::int64_t unchangedFrames = 0; // stored as a single transparent pixel
    std::int64_t storedPixels = 0;    // in the rectangles written
    std::int64_t bytes = 0;
};

class GifFileWriter {
public:
    // Creates the file (never replacing one; an empty file is taken over). The text says why it couldn't.
    static std::expected<GifFileWriter, std::string> create(const std::filesystem::path& path, int width, int height,
                                                            int framesPerSecond, GifWriterOptions options = {});

    GifFileWriter(GifFileWriter&&) noexcept;
    GifFileWriter& operator=(GifFileWriter&&) noexcept;
    // A writer dropped before finish() removes its file.
    ~GifFileWriter();

    // Adds the next frame: 8-bit BGRA (alpha ignored), rows bytesPerRow apart, the writer's size.
    std::expected<void, std::string> append(const std::uint8_t* bgra, int bytesPerRow);
    // Writes the trailer and closes the file.
    std::expected<void, std::string> finish();

    const GifWriterStats& stats() const;

private:
    struct Impl;
    explicit GifFileWriter(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace pal
