#pragma once
// A recording that ended abruptly (a full disk, a crash) can leave its media files with a torn last
// fragment. Finalization and recovery cut each recorded file of a package back to its last complete
// fragment before they read it, so everything recorded up to there is kept.

#include <filesystem>

namespace pal {

// Never fails: a file that is missing, whole or beyond repair is left as it is (and logged).
void cutTornRecordedMedia(const std::filesystem::path& package);

} // namespace pal
