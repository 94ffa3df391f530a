#include "project/TypingSuggestion.h"

#include "project/Graphemes.h"
#include "project/JsonCoding.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>

namespace pal {
namespace {

constexpr double maximumGapSeconds = 0.9;
constexpr double marginSeconds = 0.25;
constexpr std::size_t minimumRunPresses = 4;

enum class PressRole { skipped, endsRun, counts };

PressRole roleOf(const KeyboardEvent& press)
{
    if (press.isRepeat)
        return PressRole::skipped;
    // Shortcuts are not typing; shift and option still type characters.
    if ((press.modifiers & (RecordedKeyModifiers::command | RecordedKeyModifiers::control)).rawValue != 0)
        return PressRole::endsRun;
    const std::string& label = press.keyLabel;
    for (const char* navigation : {"Esc", "←", "→", "↓", "↑"})
        if (label == navigation)
            return PressRole::endsRun;
    for (const char* editing : {"Delete", "Space", "Return", "Tab"})
        if (label == editing)
            return PressRole::counts;
    return isSingleGrapheme(label) ? PressRole::counts : PressRole::endsRun;
}

// Whole milliseconds toward zero, in decimal; nothing when the value has no integer form.
std::optional<std::string> truncatedMilliseconds(double seconds)
{
    const double millis = std::trunc(seconds * 1000) + 0.0; // + 0.0 turns -0 into 0
    if (!std::isfinite(millis))
        return std::nullopt;
    std::array<char, 400> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), millis, std::chars_format::fixed, 0);
    return std::string(buffer.data(), result.ptr);
}

} // namespace

std::vector<TypingSuggestion> TypingSuggestion::detect(const std::vector<KeyboardEvent>& presses)
{
    std::vector<const KeyboardEvent*> sorted;
    sorted.reserve(presses.size());
    for (const auto& press : presses)
        if (std::isfinite(press.timestamp))
            sorted.push_back(&press);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const KeyboardEvent* a, const KeyboardEvent* b) { return a->timestamp < b->timestamp; });

    std::vector<std::vector<double>> runs; // the press times of each run
    std::vector<double> current;
    auto closeRun = [&] {
        if (!current.empty())
            runs.push_back(std::move(current));
        current.clear();
    };
    for (const KeyboardEvent* press : sorted) {
        switch (roleOf(*press)) {
        case PressRole::skipped: break;
        case PressRole::endsRun: closeRun(); break;
        case PressRole::counts:
            if (!current.empty() && press->timestamp - current.back() > maximumGapSeconds)
                closeRun();
            current.push_back(press->timestamp);
            break;
        }
    }
    closeRun();

    std::vector<TypingSuggestion> suggestions;
    for (const auto& run : runs) {
        if (run.size() < minimumRunPresses)
            continue;
        TypingSuggestion s;
        s.start = run.front() - marginSeconds;
        if (!(s.start >= 0))
            s.start = 0;
        s.end = run.back() + marginSeconds;
        const auto startKey = truncatedMilliseconds(s.start);
        const auto endKey = truncatedMilliseconds(s.end);
        if (!startKey || !endKey)
            continue;
        s.id = stableUUID("typing:" + *startKey + ":" + *endKey);
        suggestions.push_back(s);
    }
    return suggestions;
}

Uuid stableUUID(std::string_view text)
{
    constexpr std::uint64_t prime = 0x100000001b3ull;
    std::uint64_t a = 0xcbf29ce484222325ull;
    std::uint64_t b = 0x84222325cbf29ce4ull;
    for (const char c : text) {
        const auto byte = std::uint64_t(static_cast<unsigned char>(c));
        a = (a ^ byte) * prime;
        b = (b ^ byte) * prime;
    }
    Uuid id;
    for (std::size_t i = 0; i < 8; ++i) {
        id.bytes[i] = std::uint8_t(a >> (8 * i));
        id.bytes[8 + i] = std::uint8_t(b >> (8 * i));
    }
    id.bytes[6] = std::uint8_t(0x40 | (id.bytes[6] & 0x0F));
    id.bytes[8] = std::uint8_t(0x80 | (id.bytes[8] & 0x3F));
    return id;
}

void readJson(const Json& j, TypingSuggestion& out)
{
    const JsonObjectReader r(j);
    out.id = r.required<Uuid>("id");
    out.start = r.required<double>("start");
    out.end = r.required<double>("end");
    out.isDismissed = r.required<bool>("isDismissed");
}

Json writeJson(const TypingSuggestion& suggestion)
{
    return JsonObjectWriter()
        .required("id", suggestion.id)
        .required("start", suggestion.start)
        .required("end", suggestion.end)
        .required("isDismissed", suggestion.isDismissed)
        .take();
}

} // namespace pal
