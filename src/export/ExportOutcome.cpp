#include "export/ExportOutcome.h"

namespace pal {

std::string ExportPipelineError::description() const
{
    std::string name;
    switch (kind) {
    case Kind::writerFailed: name = "writerFailed"; break;
    case Kind::emptyTrimRange: name = "emptyTrimRange"; break;
    case Kind::cannotConfigureWriter: name = "cannotConfigureWriter"; break;
    case Kind::cannotCreateGIF: name = "cannotCreateGIF"; break;
    case Kind::renderFailed: name = "renderFailed"; break;
    case Kind::fileSystem: name = "fileSystem"; break;
    case Kind::cancelled: name = "cancelled"; break;
    }
    std::string text = detail.empty() ? name : name + "(\"" + detail + "\")";
    if (storage)
        text += " in " + storage->folder.string() + ": " + storage->detail;
    if (unreadableFile)
        text += " reading " + *unreadableFile;
    return text;
}

} // namespace pal
