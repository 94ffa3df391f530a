#pragma once
// Writes finished sound to a compressed file in one go: AAC-LC in an M4A file with its index up
// front, the encoder's priming hidden behind an edit list so the file decodes to exactly the
// samples given. For sound that exists whole (a mixdown, generated music); recordings stream through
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
