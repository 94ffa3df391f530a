#pragma once
// What Ctrl+V hands a place that takes files (a drop zone, the stage): the clipboard's local files,
// or else a picture on it, kept as a PNG in a staging folder of the user's private runtime folder so
// it can be taken like a dropped file. Pictures staged more than an hour ago are removed at the next staging.

#include <QString>

#include <filesystem>
#include <functional>
#include <vector>

class QEvent;
class QMimeData;

namespace pal {

struct PastedFiles {
    std::vector<std::filesystem::path> files;
    // Why a picture on the clipboard couldn't be staged; empty when it could or there was none.
    QString error;
};

// The files on the clipboard's data; a picture is staged only when `takesPictures`.
PastedFiles pastedFiles(const QMimeData* data, bool takesPictures);

// The notice of a paste that found nothing the place can take.
QString nothingToPasteNotice();

// Whether the event is the paste key meant for the place under the pointer: not while a text field
// has the focus, where the paste is the field's.
bool isPasteForPlaceUnderPointer(const QEvent* event);

} // namespace pal
