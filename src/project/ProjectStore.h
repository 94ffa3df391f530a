#pragma once
// Creates project packages and writes the files of the project model inside them.

#include <cstdint>
#include <expected>
#include <limits>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pal {

struct RecordingProject;
struct RecordingRecoveryManifest;

class ProjectStore {
public:
    static constexpr std::string_view recoveryFileName = "recovery.json";
    // The largest project.json or recovery.json read: a project of 5,000 pieces takes about 3 MiB.
    static constexpr std::uint64_t documentByteLimit = std::uint64_t(64) << 20;

    struct StoreError {
        enum class Kind { directoryCreationFailed, encodingFailed, decodingFailed, writeFailed, readFailed };
        Kind kind;
        std::string underlying; // the platform's or the coder's own words
        std::string description() const;
    };

    // Creates "<name>.pallastrome" in `folder` (made if missing) with an empty "media" folder.
    // A taken name moves on to "<name> 2", "<name> 3", ...; the package folder is created
    // exclusively, so two recordings never share one.
    static std::expected<std::filesystem::path, StoreError> createPackage(std::string_view name,
                                                                          const std::filesystem::path& folder);

    // Reads project.json: only a regular file within the size limit, of the current schema, with no
    // more than `pieceLimit` pieces on any track (decodingFailed beyond).
    static std::expected<RecordingProject, StoreError> load(
        const std::filesystem::path& package, std::size_t pieceLimit = std::numeric_limits<std::size_t>::max());

    // Writes project.json atomically; on failure the earlier file stays as it was.
    static std::expected<void, StoreError> save(const RecordingProject& project, const std::filesystem::path& package);

    // Writes recovery.json atomically.
    static std::expected<void, StoreError> writeRecoveryManifest(const RecordingRecoveryManifest& manifest,
                                                                 const std::filesystem::path& package);

    // recovery.json when it can be read and decoded; anything else counts as no manifest.
    static std::optional<RecordingRecoveryManifest> readRecoveryManifest(const std::filesystem::path& package);

    // Removes recovery.json when present; a failure is logged, never reported.
    static void removeRecoveryManifest(const std::filesystem::path& package);
};

} // namespace pal
