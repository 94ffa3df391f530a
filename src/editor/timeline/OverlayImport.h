#pragma once
// Brings a picked picture or movie into the package for a new overlay: the file is copied (never
// moved) into the package's media folder, then the copy is checked to be a picture or movie this
// program can show, and a movie's length is read from it. A copy that fails or a file that is not
// media leaves nothing behind. Blocking file work: the async form runs it on the thread pool.

#include <QCoroTask>
#include <QStringList>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace pal::timeline {

struct ImportedOverlayMedia {
    std::string mediaPath;                   // "media/<name of the copy>"
    std::optional<double> movieSeconds;      // a movie's length when it could be read

    bool operator==(const ImportedOverlayMedia&) const = default;
};

struct OverlayImportError {
    enum class Kind { copyFailed, notMedia };
    Kind kind = Kind::copyFailed;
    std::string detail; // the file system's or the reader's own words

    // The sentence shown to the user.
    std::string message() const;
};

using OverlayImportResult = std::expected<ImportedOverlayMedia, OverlayImportError>;

OverlayImportResult importOverlayMedia(const std::filesystem::path& source, const std::filesystem::path& package);
QCoro::Task<OverlayImportResult> importOverlayMediaAsync(std::filesystem::path source, std::filesystem::path package);

// The file dialog's filter: pictures the image plug-ins here can read, and movies.
QString overlayFileFilter();

} // namespace pal::timeline
