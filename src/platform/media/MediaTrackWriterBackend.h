#pragma once
// The encoder and muxer behind one recorded media file: H.264 (libx264) in a QuickTime movie, or AAC
// in an M4A file. Both files are written in fragments of about 2 seconds, each handed to the kernel as
// soon as it is complete, so a crash or a kill loses at most the fragment being written.
//
// Threads: every call comes from the owning writer's one thread. Encoding and muxing run on the
// backend's own thread behind a short queue; append() never waits for the encoder, and
// isReadyForMoreData() turns false while that queue is full.

#include "platform/media/MediaTrackWriterPayload.h"
#include "platform/media/MediaTrackWriterSettings.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace pal {

// A timed sample. Times are nanoseconds of the recording's host clock (CLOCK_MONOTONIC); an absent
// time is invalid. The payload is shared and never changed, so a retimed copy costs nothing.
struct MediaTrackWriterSample {
    std::optional<std::int64_t> presentationTimeNs;
    std::optional<std::int64_t> decodeTimeNs;
    bool isDataReady = true;
    std::shared_ptr<const MediaTrackWriterPayload> payload;
    // The earliest moment the content may be from, where it is known to be earlier than the
    // presentation time (a picture asked for then and handed over at that time): a pause touching the
    // stretch between leaves the sample out.
    std::optional<std::int64_t> earliestContentNs = std::nullopt;
};

enum class MediaTrackFileType { quickTimeMovie, m4a };
enum class MediaTrackMediaType { video, audio };

enum class MediaTrackWriterBackendStatus { writing, completed, failed, cancelled };

struct MediaTrackWriterBackendError {
    enum class Kind { cannotCreateFile, cannotAddInput, cannotStartWriting };
    Kind kind = Kind::cannotCreateFile;
    std::string detail;
    std::string description() const;
};

struct MediaTrackWriterEncoderOptions {
    std::string x264Preset{recordingX264Preset};
    int threadCount = 0; // 0 lets the encoder choose
};

class MediaTrackWriterBackend {
public:
    virtual ~MediaTrackWriterBackend() = default;

    virtual MediaTrackWriterBackendStatus status() const = 0;
    // Text of the failure that ended writing, empty while none happened.
    virtual std::string errorDescription() const = 0;
    // Whether that failure was the disk (or the user's quota) running out of room.
    virtual bool failedForLackOfSpace() const { return false; }
    // Starts the file's timeline: a sample at this time lands at 0 in the file.
    virtual void startSession(std::int64_t sourceTimeNs) = 0;
    virtual bool isReadyForMoreData() const = 0;
    // Queues the sample for encoding; false when it cannot be taken (wrong kind or shape, not writing).
    virtual bool append(const MediaTrackWriterSample& sample) = 0;
    // Ends the file's timeline at this time (the recording's stop): the last picture lasts until then,
    // and sound is cut or filled with silence to end there. Without it the last picture lasts one frame.
    virtual void endSession(std::int64_t sourceTimeNs) = 0;
    // Encodes what is queued, writes the last fragment and closes the file. Blocks until done.
    virtual void finish() = 0;
    // Stops at once and removes the partial file.
    virtual void cancel() = 0;
};

using MediaTrackWriterBackendResult = std::expected<std::unique_ptr<MediaTrackWriterBackend>, MediaTrackWriterBackendError>;

// Creates the file and starts writing. The settings must match the media type (H.264 for video,
// AAC for audio) and the file type (a movie for video, M4A for audio).
MediaTrackWriterBackendResult openMediaTrackWriterBackend(const std::filesystem::path& outputPath, MediaTrackFileType fileType,
                                                          MediaTrackMediaType mediaType, const MediaTrackOutputSettings& settings,
                                                          const MediaTrackWriterEncoderOptions& options = {});

} // namespace pal
