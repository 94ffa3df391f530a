#pragma once
// Writes finished sound to a compressed file in one go: AAC-LC in an M4A file with its index up
// front and its exact duration, the encoder's priming hidden behind an edit list so decoding starts
// with the first sample given. Readers that stop at the stated duration (AudioSampleReader does) get
// exactly the samples written; plain decoders hand out the padding of the last encoder frame (1024
// samples a frame) after them, so sound that must loop without a gap anywhere is made a whole number
// of frames long. For sound that exists whole (a mixdown, generated music); recordings stream through
// MediaTrackWriterBackend instead.

#include "platform/media/AudioSampleReader.h"

#include <expected>
#include <filesystem>
#include <string>

namespace pal {

struct AudioFileWriteError {
    std::string detail;
    std::string description() const { return "The sound file couldn't be written: " + detail + "."; }
};

// Creates the file (never replacing one) and encodes the interleaved samples at the bit rate, in
// bits per second. A failure removes what was written.
std::expected<void, AudioFileWriteError> writeM4aAudioFile(const std::filesystem::path& path, const AudioSamples& sound,
                                                           int bitRate);

} // namespace pal
