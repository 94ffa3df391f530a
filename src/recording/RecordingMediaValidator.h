#pragma once
// Whether a recorded or imported media file of a package can be used.

#include "platform/media/MediaOpenOptions.h"

#include <QCoroTask>

#include <filesystem>

namespace pal {

class RecordingMediaValidator {
public:
    // True when the file has a track of the type and a finite duration above zero. Never fails: a
    // missing file, a missing track or a bad duration is simply false; a file that can't be loaded
    // is false and logged. Reads the file's header, so it blocks: keep it off the main thread.
    static bool isUsableOptionalMedia(const std::filesystem::path& path, MediaType type);

    // The same check on the thread pool, for a coroutine on the main thread.
    static QCoro::Task<bool> isUsableOptionalMediaAsync(std::filesystem::path path, MediaType type);
};

} // namespace pal
