#include "project/KeyboardEvent.h"

#include "project/Graphemes.h"
#include "project/JsonCoding.h"

#include <QString>

namespace pal {

std::string RecordedKeyModifiers::symbols(RecordedKeyModifiers set)
{
    struct Member {
        RecordedKeyModifiers bit;
        const char* symbol;
    };
    static constexpr Member order[] = {
        {control, "⌃"},
        {option, "⌥"},
        {shift, "⇧"},
        {command, "⌘"},
    };
    std::string out;
    for (const auto& m : order)
        if (set.contains(m.bit))
            out += m.symbol;
    return out;
}

std::string recordedKeyLabel(std::int64_t keyCode, std::string_view characters)
{
    switch (keyCode) {
    case RecordedKeyCode::returnKey: return "Return";
    case RecordedKeyCode::tab: return "Tab";
    case RecordedKeyCode::space: return "Space";
    case RecordedKeyCode::deleteKey: return "Delete";
    case RecordedKeyCode::escape: return "Esc";
    case RecordedKeyCode::leftArrow: return "←";
    case RecordedKeyCode::rightArrow: return "→";
    case RecordedKeyCode::downArrow: return "↓";
    case RecordedKeyCode::upArrow: return "↑";
    default: break;
    }
    const std::string first = firstGrapheme(characters);
    if (first.empty())
        return "Key " + std::to_string(keyCode);
    return QString::fromStdString(first).toUpper().toStdString();
}

void readJson(const Json& j, RecordedKeyModifiers& out)
{
    std::int64_t raw = 0;
    readJson(j, raw);
    out = RecordedKeyModifiers(raw);
}

Json writeJson(RecordedKeyModifiers modifiers) { return writeJson(modifiers.rawValue); }

void readJson(const Json& j, KeyboardEvent& out)
{
    const JsonObjectReader r(j);
    out.id = r.required<Uuid>("id");
    out.timestamp = r.required<double>("timestamp");
    out.keyCode = r.required<std::int64_t>("keyCode");
    out.keyLabel = r.required<std::string>("keyLabel");
    out.modifiers = r.required<RecordedKeyModifiers>("modifiers");
    out.isRepeat = r.required<bool>("isRepeat");
}

Json writeJson(const KeyboardEvent& event)
{
    return JsonObjectWriter()
        .required("id", event.id)
        .required("timestamp", event.timestamp)
        .required("keyCode", event.keyCode)
        .required("keyLabel", event.keyLabel)
        .required("modifiers", event.modifiers)
        .required("isRepeat", event.isRepeat)
        .take();
}

void readJson(const Json& j, RecordingFlag& out)
{
    const JsonObjectReader r(j);
    out.id = r.required<Uuid>("id");
    out.timestamp = r.required<double>("timestamp");
}

Json writeJson(const RecordingFlag& flag)
{
    return JsonObjectWriter().required("id", flag.id).required("timestamp", flag.timestamp).take();
}

} // namespace pal
