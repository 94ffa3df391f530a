#pragma once
// Joins a video-only movie and, optionally, a sound file into one MP4 without re-encoding: the
// packets are copied, the index goes to the front of the file, and sound that runs past the video's
// end is cut there (to the whole encoded frame that crosses it, at most 1024 samples).

#include <expected>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>

namespace pal {

struct MovieJoinError {
    enum class Kind {
        noVideoTrack, // the movie holds no video the joiner can copy
        failed,       // reading or writing failed; `detail` says why
        cancelled,
    };
    Kind kind = Kind::failed;
    std::string detail;
    std::string description() const;
};

struct MovieJoinOutcome {
    // False when the sound file was given but held no usable sound track (the MP4 is then silent).
    bool audioJoined = false;
};

// Writes a new file at `output` (never replacing one). A failure or a stop removes what was written.
std::expected<MovieJoinOutcome, MovieJoinError> joinMovieAndSound(const std::filesystem::path& video,
                                                                  const std::optional<std::filesystem::path>& sound,
                                                                  const std::filesystem::path& output,
                                                                  std::stop_token stopToken = {});

} // namespace pal
