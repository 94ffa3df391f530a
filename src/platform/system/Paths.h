#pragma once
// Small path helpers shared by the stores that keep file locations.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace pal {

// Absolute, with "." and ".." components resolved textually and no trailing separator, so that
// two spellings of one location compare equal. Symbolic links are left as they are.
std::filesystem::path standardizedPath(const std::filesystem::path& path);

// The file name's extension without its dot, in ASCII lower case ("Clip.MP4" gives "mp4"); empty
// when the name has none, as for ".hidden".
std::string lowercaseExtension(const std::filesystem::path& path);

// True when the calling process may write into the item at path (access(2) with W_OK).
bool isWritablePath(const std::filesystem::path& path);

// Bytes that an unprivileged process may still write on the volume holding path (statvfs(3):
// available blocks times the fragment size); none when the volume can't be asked.
std::optional<std::int64_t> availableDiskSpace(const std::filesystem::path& path);

// Whether the volume holding path is one that files are stored on and may fill: false for a volume
// mounted read-only and for one with no storage of its own (/proc, /sys), whose free space of 0 says
// nothing about a full disk; true when the volume can't be asked.
bool isFillableVolume(const std::filesystem::path& path);

// A folder only this user can enter: a real directory (not a link), owned by the user, closed to
// everyone else.
bool isPrivateFolder(const std::filesystem::path& folder);

// The session's private runtime folder: $XDG_RUNTIME_DIR when it is private, else a folder of our own
// in the system's temporary folder ("pallastrome-<uid>", made 0700), which another user must not have
// made first. Empty when neither can be had.
std::filesystem::path privateRuntimeFolder();

// A folder named `name` inside `parent`, made for this user alone (0700) when missing; empty when it
// can't be made or what is there is not this user's private folder.
std::filesystem::path privateSubfolder(const std::filesystem::path& parent, const std::string& name);

} // namespace pal
