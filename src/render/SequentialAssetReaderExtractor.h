#pragma once
// The frames of one movie for requested times that mostly increase, as an export asks for them:
// the file is decoded forward once, and each request gets the last frame presented at or before its
// time (the first frame when the time lies before it; the caller compares the frame's time with
// its own). A request earlier than the one before it starts reading again from the start of the
// file. Nothing is decoded before the first request, and no more than two decoded frames are held.
// Only the frames handed out are converted to pictures: an export at a quarter of the movie's rate
// converts a quarter of its frames.
//
// Rotated or flipped tracks are refused: frames are handed out as stored. Not for concurrent use;
// one owner calls it from one thread at a time.

#include "platform/media/MediaError.h"
#include "platform/media/MediaTime.h"
#include "platform/media/VideoFrameReader.h"

#include <QImage>

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

namespace pal {

class SequentialAssetReaderExtractor {
public:
    enum class ReaderError {
        noVideoTrack,
        unsupportedPreferredTransform,
        missingPixelBuffer, // the decoder gave a frame without a picture
        noVideoSample,      // the file has no frame that decodes
    };

    // One of ours, or the media layer's own reason.
    struct Error {
        std::variant<ReaderError, MediaError> cause;

        std::string description() const;
        bool operator==(const Error&) const = default;
    };

    struct BufferedFrame {
        QImage image; // premultiplied BGRA at the size asked for
        MediaTime presentationTime;
        bool opaque = false; // the movie's pictures have no alpha
    };

    // Reads the file's header only. The options' size and decoder threads apply to every frame.
    static std::expected<SequentialAssetReaderExtractor, Error> open(const std::filesystem::path& path,
                                                                     const VideoReadOptions& options = {});

    SequentialAssetReaderExtractor(SequentialAssetReaderExtractor&&) noexcept;
    SequentialAssetReaderExtractor& operator=(SequentialAssetReaderExtractor&&) noexcept;
    ~SequentialAssetReaderExtractor();

    // A `drawnSize` asks for this picture at that size (see VideoFrameReader::advanceTo).
    std::expected<BufferedFrame, Error> frameAt(MediaTime time, QSize drawnSize = {});

    // Running statistics: restarts caused by going back, the time from each such restart until its
    // request was answered, frames decoded and frames converted to pictures since opening.
    int restartCount() const { return m_restartCount; }
    double restartMilliseconds() const { return m_restartMilliseconds; }
    std::int64_t decodedSampleCount() const;
    std::int64_t convertedSampleCount() const;

private:
    using Clock = std::chrono::steady_clock;

    SequentialAssetReaderExtractor(std::filesystem::path path, VideoReadOptions options);
    std::expected<void, Error> restart(bool backward);

    std::filesystem::path m_path;
    VideoReadOptions m_options;
    std::optional<VideoFrameReader> m_reader;
    std::optional<MediaTime> m_lastRequestedTime;
    int m_restartCount = 0;
    double m_restartMilliseconds = 0;
    // Of the readers a restart closed.
    std::int64_t m_closedDecodedCount = 0;
    std::int64_t m_closedConvertedCount = 0;
    bool m_hasStarted = false;
    std::optional<Clock::time_point> m_pendingRestartStart;
};

} // namespace pal
