#include "appstate/ShortcutSettings.h"

#include "project/Graphemes.h"

#include <nlohmann/json.hpp>

#include <QStringList>

namespace pal {

namespace {

using A = ShortcutAction;
using M = ShortcutModifiers;

struct ActionInfo {
    const char* title;
    const char* detail;
    ShortcutCategory category;
    const char* symbol;
};

const ActionInfo& info(ShortcutAction action)
{
    static const std::array<ActionInfo, 22> table{{
        {"Start / Stop Recording", "Starts when the Recorder is ready, cancels the countdown, or safely stops an active recording.",
         ShortcutCategory::recording, "record.circle"},
        {"Pause / Resume Recording", "Pauses or resumes the active recording.", ShortcutCategory::recording, "pause.circle"},
        {"Create Recording Flag", "Marks the current recording time on the editor timeline.", ShortcutCategory::recording,
         "flag.circle"},
        {"Play / Pause", "Starts or pauses editor playback.", ShortcutCategory::playback, "play.circle"},
        {"Enter Preview Mode",
         "Plays the composed project full screen, with no editing chrome, so you can watch it end to end before "
         "exporting. Press it again (or esc) to return to the editor.",
         ShortcutCategory::playback, "play.rectangle"},
        {"Copy Current Frame", "Copies the current composed frame as a PNG.", ShortcutCategory::editing, "photo"},
        {"Zoom Timeline Out", "Shows more of the timeline.", ShortcutCategory::timeline, "minus.magnifyingglass"},
        {"Zoom Timeline In", "Shows a tighter timeline range.", ShortcutCategory::timeline, "plus.magnifyingglass"},
        {"Fit Timeline", "Fits the full edit into the timeline.", ShortcutCategory::timeline,
         "arrow.up.left.and.arrow.down.right"},
        {"Zoom Viewport with Scroll", "Hold these modifiers while scrolling over the preview or timeline.",
         ShortcutCategory::timeline, "scroll"},
        {"Undo", "Reverts the latest project edit.", ShortcutCategory::editing, "arrow.uturn.backward"},
        {"Redo", "Restores the latest reverted project edit.", ShortcutCategory::editing, "arrow.uturn.forward"},
        {"Cut at Playhead", "Splits the Clip track at the current playhead position.", ShortcutCategory::editing, "scissors"},
        {"Remove Previous Slice",
         "Deletes the Clip piece just before the most recent cut \u2014 pairs with Cut at Playhead to drop a bad take "
         "without stopping playback. Follows the delete behavior set in Settings \u203A Editor.",
         ShortcutCategory::editing, "trash"},
        {"Ripple Delete Slice",
         "Deletes the selected Clip piece and closes the gap \u2014 everything after it slides back, so the edit gets shorter.",
         ShortcutCategory::editing, "arrow.left.to.line"},
        {"Delete Slice, Leave Gap", "Deletes the selected Clip piece but leaves its span blank, so the edit keeps its length.",
         ShortcutCategory::editing, "rectangle.dashed"},
        {"Previous Frame", "Steps the playhead back one frame.", ShortcutCategory::playback, "chevron.left.2"},
        {"Next Frame", "Steps the playhead forward one frame.", ShortcutCategory::playback, "chevron.right.2"},
        {"Step Back 1 Second", "Moves the playhead back one second.", ShortcutCategory::playback, "arrow.left"},
        {"Step Forward 1 Second", "Moves the playhead forward one second.", ShortcutCategory::playback, "arrow.right"},
        {"Step Back 5 Seconds", "Moves the playhead back five seconds.", ShortcutCategory::playback, "gobackward.5"},
        {"Step Forward 5 Seconds", "Moves the playhead forward five seconds.", ShortcutCategory::playback, "goforward.5"},
    }};
    return table[std::size_t(action)];
}

std::string utf8(char32_t scalar)
{
    return QString::fromUcs4(&scalar, 1).toStdString();
}

std::u32string scalars(const std::string& text)
{
    const auto ucs4 = QString::fromStdString(text).toUcs4();
    return std::u32string(ucs4.begin(), ucs4.end());
}

const std::string deleteKey = "\x7f";

std::optional<ShortcutBinding> decodeBinding(const nlohmann::json& object)
{
    if (!object.is_object() || object.size() != 1)
        return std::nullopt;
    // The member itself, not a view of it: items() is a temporary that a reference would outlive.
    const auto member = object.begin();
    const std::string& name = member.key();
    const nlohmann::json& wrapper = member.value();
    if (!wrapper.is_object() || wrapper.size() != 1 || !wrapper.contains("_0"))
        return std::nullopt;
    const auto& payload = wrapper.at("_0");
    if (!payload.is_object() || !payload.contains("modifiers") || !payload.at("modifiers").is_number_integer())
        return std::nullopt;
    const ShortcutModifiers modifiers{payload.at("modifiers").get<std::int64_t>()};
    if (name == "keyboard") {
        if (!payload.contains("key") || !payload.at("key").is_string())
            return std::nullopt;
        return KeyboardShortcutBinding(payload.at("key").get<std::string>(), modifiers);
    }
    if (name == "modifierScroll")
        return ModifierScrollShortcutBinding{modifiers};
    return std::nullopt;
}

} // namespace

QString shortcutTitle(ShortcutAction action) { return QString::fromUtf8(info(action).title); }
QString shortcutDetail(ShortcutAction action) { return QString::fromUtf8(info(action).detail); }
ShortcutCategory shortcutCategory(ShortcutAction action) { return info(action).category; }
QString shortcutSymbolName(ShortcutAction action) { return QString::fromUtf8(info(action).symbol); }

QString shortcutCategoryTitle(ShortcutCategory category)
{
    auto raw = QString::fromUtf8(rawValue(category).data(), qsizetype(rawValue(category).size()));
    return raw.left(1).toUpper() + raw.mid(1);
}

QString ShortcutModifiers::symbols() const
{
    QString out;
    if (contains(control))
        out += QStringLiteral("⌃");
    if (contains(option))
        out += QStringLiteral("⌥");
    if (contains(shift))
        out += QStringLiteral("⇧");
    if (contains(command))
        out += QStringLiteral("⌘");
    return out;
}

QString ShortcutModifiers::linuxText() const
{
    QString out;
    if (contains(command))
        out += QStringLiteral("Ctrl+");
    if (contains(option))
        out += QStringLiteral("Alt+");
    if (contains(control))
        out += QStringLiteral("Super+");
    if (contains(shift))
        out += QStringLiteral("Shift+");
    return out;
}

KeyboardShortcutBinding::KeyboardShortcutBinding(std::string k, ShortcutModifiers m)
    : key(k == "\b" ? deleteKey : std::move(k))
    , modifiers(m)
{
}

QString KeyboardShortcutBinding::displayName(const std::string& key)
{
    const auto s = scalars(key);
    const auto is = [&](char32_t c) { return s.size() == 1 && s[0] == c; };
    if (key == " ")
        return QStringLiteral("Space");
    if (is(0x7F) || is(0x08))
        return QStringLiteral("⌫");
    static const std::array<std::pair<char32_t, const char*>, 13> named{{
        {0xF728, "⌦"}, {0xF702, "←"}, {0xF703, "→"}, {0xF700, "↑"}, {0xF701, "↓"}, {0xF729, "↖"}, {0xF72B, "↘"},
        {0xF72C, "⇞"}, {0xF72D, "⇟"}, {0x1B, "⎋"}, {0x09, "⇥"}, {0x0D, "↩"}, {0xF739, "⌧"},
    }};
    for (const auto& [scalar, text] : named)
        if (is(scalar))
            return QString::fromUtf8(text);
    if (s.size() == 1 && s[0] >= 0xF704 && s[0] <= 0xF717)
        return QStringLiteral("F%1").arg(int(s[0] - 0xF703));
    const bool special = std::ranges::any_of(s, [](char32_t c) { return c < 0x20 || c == 0x7F || (c >= 0xE000 && c <= 0xF8FF); });
    if (special) {
        QString out;
        for (const auto c : s)
            out += QStringLiteral("U+") + QStringLiteral("%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
        return out;
    }
    return QString::fromStdString(key).toUpper();
}

QString KeyboardShortcutBinding::displayText() const
{
    return modifiers.symbols() + displayName(key);
}

QString KeyboardShortcutBinding::linuxDisplayText() const
{
    QString name = displayName(key);
    static const std::array<std::pair<const char*, const char*>, 6> words{
        {{"⌫", "Backspace"}, {"⌦", "Delete"}, {"⎋", "Esc"}, {"⇥", "Tab"}, {"↩", "Enter"}, {"Space", "Space"}}};
    for (const auto& [symbol, word] : words)
        if (name == QString::fromUtf8(symbol))
            name = QString::fromUtf8(word);
    return modifiers.linuxText() + name;
}

const std::map<ShortcutAction, ShortcutBinding>& ShortcutSettingsStore::defaultBindings()
{
    static const std::map<ShortcutAction, ShortcutBinding> table = [] {
        const auto key = [](std::string k, std::int64_t m) -> ShortcutBinding { return KeyboardShortcutBinding(std::move(k), M{m}); };
        const auto left = utf8(0xF702);
        const auto right = utf8(0xF703);
        return std::map<ShortcutAction, ShortcutBinding>{
            {A::toggleRecording, key("r", M::control | M::shift)},
            {A::pauseResumeRecording, key("p", M::control | M::option | M::command)},
            {A::addRecordingFlag, key("f", M::control | M::option | M::command)},
            {A::togglePlayback, key(" ", 0)},
            {A::enterPreviewMode, key("p", M::shift | M::command)},
            {A::copyCurrentFrame, key("c", M::shift | M::command)},
            {A::timelineZoomOut, key("-", M::command)},
            {A::timelineZoomIn, key("=", M::command)},
            {A::timelineZoomToFit, key("0", M::command)},
            {A::viewportZoomWithScroll, ModifierScrollShortcutBinding{M{M::command}}},
            {A::undo, key("z", M::command)},
            {A::redo, key("z", M::shift | M::command)},
            {A::cutAtPlayhead, key("c", 0)},
            {A::removeSliceBeforePreviousCut, key(deleteKey, M::command)},
            {A::rippleDeleteSlice, key(deleteKey, M::shift)},
            {A::liftDeleteSlice, key(deleteKey, M::option)},
            {A::stepFrameBackward, key(left, 0)},
            {A::stepFrameForward, key(right, 0)},
            {A::stepOneSecondBackward, key(left, M::shift)},
            {A::stepOneSecondForward, key(right, M::shift)},
            {A::stepFiveSecondsBackward, key(left, M::command)},
            {A::stepFiveSecondsForward, key(right, M::command)},
        };
    }();
    return table;
}

bool ShortcutSettingsStore::isValid(const ShortcutBinding& binding, ShortcutAction action)
{
    const auto& fallback = defaultBindings().at(action);
    if (std::holds_alternative<ModifierScrollShortcutBinding>(fallback)) {
        const auto* scroll = std::get_if<ModifierScrollShortcutBinding>(&binding);
        return scroll && !scroll->modifiers.isEmpty();
    }
    const auto* keyboard = std::get_if<KeyboardShortcutBinding>(&binding);
    if (!keyboard || !isSingleGrapheme(keyboard->key))
        return false;
    return !(action == A::toggleRecording && keyboard->modifiers.isEmpty());
}

bool ShortcutSettingsStore::bindingsConflict(ShortcutAction a, const ShortcutBinding& bindingA, ShortcutAction b,
                                             const ShortcutBinding& bindingB)
{
    return a != b && bindingA == bindingB;
}

std::string ShortcutSettingsStore::encode(const std::map<ShortcutAction, ShortcutBinding>& bindings)
{
    auto array = nlohmann::json::array();
    for (const auto& [action, binding] : bindings) {
        array.push_back(std::string(rawValue(action)));
        if (const auto* keyboard = std::get_if<KeyboardShortcutBinding>(&binding))
            array.push_back({{"keyboard", {{"_0", {{"key", keyboard->key}, {"modifiers", keyboard->modifiers.rawValue}}}}}});
        else
            array.push_back({{"modifierScroll",
                              {{"_0", {{"modifiers", std::get<ModifierScrollShortcutBinding>(binding).modifiers.rawValue}}}}}});
    }
    return array.dump();
}

std::map<ShortcutAction, ShortcutBinding> ShortcutSettingsStore::decode(std::string_view text)
{
    auto result = defaultBindings();
    const auto parsed = nlohmann::json::parse(text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_array() || parsed.size() % 2 != 0)
        return result;
    std::map<ShortcutAction, ShortcutBinding> decoded;
    for (std::size_t i = 0; i < parsed.size(); i += 2) {
        if (!parsed[i].is_string())
            return result;
        const auto action = enumFromRawValue<ShortcutAction>(parsed[i].get<std::string>());
        auto binding = decodeBinding(parsed[i + 1]);
        if (!action || !binding)
            return result;
        decoded[*action] = std::move(*binding);
    }
    for (auto& [action, binding] : decoded)
        if (isValid(binding, action))
            result[action] = std::move(binding);
    return result;
}

ShortcutSettingsStore::ShortcutSettingsStore(SettingsStore& defaults, std::string storageKey, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_storageKey(std::move(storageKey))
{
    const auto stored = m_defaults.string(m_storageKey);
    m_bindings = stored ? decode(*stored) : defaultBindings();
}

KeyboardShortcutBinding ShortcutSettingsStore::keyboardBinding(ShortcutAction action) const
{
    const auto found = m_bindings.find(action);
    if (found != m_bindings.end())
        if (const auto* keyboard = std::get_if<KeyboardShortcutBinding>(&found->second))
            return *keyboard;
    const auto& fallback = defaultBindings().at(action);
    const auto* keyboard = std::get_if<KeyboardShortcutBinding>(&fallback);
    return keyboard ? *keyboard : KeyboardShortcutBinding{};
}

ShortcutModifiers ShortcutSettingsStore::scrollModifiers(ShortcutAction action) const
{
    const auto found = m_bindings.find(action);
    if (found != m_bindings.end())
        if (const auto* scroll = std::get_if<ModifierScrollShortcutBinding>(&found->second))
            return scroll->modifiers;
    const auto& fallback = defaultBindings().at(action);
    const auto* scroll = std::get_if<ModifierScrollShortcutBinding>(&fallback);
    return scroll ? scroll->modifiers : ShortcutModifiers{};
}

bool ShortcutSettingsStore::conflictsWithOthers(ShortcutAction action, const ShortcutBinding& binding) const
{
    return std::ranges::any_of(m_bindings, [&](const auto& entry) {
        return bindingsConflict(action, binding, entry.first, entry.second);
    });
}

void ShortcutSettingsStore::set(ShortcutAction action, ShortcutBinding binding)
{
    m_bindings[action] = std::move(binding);
    save();
    emit bindingsChanged();
}

bool ShortcutSettingsStore::setKeyboardBinding(const KeyboardShortcutBinding& binding, ShortcutAction action)
{
    const ShortcutBinding proposal = KeyboardShortcutBinding(binding.key, binding.modifiers);
    if (!isValid(proposal, action) || conflictsWithOthers(action, proposal))
        return false;
    set(action, proposal);
    return true;
}

bool ShortcutSettingsStore::setScrollModifiers(ShortcutModifiers modifiers, ShortcutAction action)
{
    const ShortcutBinding proposal = ModifierScrollShortcutBinding{modifiers};
    if (!isValid(proposal, action) || conflictsWithOthers(action, proposal))
        return false;
    set(action, proposal);
    return true;
}

bool ShortcutSettingsStore::restoreDefault(ShortcutAction action)
{
    const auto& fallback = defaultBindings().at(action);
    if (conflictsWithOthers(action, fallback))
        return false;
    set(action, fallback);
    return true;
}

void ShortcutSettingsStore::resetAll()
{
    m_bindings = defaultBindings();
    save();
    emit bindingsChanged();
}

void ShortcutSettingsStore::save()
{
    // A failed write keeps the bindings changed in memory; the next change writes them all.
    [[maybe_unused]] const auto written = m_defaults.setString(m_storageKey, encode(m_bindings));
}

} // namespace pal
