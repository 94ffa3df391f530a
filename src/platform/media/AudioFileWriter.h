#pragma once
// Writes finished sound to a compressed file: AAC-LC in an M4A file (major brand "M4A ") with its
// index up front and its exact duration, the encoder's priming hidden behind an edit list so decoding
// starts with the first sample given. Readers that stop at the stated duration (AudioSampleReader
// does) get exactly the samples written; plain decoders hand out the padding of the last encoder
// frame (1024 samples a frame) after them, so sound that must loop without a gap anywhere is made a
// whole number of frames long. For sound that is made, not captured (a mixdown, generated music):
// recordings stream through MediaTrackWriterBackend instead.

#include "platform/media/AudioSampleReader.h"
#include "platform/media/MediaTrackWriterSettings.h"

#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace pal {

struct AudioFileWriteError {
    enum class Kind {
        cannotEncode, // the encoder is missing or refuses the settings; nothing was written
        writeFailed,  // the file couldn't be created or written
        stopped,      // the sound's source asked to stop
    };
    Kind kind = Kind::writeFailed;
    std::string detail;
    std::string description() const;
};

// Hands out the sound block by block: fills the start of `block` (interleaved, whole frames) and
// says how many frames it filled. Fewer than the block holds ends the sound after them; nothing
// stops the write.
using AudioBlockSource = std::function<std::optional<std::size_t>(std::span<float> block)>;

// Creates the file (never replacing one) and encodes what the source hands out, with the settings'
// sample rate, channel count and bit rate. A failure or a stop removes what was written.
std::expected<void, AudioFileWriteError> writeM4aAudioFile(const std::filesystem::path& path,
                                                           const AacOutputSettings& settings,
                                                           const AudioBlockSource& source);

// The same for sound held whole in memory, at the bit rate in bits per second.
std::expected<void, AudioFileWriteError> writeM4aAudioFile(const std::filesystem::path& path, const AudioSamples& sound,
                                                           int bitRate);

} // namespace pal
