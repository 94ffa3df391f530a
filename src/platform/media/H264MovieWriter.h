#pragma once
// Writes an H.264 movie of finished frames at a constant rate: frame i is shown at i / fps. Unlike the
// recording writer it is not fragmented and it lets the encoder reorder frames, which is what an
// exported file wants (smaller for the same quality, the index written once at the end).
//
// Threads: one writer is used by one thread at a time.

#include "platform/media/MediaTrackWriterBackend.h"
#include "platform/media/MediaTrackWriterSettings.h"

#include <expected>
#include <filesystem>
#include <memory>
#include <string>

namespace pal {

enum class MovieContainer { quickTime, mp4 };

struct H264MovieWriterOptions {
    MovieContainer container = MovieContainer::quickTime;
    std::string x264Preset = "veryfast";
    int threadCount = 0; // 0 lets the encoder choose
};

class H264MovieWriter {
public:
    // Creates the file (never replacing one) with the settings' size, rate, bit rate and key-frame
    // interval, High profile, tagged BT.709 limited range. The text says why it couldn't.
    static std::expected<H264MovieWriter, std::string> create(const std::filesystem::path& path,
                                                              const H264OutputSettings& settings,
                                                              const H264MovieWriterOptions& options = {});

    H264MovieWriter(H264MovieWriter&&) noexcept;
    H264MovieWriter& operator=(H264MovieWriter&&) noexcept;
    // A writer dropped before finish() removes its file.
    ~H264MovieWriter();

    // Encodes the next frame, a YUV picture of the writer's size. The encoder holds the payload, not a
    // copy of it, until it has read it.
    std::expected<void, std::string> append(std::shared_ptr<const MediaTrackWriterPayload> frame);
    // Drains the encoder and closes the file, complete.
    std::expected<void, std::string> finish();
    // Gives the movie up: its file is closed and removed before this returns. The encoder first
    // finishes the pictures its threads are on (one each: on two busy cores that takes longer than
    // all the rest of a cancel), so it is closed on a thread of its own and a cancel doesn't wait
    // for work it throws away. The writer takes no more frames.
    void discard();
    std::int64_t framesWritten() const;

    // Waits until every encoder that discard() left closing is closed.
    static void waitForDiscardedEncoders();

private:
    struct Impl;
    explicit H264MovieWriter(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace pal
