#pragma once
// Single finished frames of a project, made by the same renderer as an export: for the copied
// frame, the frame saved as a PNG file and the overlay inspector's current frame. Every call opens
// the project's media anew and reads the one picture it needs, so calls may run on any thread and
// at once; a run of frames is the export's work, which keeps one renderer for all of them.

#include "export/ExportResolutionPreset.h"
#include "platform/media/MediaError.h"
#include "project/RecordingProject.h"

#include <QByteArray>
#include <QImage>

#include <expected>
#include <filesystem>
#include <string>
#include <system_error>
#include <variant>

namespace pal::FrameImageRenderer {

enum class RenderError {
    imageConversionFailed, // the composed frame gave no picture, or the picture no PNG data
};

// What stopped a frame image: the screen recording's picture couldn't be had, the picture couldn't
// be converted, or the file couldn't be written.
using Error = std::variant<MediaError, RenderError, std::error_code>;

// A line for the log; the callers show texts of their own to the user.
std::string describe(const Error& error);

// The frame at timeline time t, as large as an export at that preset: without a screen picture in
// a gap of the Clip track, as the export draws that time.
std::expected<QImage, Error> renderImage(const RecordingProject& project, const std::filesystem::path& package,
                                         ExportResolutionPreset resolution, double timelineTime);

// That frame as a PNG file's bytes.
std::expected<QByteArray, Error> renderPNGData(const RecordingProject& project, const std::filesystem::path& package,
                                               ExportResolutionPreset resolution, double timelineTime);

// That frame written as a PNG file, atomically: a file already at the destination is replaced in
// one step, or left byte for byte as it was when anything fails.
std::expected<void, Error> writePNG(const RecordingProject& project, const std::filesystem::path& package,
                                    ExportResolutionPreset resolution, const std::filesystem::path& destination,
                                    double timelineTime);

} // namespace pal::FrameImageRenderer
