#pragma once
// The music that ships with the program: a manifest ("library.json") of tracks among the resources,
// in the folder "Music" or at the top of the resources.

#include "project/Json.h"

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pal {

struct AudioLibraryItem {
    std::string id; // stable; a library track of a project keeps it
    std::string style;
    std::string title;
    std::string fileName; // extension included, looked up as it stands
    std::string sourceURL;
    std::string sourceCommit;
    std::string license;
    std::string sha256; // of the file, lower-case hex

    bool operator==(const AudioLibraryItem&) const = default;

    static constexpr std::string_view musicFolderName = "Music";
    static constexpr std::string_view manifestFileName = "library.json";

    // The manifest of the program's resources, read on first use and kept for the process's life.
    static const std::vector<AudioLibraryItem>& all();
    // Reads the manifest found in the roots. Never fails: a missing, unreadable or malformed
    // manifest, or one entry without one of the eight texts, gives an empty library.
    static std::vector<AudioLibraryItem> loadManifest(std::span<const std::filesystem::path> roots);

    // The entry's file: "Music/<fileName>" in the roots, else "<fileName>" at their top; absent
    // when neither exists.
    std::optional<std::filesystem::path> fileURL() const;
    std::optional<std::filesystem::path> fileURL(std::span<const std::filesystem::path> roots) const;
};

void readJson(const Json& j, AudioLibraryItem& out);
Json writeJson(const AudioLibraryItem& item);

} // namespace pal
