#pragma once
// Mutations of fuzz inputs: byte-level changes that break any format, and, for JSON readers,
// changes of values, types, keys and nesting that keep the text parseable so the reader's own
// checks are reached.

#include <random>
#include <string>
#include <vector>

namespace pal::fuzz {

using Random = std::mt19937_64;

// One to a few byte edits: flips, inserts, deletes, repeats, interesting numbers, a splice from
// another input of the corpus.
void mutateBytes(std::string& input, Random& random, const std::vector<std::string>& corpus, std::size_t maxLength);

// A structural change of a JSON document; leaves the input unchanged when it is not JSON.
bool mutateJson(std::string& input, Random& random);

} // namespace pal::fuzz
