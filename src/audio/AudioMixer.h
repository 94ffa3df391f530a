#pragma once
// Everything a project makes audible, mixed into one sound: its audio tracks placed through the
// audio plan with their volume automation and ducking, plus the click and key sounds. AudioMixdown
// renders the mix block by block at any rate; mix() encodes it into the M4A file that the MP4 export
// joins with its video.

#include "audio/AudioMixerRecords.h"
#include "platform/media/AudioFileWriter.h"
#include "project/RecordingProject.h"
#include "project/TimelineMapper.h"

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pal::AudioMixer {

// Mixes the project along the Clip track's mapper (the mapping that places the video frames) into a
// new M4A file at `output` (AAC, the export format, 192 kbit/s). The file's first sample is time 0
// of the timeline and it lasts the timeline's duration. A failure or a stop leaves no file there.
std::expected<MixReport, MixerError> mix(const RecordingProject& project, const std::filesystem::path& package,
                                    const TimelineMapper& mapper, const std::filesystem::path& output,
                                    const MixOptions& options = {});

// What a failed write of the mix means for the caller: a stop is `cancelled`, an encoder that can't be
// set up is "Could not create audio export session", anything else `exportFailed` with what went
// wrong ("audio export failed" when nothing says).
MixerError exportError(const AudioFileWriteError& error);

} // namespace pal::AudioMixer
