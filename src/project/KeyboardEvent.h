#pragma once
// Recorded key presses, their modifier set and the markers dropped while recording.

#include "project/Json.h"
#include "project/Uuid.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace pal {

// A set of modifier keys kept as its raw integer; bits without a name survive a round trip.
struct RecordedKeyModifiers {
    std::int64_t rawValue = 0;

    constexpr RecordedKeyModifiers() = default;
    constexpr explicit RecordedKeyModifiers(std::int64_t raw)
        : rawValue(raw)
    {
    }

    static const RecordedKeyModifiers command;
    static const RecordedKeyModifiers option;
    static const RecordedKeyModifiers control;
    static const RecordedKeyModifiers shift;

    constexpr bool isEmpty() const { return rawValue == 0; }
    constexpr bool contains(RecordedKeyModifiers other) const { return (rawValue & other.rawValue) == other.rawValue; }
    constexpr bool isSubset(RecordedKeyModifiers of) const { return (rawValue & ~of.rawValue) == 0; }
    constexpr void insert(RecordedKeyModifiers other) { rawValue |= other.rawValue; }
    constexpr void remove(RecordedKeyModifiers other) { rawValue &= ~other.rawValue; }

    friend constexpr RecordedKeyModifiers operator|(RecordedKeyModifiers a, RecordedKeyModifiers b)
    {
        return RecordedKeyModifiers(a.rawValue | b.rawValue);
    }
    friend constexpr RecordedKeyModifiers operator&(RecordedKeyModifiers a, RecordedKeyModifiers b)
    {
        return RecordedKeyModifiers(a.rawValue & b.rawValue);
    }
    friend constexpr RecordedKeyModifiers operator^(RecordedKeyModifiers a, RecordedKeyModifiers b)
    {
        return RecordedKeyModifiers(a.rawValue ^ b.rawValue);
    }
    friend constexpr RecordedKeyModifiers operator-(RecordedKeyModifiers a, RecordedKeyModifiers b)
    {
        return RecordedKeyModifiers(a.rawValue & ~b.rawValue);
    }

    // The badge prefix: ⌃ ⌥ ⇧ ⌘ for the members present, in that order; other bits show nothing.
    static std::string symbols(RecordedKeyModifiers set);

    bool operator==(const RecordedKeyModifiers&) const = default;
};

inline constexpr RecordedKeyModifiers RecordedKeyModifiers::command{1};
inline constexpr RecordedKeyModifiers RecordedKeyModifiers::option{2};
inline constexpr RecordedKeyModifiers RecordedKeyModifiers::control{4};
inline constexpr RecordedKeyModifiers RecordedKeyModifiers::shift{8};

struct KeyboardEvent {
    Uuid id;
    double timestamp = 0; // seconds from the recording origin, pauses left out
    std::int64_t keyCode = 0;
    std::string keyLabel;
    RecordedKeyModifiers modifiers;
    bool isRepeat = false;

    bool operator==(const KeyboardEvent&) const = default;
};

struct RecordingFlag {
    Uuid id;
    double timestamp = 0; // same clock as KeyboardEvent::timestamp

    bool operator==(const RecordingFlag&) const = default;
};

// Key codes with labels of their own; the key tracker translates the platform's keys into these.
namespace RecordedKeyCode {
inline constexpr std::int64_t returnKey = 36;
inline constexpr std::int64_t tab = 48;
inline constexpr std::int64_t space = 49;
inline constexpr std::int64_t deleteKey = 51;
inline constexpr std::int64_t escape = 53;
inline constexpr std::int64_t leftArrow = 123;
inline constexpr std::int64_t rightArrow = 124;
inline constexpr std::int64_t downArrow = 125;
inline constexpr std::int64_t upArrow = 126;
} // namespace RecordedKeyCode

// The label recorded for a key: a name for the keys above, else the first character the key types
// (without modifiers) in upper case, else "Key " and the code.
std::string recordedKeyLabel(std::int64_t keyCode, std::string_view characters);

void readJson(const Json& j, RecordedKeyModifiers& out);
Json writeJson(RecordedKeyModifiers modifiers);
void readJson(const Json& j, KeyboardEvent& out);
Json writeJson(const KeyboardEvent& event);
void readJson(const Json& j, RecordingFlag& out);
Json writeJson(const RecordingFlag& flag);

} // namespace pal

template <>
struct std::hash<pal::RecordedKeyModifiers> {
    std::size_t operator()(pal::RecordedKeyModifiers m) const noexcept { return std::hash<std::int64_t>{}(m.rawValue); }
};
