#include "Mutators.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstring>
#include <limits>

namespace pal::fuzz {

namespace {

using Json = nlohmann::json;

std::size_t pick(Random& random, std::size_t count)
{
    return count == 0 ? 0 : std::size_t(random() % count);
}

const std::array<std::string, 26> interestingText = {
    "0", "-1", "1e308", "-1e308", "1e-320", "9223372036854775807", "9223372036854775808", "-9223372036854775809",
    "18446744073709551616", "2.5", "NaN", "Infinity", "null", "true", "\"\"", "[]", "{}", "\"..\"",
    "\"../../etc/passwd\"", "\"/etc/passwd\"", "\"\\u0000\"", "\"\\ud800\"", "\"\xff\xfe\"", "\"9999-12-31T23:59:59Z\"",
    "\"0000-01-01T00:00:00Z\"", "\"00000000-0000-0000-0000-000000000000\""};

Json randomScalar(Random& random)
{
    switch (random() % 12) {
    case 0: return nullptr;
    case 1: return bool(random() % 2);
    case 2: return std::int64_t(random());
    case 3: return -std::int64_t(random() % 1000);
    case 4: return std::numeric_limits<double>::max();
    case 5: return -0.0;
    case 6: return double(random() % 100000) / 7.0;
    case 7: return std::string(std::size_t(random() % 3000), char('a' + random() % 26));
    case 8: return std::string("\xc3\x28 not utf8");
    case 9: return std::string("../") + std::string(std::size_t(random() % 5), 'x');
    case 10: return Json::array();
    default: return Json::object();
    }
}

// Every value node of a document, in document order, as JSON pointers.
void collectPointers(const Json& node, const Json::json_pointer& at, std::vector<Json::json_pointer>& out, int depth = 0)
{
    out.push_back(at);
    if (depth > 64)
        return;
    if (node.is_object())
        for (const auto& [key, value] : node.items())
            collectPointers(value, at / key, out, depth + 1);
    else if (node.is_array())
        for (std::size_t i = 0; i < node.size(); ++i)
            collectPointers(node[i], at / i, out, depth + 1);
}

} // namespace

void mutateBytes(std::string& input, Random& random, const std::vector<std::string>& corpus, std::size_t maxLength)
{
    const int edits = 1 + int(random() % 4);
    for (int e = 0; e < edits; ++e) {
        const std::size_t at = pick(random, input.size() + 1);
        switch (random() % 9) {
        case 0:
            if (!input.empty())
                input[pick(random, input.size())] ^= char(1u << (random() % 8));
            break;
        case 1:
            if (!input.empty())
                input[pick(random, input.size())] = char(random());
            break;
        case 2: input.insert(at, std::size_t(1 + random() % 8), char(random())); break;
        case 3:
            if (!input.empty())
                input.erase(pick(random, input.size()), std::size_t(1 + random() % 16));
            break;
        case 4: // repeat a chunk
            if (!input.empty()) {
                const std::size_t from = pick(random, input.size());
                const std::size_t length = std::min<std::size_t>(input.size() - from, 1 + random() % 64);
                const std::string chunk = input.substr(from, length);
                input.insert(at, chunk);
            }
            break;
        case 5: input.insert(at, interestingText[pick(random, interestingText.size())]); break;
        case 6: { // a little-endian number that often means a size or a count
            const std::uint32_t values[] = {0, 1, 0x7fffffff, 0x80000000, 0xffffffff, 0xfffe, 0x10000};
            const std::uint32_t v = values[pick(random, std::size(values))];
            if (input.size() >= 4) {
                const std::size_t where = pick(random, input.size() - 3);
                std::memcpy(input.data() + where, &v, 4);
            }
            break;
        }
        case 7: // splice with another input
            if (!corpus.empty()) {
                const auto& other = corpus[pick(random, corpus.size())];
                const std::size_t cut = pick(random, other.size() + 1);
                input = input.substr(0, at) + other.substr(cut);
            }
            break;
        default: input.resize(pick(random, input.size() + 1)); break;
        }
    }
    if (input.size() > maxLength)
        input.resize(maxLength);
}

bool mutateJson(std::string& input, Random& random)
{
    Json document = Json::parse(input, nullptr, false);
    if (document.is_discarded())
        return false;
    std::vector<Json::json_pointer> pointers;
    collectPointers(document, Json::json_pointer(), pointers);
    const int edits = 1 + int(random() % 3);
    for (int e = 0; e < edits; ++e) {
        const auto& target = pointers[pick(random, pointers.size())];
        Json& node = document[target];
        switch (random() % 8) {
        case 0: node = randomScalar(random); break;
        case 1: // drop a member or an element
            if (node.is_object() && !node.empty()) {
                auto it = node.begin();
                std::advance(it, pick(random, node.size()));
                node.erase(it);
            } else if (node.is_array() && !node.empty()) {
                node.erase(node.begin() + std::ptrdiff_t(pick(random, node.size())));
            }
            break;
        case 2: // rename a member
            if (node.is_object() && !node.empty()) {
                auto it = node.begin();
                std::advance(it, pick(random, node.size()));
                Json value = it.value();
                const std::string key = it.key();
                node.erase(it);
                node[key + (random() % 2 ? "_" : "") + (random() % 2 ? key : "")] = value;
            }
            break;
        case 3: // repeat elements
            if (node.is_array() && !node.empty()) {
                const Json element = node[pick(random, node.size())];
                for (int i = 0; i < int(1 + random() % 50); ++i)
                    node.push_back(element);
            }
            break;
        case 4: node = Json::array({node}); break; // one level deeper
        case 5: node = Json{{"_0", node}}; break;
        case 6:
            if (node.is_number())
                node = node.get<double>() * (random() % 2 ? -1e300 : 1e-300);
            else if (node.is_string())
                node = node.get<std::string>() + node.get<std::string>();
            break;
        default: // the same value as another node
            node = document[pointers[pick(random, pointers.size())]];
            break;
        }
        pointers.clear();
        collectPointers(document, Json::json_pointer(), pointers);
    }
    input = document.dump(-1, ' ', false, Json::error_handler_t::replace);
    return true;
}

} // namespace pal::fuzz
