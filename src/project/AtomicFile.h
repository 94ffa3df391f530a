#pragma once
// Whole-file writes that a reader sees either entirely or not at all: the bytes go to a
// temporary file beside the target, are flushed to disk, and then replace the target.

#include <expected>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace pal {

// `mode` is the permission of a newly created file (0600 for files that may hold typed text).
// On failure the earlier file, if any, is left as it was and no temporary file remains.
std::expected<void, std::error_code> writeFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                                                         unsigned mode = 0644);

} // namespace pal
