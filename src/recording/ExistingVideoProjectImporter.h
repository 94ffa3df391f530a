#pragma once
// A new project from a video the user already has: the file is checked, copied (never moved) into a
// new package as its screen recording, and given a project with the same defaults as a recording.
// The file is judged by what it holds, not by its name: any movie of the MP4/QuickTime family with a
// video track is accepted; anything else gets a clear error and leaves no package behind.

#include "recording/RecordingMediaValidator.h"

#include <QCoroTask>

#include <expected>
#include <filesystem>
#include <string>

namespace pal {

class ExistingVideoProjectImporter {
public:
    static constexpr std::string_view importedScreenFileName = "screen.mp4";
    static constexpr std::string_view fallbackPackageName = "Imported Video";
    static constexpr std::int64_t fallbackFrameRate = 30;

    struct ImportError {
        enum class Kind {
            unsupportedFileType,
            invalidVideo, // the movie holds no usable video: `validation` says why
            copyFailed,
            projectCreationFailed,
        };
        Kind kind = Kind::unsupportedFileType;
        RecordingMediaValidationError validation;
        std::string underlying; // the failing step's own words

        std::string description() const;
    };

    // Blocks while the file is read and copied; the package is made in `folder`.
    static std::expected<std::filesystem::path, ImportError> importVideoNow(const std::filesystem::path& file,
                                                                             const std::filesystem::path& folder);
    // The same on the thread pool; resumes the caller with the new package.
    static QCoro::Task<std::expected<std::filesystem::path, ImportError>> importVideo(std::filesystem::path file,
                                                                                       std::filesystem::path folder);

    // The package name for a chosen file: its name without the extension and without leading dots
    // (which would hide the package), or "Imported Video" when nothing is left.
    static std::string packageName(const std::filesystem::path& file);
};

} // namespace pal
