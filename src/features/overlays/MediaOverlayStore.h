#pragma once
// Copies the pictures and movies that the user picks, drops or pastes into the package's "media"
// folder, so the project refers to them by a package-relative name and can move as a whole.
// Blocking file work: callers keep it off the main thread for large files.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace pal {

class MediaOverlayStore {
public:
    static constexpr std::string_view mediaFolderName = "media";

    struct StoreError {
        enum class Kind { copyFailed };
        Kind kind = Kind::copyFailed;
        std::string underlying; // the file system's own words
        std::string description() const;
    };

    // Copies (never moves) the file into "<package>/media" under a free name and returns the name to
    // store, "media/<name>". Nothing that is already there is replaced.
    static std::expected<std::string, StoreError> importMedia(const std::filesystem::path& source,
                                                              const std::filesystem::path& package);

    // Where a file of that name would go in `folder`: the name itself, or "<base>-2.<extension>",
    // "-3"… when a file or folder already has it. Creates nothing.
    static std::filesystem::path uniqueFileURL(std::string_view fileName, const std::filesystem::path& folder);
};

} // namespace pal
