#pragma once
// The folder where exports meant for the clipboard are written first (the clipboard then gets the
// file): "<user cache>/<app id>/QuickExports", new names in it, its contents newest first, and the
// removal of entries older than seven days. Hidden entries are ours to ignore: neither listed nor
// removed. Runs on the calling thread.

#include "export/ExportSettings.h"

#include <chrono>
#include <expected>
#include <filesystem>
#include <system_error>
#include <vector>

namespace pal {

inline constexpr std::chrono::seconds quickExportRetention{604'800};

// Creates the folder when it is missing; the file system's error otherwise.
std::expected<std::filesystem::path, std::error_code> quickExportsDirectory();

// A new name in the folder (the file is not created): the package's name without its last
// extension, "-", 8 upper-case hexadecimal digits, and the format's extension.
std::expected<std::filesystem::path, std::error_code> quickExportFileURL(const std::filesystem::path& packageURL,
                                                                         ExportFormat format);

// The folder's entries, newest modification first, undated ones last; empty when it can't be read.
std::vector<std::filesystem::path> quickExportFiles();

// Removes the entries modified before now − 7 days (folders with their contents); an entry at the
// cutoff or later, or without a date, stays. Failures are skipped.
void pruneQuickExports(std::filesystem::file_time_type now);

} // namespace pal
