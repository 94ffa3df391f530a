#pragma once
// Lets a view react to the rebindable in-window shortcuts while its window is active, without
// taking keyboard focus and ahead of menu shortcuts on the same keys. Text fields keep their keys.
// One catcher watches the key presses of its host's window only. Main thread only.

#include "appstate/ShortcutSettings.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>
#include <vector>

class QKeyEvent;
class QWidget;

namespace pal {

// The binding a key press stands for: the key as the characters it types with only Shift (letters
// in lower case), keys that type nothing as their private-use characters, and the modifiers
// (Ctrl → command, Alt → option, Super → control, Shift → shift). None for a press of a modifier alone.
std::optional<KeyboardShortcutBinding> bindingFromKeyEvent(const QKeyEvent& event);

// The same modifier mapping for a set of Qt modifiers, and for a modifier key itself (none for
// keys that are not one of the four).
ShortcutModifiers shortcutModifiers(Qt::KeyboardModifiers modifiers);
std::optional<std::int64_t> shortcutModifierOfKey(int qtKey);

class ShortcutKeyCatcher : public QObject {
    Q_OBJECT
public:
    struct Command {
        ShortcutAction action;
        std::function<void()> perform;
    };

    ShortcutKeyCatcher(QWidget* host, ShortcutSettingsStore* shortcuts, std::vector<Command> commands,
                       std::function<void()> onCancel = {});
    ~ShortcutKeyCatcher() override;

    void setCommands(std::vector<Command> commands) { m_commands = std::move(commands); }
    void setOnCancel(std::function<void()> onCancel) { m_onCancel = std::move(onCancel); }

    // The command a press runs, if any (Escape with a cancel handler counts as handled).
    bool handle(const QKeyEvent& event, bool perform);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_host;
    QPointer<ShortcutSettingsStore> m_shortcuts;
    std::vector<Command> m_commands;
    std::function<void()> m_onCancel;
};

} // namespace pal
