#pragma once
// The shortcuts page: one section per shortcut category in its order, one row per action with its
// symbol, title, detail and recorder, and the action that puts every default back.

#include "appstate/ShortcutSettings.h"
#include "settings/SettingsPage.h"

#include <map>

class QAbstractButton;

namespace pal {

class GlobalHotKeyManager;
class PanelSection;
class ShortcutRecorderControl;

class ShortcutsSettingsContent : public SettingsPage {
    Q_OBJECT
public:
    // hotKeys checks and registers the start/stop shortcut; it may be null where there is none.
    ShortcutsSettingsContent(ShortcutSettingsStore& shortcuts, GlobalHotKeyManager* hotKeys, QWidget* parent = nullptr);

    ShortcutRecorderControl* recorder(ShortcutAction action) const { return m_rows.at(action).recorder; }
    // Shown while the action's binding differs from its default.
    QAbstractButton* restoreButton(ShortcutAction action) const { return m_rows.at(action).restore; }
    const MessageLabel* messageLabel(ShortcutAction action) const { return m_rows.at(action).message; }
    QAbstractButton* resetAllButton() const { return m_resetAll; }
    // The category sections in the order shown.
    const std::vector<PanelSection*>& sections() const { return m_sections; }

    // Assigns every default and saves.
    void resetAll();

private:
    struct Row {
        ShortcutRecorderControl* recorder = nullptr;
        QAbstractButton* restore = nullptr;
        MessageLabel* message = nullptr;
    };
    QWidget* makeRow(ShortcutAction action);
    void showBindings();

    ShortcutSettingsStore& m_shortcuts;
    GlobalHotKeyManager* m_hotKeys;
    std::map<ShortcutAction, Row> m_rows;
    std::vector<PanelSection*> m_sections;
    QAbstractButton* m_resetAll;
};

} // namespace pal
