#pragma once
// Bringing a picture or movie that the user picked, dropped or pasted into a package, for an overlay
// to show: the file is copied into the package's media folder and the copy is checked to be a
// picture or movie this program can draw. Every way into the project (the Overlays tab, the
// timeline's add button, a drop or paste on the stage) comes through here, so they refuse the same
// files with the same words. Blocking file work, safe on any thread: keep large files off the main
// thread.

#include <QSize>
#include <QString>
#include <QStringList>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace pal {

// A file as the package holds it once copied and checked.
struct ImportedOverlayMedia {
    std::string mediaPath;              // "media/<name of the copy>"
    bool isMovie = false;
    std::optional<double> movieSeconds; // a movie's length when it could be read
    QSize pixelSize;                    // the picture's upright size, or the movie's frame size
};

struct OverlayMediaImportError {
    enum class Kind {
        notMedia,        // not a picture or movie that can be shown; nothing is left in the package
        copyFailed,      // the file could not be read or copied
        damagedPicture,  // a picture that doesn't decode whole
        pictureTooLarge, // a picture beyond what the drawing code takes
        damagedMovie,    // a movie whose first picture doesn't decode
        movieTooLarge,   // a movie whose pictures are beyond what the decoding code takes
    };
    Kind kind = Kind::notMedia;
    // The line for the user.
    QString message() const;
};

// The file name extensions (lower case) taken as overlay media: pictures, then movies.
const QStringList& overlayMediaSuffixes();

// Copies `file` into "<package>/media" under a free name and checks the copy: a movie must have a
// picture track whose first picture decodes, a picture must decode whole with the reader and the
// limits the compositor draws with. A file of another
// extension is refused before anything is copied; a copy that fails the check is removed. The log
// gets the reason of a failure.
std::expected<ImportedOverlayMedia, OverlayMediaImportError> importOverlayMedia(const std::filesystem::path& file,
                                                                                 const std::filesystem::path& package);

} // namespace pal
