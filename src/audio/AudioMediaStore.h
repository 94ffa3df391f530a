#pragma once
// Brings an outside sound file (or a movie's sound, or a track of the music library) into a project
// package: the file must hold a readable audio track of usable length, and is then copied, never
// moved, into "<package>/media/audio" under a name that nothing there has yet.

#include <QCoroTask>

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace pal {

namespace AudioMediaStore {

inline constexpr std::string_view audioFolderName = "media/audio";

struct ImportedAudio {
    std::string mediaPath; // "media/audio/<name of the copy>", relative to the package
    double duration = 0;   // seconds, finite and above zero
    std::string name;      // the source's file name without its extension

    bool operator==(const ImportedAudio&) const = default;
};

struct StoreError {
    enum class Kind { copyFailed, noAudioTrack, unreadableDuration };
    Kind kind = Kind::copyFailed;
    std::string underlying; // for copyFailed: the file system's own words
    std::string description() const;
};

// Checks the file, then copies it. A rejected file leaves the package untouched (not even the folder
// is made). Reads and copies the file, so it blocks: keep it off the main thread.
std::expected<ImportedAudio, StoreError> importAudio(const std::filesystem::path& source,
                                                     const std::filesystem::path& package);

// The same on the thread pool, for a coroutine on the main thread.
QCoro::Task<std::expected<ImportedAudio, StoreError>> importAudioAsync(std::filesystem::path source,
                                                                       std::filesystem::path package);

// Where a file of that name would go in `folder` (the name, then "<base>-2.<extension>"…); creates
// nothing.
std::filesystem::path uniqueDestination(const std::filesystem::path& folder, std::string_view fileName);

} // namespace AudioMediaStore

} // namespace pal
