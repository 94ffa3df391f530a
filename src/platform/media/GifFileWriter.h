#pragma once
// Writes an animated GIF that loops for ever, frame by frame as they are made: each frame gets a
// palette of its own with ordered (Bayer) dithering, and frame i starts at i / fps, the delays
// rounded to hundredths so that their running total stays exact (15 fps gives 7, 6, 7, 7, 6 …).
//
// Threads: one writer is used by one thread at a time.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>

namespace pal {

class GifFileWriter {
public:
    // Creates the file (never replacing one; an empty file is taken over). The text says why it couldn't.
    static std::expected<GifFileWriter, std::string> create(const std::filesystem::path& path, int width, int height,
                                                            int framesPerSecond);

    GifFileWriter(GifFileWriter&&) noexcept;
    GifFileWriter& operator=(GifFileWriter&&) noexcept;
    // A writer dropped before finish() removes its file.
    ~GifFileWriter();

    // Adds the next frame: 8-bit BGRA (alpha ignored), rows bytesPerRow apart, the writer's size.
    std::expected<void, std::string> append(const std::uint8_t* bgra, int bytesPerRow);
    // Writes the last frame's delay and the trailer and closes the file.
    std::expected<void, std::string> finish();

private:
    struct Impl;
    explicit GifFileWriter(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace pal
