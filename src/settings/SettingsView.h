#pragma once
// The settings screen of the main window: the list of pages at the leading side and the chosen
// page beside it. A category that AppState holds as pending is shown as soon as the screen is
// (or is already) on screen, and the request is then cleared.

#include "appstate/SettingsCategory.h"
#include "settings/GeneralSettingsContent.h"

#include <QWidget>

#include <functional>
#include <map>

class QLabel;
class QStackedWidget;

namespace pal {

class AppSettingsStore;
class AppState;
class EditorSettingsContent;
class ExportSettingsChoices;
class ExportSettingsContent;
class GlobalHotKeyManager;
class LaunchAtLoginController;
class PreviewPerformanceSettingsStore;
class RecordingSettingsContent;
class SelectableRow;
class ShortcutSettingsStore;
class ShortcutsSettingsContent;

// Whether the desktop shows a system tray that could hold the program's icon.
bool systemTrayAvailable();

// The application's shared stores and services the pages show and change.
struct SettingsServices {
    AppState& appState;
    AppSettingsStore& appSettings;
    PreviewPerformanceSettingsStore& previewPerformance;
    ShortcutSettingsStore& shortcuts;
    LaunchAtLoginController& launchAtLogin;
    // Checks the start/stop shortcut; may be null where global shortcuts are unavailable.
    GlobalHotKeyManager* hotKeys = nullptr;
    // The export settings store's choices; the Export page is listed once they are given.
    ExportSettingsChoices* exportChoices = nullptr;
    std::function<bool()> isTrayAvailable = systemTrayAvailable;
    FolderChooser chooseFolder = chooseFolderWithDialog;
};

class SettingsView : public QWidget {
    Q_OBJECT
public:
    explicit SettingsView(SettingsServices services, QWidget* parent = nullptr);

    SettingsCategory currentCategory() const { return m_current; }
    // Ignored for a page that is not offered.
    void showCategory(SettingsCategory category);
    bool offers(SettingsCategory category) const { return m_rows.contains(category); }
    SelectableRow* categoryRow(SettingsCategory category) const;
    // The page's scrolling frame; null for a page that is not offered.
    QWidget* pageFrame(SettingsCategory category) const;

    GeneralSettingsContent* generalContent() const { return m_general; }
    RecordingSettingsContent* recordingContent() const { return m_recording; }
    EditorSettingsContent* editorContent() const { return m_editor; }
    // Null until export choices are given.
    ExportSettingsContent* exportContent() const { return m_export; }
    ShortcutsSettingsContent* shortcutsContent() const { return m_shortcuts; }
    // The line under the header's title: the shown page's summary.
    QString headerSummary() const;

signals:
    void currentCategoryChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Tab takes the category rows, then the shown page, as they show: each page was made before
    // the next row, so the window's chain had them in turn.
    bool focusNextPrevChild(bool next) override;

private:
    void addPage(SettingsCategory category, QWidget* content);
    void select(SettingsCategory category);
    void takePendingCategory();
    QString summaryOf(SettingsCategory category) const;
    // The summaries again, for a system tray that came or went while the screen was hidden.
    void showSummaries();

    AppState& m_appState;
    SettingsCategory m_current = SettingsCategory::general;
    QLabel* m_summary;
    QWidget* m_categoryList;
    QStackedWidget* m_pages;
    std::map<SettingsCategory, SelectableRow*> m_rows;
    std::map<SettingsCategory, QWidget*> m_frames;
    GeneralSettingsContent* m_general = nullptr;
    RecordingSettingsContent* m_recording = nullptr;
    EditorSettingsContent* m_editor = nullptr;
    ExportSettingsContent* m_export = nullptr;
    ShortcutsSettingsContent* m_shortcuts = nullptr;
};

} // namespace pal
