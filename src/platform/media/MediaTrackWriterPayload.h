#pragma once
// What a media file's writer takes in: captured pictures (BGRA or already YUV) and runs of sound.

#include <cstddef>
#include <cstdint>
#include <variant>
#include <vector>

namespace pal {

// One captured picture, 8-bit BGRA (premultiplied or opaque), rows bytesPerRow apart.
struct MediaTrackWriterVideoFrame {
    int width = 0;
    int height = 0;
    int bytesPerRow = 0;
    std::vector<std::uint8_t> bgra;
};

// A picture already in the movie's form: 8-bit YUV 4:2:0, BT.709 limited range, even width and height.
// `planes` holds the luma plane (rows lumaStride bytes apart), then the blue-difference and the
// red-difference planes (rows chromaStride apart, half the height each).
struct MediaTrackWriterYuvFrame {
    int width = 0;
    int height = 0;
    int lumaStride = 0;
    int chromaStride = 0;
    std::vector<std::uint8_t> planes;

    std::size_t lumaBytes() const { return std::size_t(lumaStride) * std::size_t(height); }
    std::size_t chromaBytes() const { return std::size_t(chromaStride) * std::size_t(height / 2); }
    bool isWellFormed() const
    {
        return width >= 2 && height >= 2 && width % 2 == 0 && height % 2 == 0 && lumaStride >= width
            && chromaStride >= width / 2 && planes.size() >= lumaBytes() + 2 * chromaBytes();
    }
};

// A run of captured sound, 32-bit float samples interleaved by channel.
struct MediaTrackWriterAudioChunk {
    int channelCount = 0;
    int sampleRate = 0;
    std::vector<float> interleaved;
    std::int64_t frameCount() const { return channelCount > 0 ? std::int64_t(interleaved.size()) / channelCount : 0; }
};

using MediaTrackWriterPayload = std::variant<MediaTrackWriterVideoFrame, MediaTrackWriterAudioChunk, MediaTrackWriterYuvFrame>;

} // namespace pal
