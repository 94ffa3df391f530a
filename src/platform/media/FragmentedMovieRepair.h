#pragma once
// The recorder writes its movies and sound files in fragments (a header, then one index and one data
// box per couple of seconds) so that a file cut short still reads. A file cut in the middle of a
// fragment, though (a full disk, a crash while writing), ends in a torn box that stops readers. This
// cuts such a file back to its last complete fragment, keeping every byte before it.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

namespace pal {

struct FragmentedMovieRepair {
    std::uintmax_t keptBytes = 0;
    std::uintmax_t removedBytes = 0; // 0: the file was whole
    bool operator==(const FragmentedMovieRepair&) const = default;
};

// Looks at the file's top-level boxes and truncates a torn tail. Refuses (and changes nothing) when the
// path is not a regular file, when the file's header itself is torn, or when its boxes make no sense.
std::expected<FragmentedMovieRepair, std::string> cutToLastCompleteFragment(const std::filesystem::path& file);

} // namespace pal
