#pragma once
// What a project was made from: the recorded files in the package and the screen recording's format.

#include "project/Json.h"

#include <cstdint>
#include <optional>
#include <string>

namespace pal {

// Package-relative names of the recorded files; an absent name means the project has no such file.
struct ProjectMedia {
    std::optional<std::string> screen; // absent: "screen.mov" (screenFile())
    std::optional<std::string> camera;
    std::optional<std::string> systemAudio;
    std::optional<std::string> microphone;
    std::optional<std::string> cursorEvents;
    std::optional<std::string> keyboardEvents;
    std::optional<std::string> thumbnail;
    // Absent is not false: the project then decides from the capture source.
    std::optional<bool> embeddedScreenAudioEnabled;

    // The screen recording's name, the one every project had before the name was written down.
    std::string screenFile() const { return screen.value_or("screen.mov"); }

    bool operator==(const ProjectMedia&) const = default;
};

struct SourceMetadata {
    std::int64_t width = 0; // pixels of the screen video
    std::int64_t height = 0;
    std::int64_t fps = 0;

    bool operator==(const SourceMetadata&) const = default;
};

void readJson(const Json& j, ProjectMedia& out);
Json writeJson(const ProjectMedia& media);
void readJson(const Json& j, SourceMetadata& out);
Json writeJson(const SourceMetadata& source);

} // namespace pal
