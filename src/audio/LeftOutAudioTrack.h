#pragma once
// A sound track of a project that an export had to leave out, wholly or from some point on, and why.

// <string> before Uuid.h: this reaches headers that moc reads, and moc fails on <compare> when
// <array> comes before it.
#include <string>

#include "project/Uuid.h"

namespace pal {

struct LeftOutAudioTrack {
    Uuid trackID;
    std::string name;   // the track's name, or its file's when it has none
    std::string reason; // a sentence for the user, e.g. "Its file is damaged."

    bool operator==(const LeftOutAudioTrack&) const = default;
};

} // namespace pal
