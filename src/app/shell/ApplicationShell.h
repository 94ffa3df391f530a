#pragma once
// The running application around its windows: the main window, the floating "Recording" indicator
// that stands in for it while a recording runs, and the "Quick Export" window that opens when a
// recording has finished. It registers the global hot keys, keeps the tray icon and its menu, scans
// the recordings folders for interrupted recordings at launch, answers requests of later launches and
// quits only once the recording coordinator lets it. Main thread only.
#include "appstate/DesktopIntegration.h"
#include "capture/sources/CaptureSourceKind.h"
#include "platform/system/SingleInstance.h"

#include <QCoroTask>
#include <QIcon>
#include <QObject>
#include <QPointer>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QMenu;
class QMessageBox;
class QSystemTrayIcon;
class QWidget;

namespace pal {

class RecordingIndicatorView;
class RootView;
class ShellServices;

class ApplicationShell : public QObject {
    Q_OBJECT
public:
    static inline const QString quickExportWindowTitle = QStringLiteral("Quick Export");
    static inline const QString recordingWindowTitle = QStringLiteral("Recording");

    struct Options {
        // Whether the desktop shows a tray that holds our icon and menu.
        std::function<bool()> isTrayAvailable;
        // What fills the quick-export window; unset, the quick-export panel with the real export.
        std::function<QWidget*(ShellServices&)> makeQuickExportPanel;
        // Ends the process's event loop once quitting is allowed.
        std::function<void()> quit;
        // Whether recordings show this program's own windows (a Wayland desktop records them all);
        // unset, whether this is a Wayland session.
        std::function<bool()> recordingsShowOwnWindows;
    };

    ApplicationShell(ShellServices& services, Options options, QObject* parent = nullptr);
    ~ApplicationShell() override;

    // Shows the main window and starts the launch work (hot keys, recovery scan, old quick exports).
    void start();

    RootView& mainWindow() const { return *m_root; }
    // Null while closed.
    RecordingIndicatorView* indicatorWindow() const;
    QWidget* quickExportWindow() const;
    QSystemTrayIcon* trayIcon() const { return m_tray; }
    QMenu& menu() const { return *m_menu; }
    QAction& recordingAction() const { return *m_recordingAction; }
    // The alert offered when quitting couldn't save the open project or left a failed recording
    // behind; null otherwise.
    QMessageBox* quitAlert() const;
    // The notice of recordings the launch recovered, while it shows.
    QMessageBox* recoveryNotice() const;
    bool isQuitting() const { return m_quitting; }

    // Brings the main window forward, making it again if it was closed.
    void showMainWindow();
    // A later launch's request: show the main window, or open a package.
    void handleInstanceRequest(const InstanceRequest& request);
    // Makes a project of a video the user has and opens it; a file that can't become one is explained.
    QCoro::Task<> importVideo(std::filesystem::path file);
    // Who asks to quit: the user (a menu, the window's close button), or the system (a signal, as at
    // logout), which waits for no answer.
    enum class QuitAskedBy { user, system };
    // Saves the open project and asks the coordinator whether the program may go; quits when both
    // allow it, else offers what to do. Asked by the system, a project that can't be saved doesn't
    // hold the quit up (the failure is logged): a recording still running is finished first.
    QCoro::Task<> requestQuit(QuitAskedBy askedBy = QuitAskedBy::user);

    // The three global hot keys.
    void toggleRecording();
    void pauseOrResumeRecording();
    void addRecordingFlag();

signals:
    // The launch scan of the recordings folders has ended.
    void recoveryScanFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenu();
    void buildTray();
    void registerHotKeys();
    void handleRecordingStateChange();
    void refreshRecordingAction();
    // Undo and redo of the editor on screen, named after the edit; hidden without one.
    void refreshEditItems();
    void applyDockIconPolicy();
    void openQuickExportWindow();
    void bringQuickExportForward();
    void closeQuickExportWindow();
    void showRecorderFor(CaptureSourceKind kind);
    QCoro::Task<> scanForInterruptedRecordings();
    void announceRecoveredRecordings(const std::vector<std::filesystem::path>& packages);
    QCoro::Task<> quitOnceRecordingEnds();
    void offerUnsavedProjectChoices(const std::filesystem::path& package);
    void offerFailedRecordingChoices();
    void chooseVideoToImport();
    // Opens the menu below the given widget, or below the main window's visible application mark.
    void popUpMenu(const QWidget* below);

    ShellServices& m_services;
    Options m_options;
    std::unique_ptr<RootView> m_root;
    QPointer<QWidget> m_indicator; // a RecordingIndicatorView
    QPointer<QWidget> m_quickExport;
    QPointer<QWidget> m_quitAlert; // a QMessageBox
    QPointer<QWidget> m_recoveryNotice; // a QMessageBox
    std::unique_ptr<QMenu> m_menu;
    QAction* m_recordingAction = nullptr;
    QAction* m_undoItem = nullptr;
    QAction* m_redoItem = nullptr;
    QSystemTrayIcon* m_tray = nullptr;
    std::optional<ActivationPolicy> m_dockPolicy;
    QIcon m_idleIcon;
    QIcon m_recordingIcon;
    bool m_trayShowsRecording = false;
    bool m_quitting = false;
    // The quick-export panel waits to come forward until the main window, shown in the same turn, is drawn.
    bool m_quickExportAwaitsMainWindow = false;
    bool m_started = false;
};

} // namespace pal
