#pragma once
// The application's 22 rebindable shortcuts: the actions with their texts, the bindings, the default
// table, and the persisted store with its validation and conflict rules.
//
// Keys are stored as the characters a key types; keys that type nothing use private-use characters
// (Left Arrow U+F702, Right Arrow U+F703, Up U+F700, Down U+F701, F1 U+F704…), and Delete (backspace)
// is U+007F. Modifiers are command (Ctrl on this desktop), option (Alt), control (Super), shift.

#include "platform/system/SettingsStore.h"
#include "project/EnumRawValue.h"

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <variant>

namespace pal {

enum class ShortcutAction {
    toggleRecording,
    pauseResumeRecording,
    addRecordingFlag,
    togglePlayback,
    enterPreviewMode,
    copyCurrentFrame,
    timelineZoomOut,
    timelineZoomIn,
    timelineZoomToFit,
    viewportZoomWithScroll,
    undo,
    redo,
    cutAtPlayhead,
    removeSliceBeforePreviousCut,
    rippleDeleteSlice,
    liftDeleteSlice,
    stepFrameBackward,
    stepFrameForward,
    stepOneSecondBackward,
    stepOneSecondForward,
    stepFiveSecondsBackward,
    stepFiveSecondsForward,
};

template <>
struct EnumRawValues<ShortcutAction> {
    static constexpr std::array<std::string_view, 22> values{
        "toggleRecording", "pauseResumeRecording", "addRecordingFlag", "togglePlayback", "enterPreviewMode",
        "copyCurrentFrame", "timelineZoomOut", "timelineZoomIn", "timelineZoomToFit", "viewportZoomWithScroll",
        "undo", "redo", "cutAtPlayhead", "removeSliceBeforePreviousCut", "rippleDeleteSlice", "liftDeleteSlice",
        "stepFrameBackward", "stepFrameForward", "stepOneSecondBackward", "stepOneSecondForward",
        "stepFiveSecondsBackward", "stepFiveSecondsForward"};
};

enum class ShortcutCategory { recording, playback, editing, timeline };

template <>
struct EnumRawValues<ShortcutCategory> {
    static constexpr std::array<std::string_view, 4> values{"recording", "playback", "editing", "timeline"};
};

QString shortcutTitle(ShortcutAction action);
QString shortcutDetail(ShortcutAction action);
ShortcutCategory shortcutCategory(ShortcutAction action);
QString shortcutSymbolName(ShortcutAction action);
// "Recording", "Playback", "Editing", "Timeline".
QString shortcutCategoryTitle(ShortcutCategory category);

struct ShortcutModifiers {
    std::int64_t rawValue = 0;
    static constexpr std::int64_t command = 1;
    static constexpr std::int64_t option = 2;
    static constexpr std::int64_t control = 4;
    static constexpr std::int64_t shift = 8;
    // Only the four named members count for display and matching.
    std::int64_t known() const { return rawValue & (command | option | control | shift); }
    bool isEmpty() const { return rawValue == 0; }
    bool contains(std::int64_t member) const { return (rawValue & member) == member; }
    // "⌃⌥⇧⌘" order: control, option, shift, command.
    QString symbols() const;
    // The same set written as this desktop's key names: "Ctrl+Alt+Super+Shift+".
    QString linuxText() const;
    bool operator==(const ShortcutModifiers&) const = default;
};

// One key (one character) and its modifiers. Backspace U+0008 is always kept as U+007F.
struct KeyboardShortcutBinding {
    std::string key; // UTF-8
    ShortcutModifiers modifiers;

    KeyboardShortcutBinding() = default;
    KeyboardShortcutBinding(std::string key, ShortcutModifiers modifiers);
    // The key as shown: "Space", "⌫", "←", "F5", "U+F718"…, else the key upper-cased.
    static QString displayName(const std::string& key);
    // Modifier symbols then the key's display name: "⌃⇧R".
    QString displayText() const;
    // This desktop's spelling for menus and hints: "Ctrl+Shift+Z", "Super+Shift+R".
    QString linuxDisplayText() const;
    bool operator==(const KeyboardShortcutBinding&) const = default;
};

struct ModifierScrollShortcutBinding {
    ShortcutModifiers modifiers;
    bool operator==(const ModifierScrollShortcutBinding&) const = default;
};

using ShortcutBinding = std::variant<KeyboardShortcutBinding, ModifierScrollShortcutBinding>;

class ShortcutSettingsStore : public QObject {
    Q_OBJECT
public:
    static constexpr std::string_view standardStorageKey = "shortcuts.bindings.v1";

    ShortcutSettingsStore(SettingsStore& defaults, std::string storageKey = std::string(standardStorageKey),
                          QObject* parent = nullptr);

    static const std::map<ShortcutAction, ShortcutBinding>& defaultBindings();

    const std::map<ShortcutAction, ShortcutBinding>& bindings() const { return m_bindings; }
    KeyboardShortcutBinding keyboardBinding(ShortcutAction action) const;
    ShortcutModifiers scrollModifiers(ShortcutAction action) const;

    bool setKeyboardBinding(const KeyboardShortcutBinding& binding, ShortcutAction action);
    bool setScrollModifiers(ShortcutModifiers modifiers, ShortcutAction action);
    bool restoreDefault(ShortcutAction action);
    // Puts every default back and saves.
    void resetAll();

    static bool isValid(const ShortcutBinding& binding, ShortcutAction action);
    static bool bindingsConflict(ShortcutAction a, const ShortcutBinding& bindingA, ShortcutAction b,
                                 const ShortcutBinding& bindingB);

    // The stored form: a JSON array alternating raw values and binding objects.
    static std::string encode(const std::map<ShortcutAction, ShortcutBinding>& bindings);
    // The valid stored entries over the defaults, or the defaults when the text doesn't decode.
    static std::map<ShortcutAction, ShortcutBinding> decode(std::string_view text);

    void save();

signals:
    void bindingsChanged();

private:
    bool conflictsWithOthers(ShortcutAction action, const ShortcutBinding& binding) const;
    void set(ShortcutAction action, ShortcutBinding binding);

    SettingsStore& m_defaults;
    std::string m_storageKey;
    std::map<ShortcutAction, ShortcutBinding> m_bindings;
};

} // namespace pal
