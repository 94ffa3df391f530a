#pragma once
// Stretches of a recording in which the user was typing text, offered for speeding up.

#include "project/Json.h"
#include "project/KeyboardEvent.h"
#include "project/Uuid.h"

#include <string_view>
#include <vector>

namespace pal {

struct TypingSuggestion {
    Uuid id; // derived from start and end, so detecting the same stretch again gives the same id
    double start = 0; // seconds of source time
    double end = 0;
    bool isDismissed = false;

    // Runs of at least four typing presses with gaps of at most 0.9 s, widened by 0.25 s at each
    // end, in time order. Presses with a non-finite time are left out.
    static std::vector<TypingSuggestion> detect(const std::vector<KeyboardEvent>& presses);

    bool operator==(const TypingSuggestion&) const = default;
};

// A version 4 style identifier derived from the text by two 64-bit FNV-1a hashes; same text, same id.
Uuid stableUUID(std::string_view text);

void readJson(const Json& j, TypingSuggestion& out);
Json writeJson(const TypingSuggestion& suggestion);

} // namespace pal
