#pragma once
// The used part of the recording, in seconds of source time.

#include "project/Json.h"

namespace pal {

struct TrimRange {
    double start = 0;
    double end = 0;

    bool operator==(const TrimRange&) const = default;
};

void readJson(const Json& j, TrimRange& out);
Json writeJson(const TrimRange& range);

} // namespace pal
