#include "app/shell/ApplicationShell.h"

#include "app/shell/RootView.h"
#include "app/shell/ShellRules.h"
#include "app/shell/ShellServices.h"
#include "appstate/AppLinks.h"
#include "appstate/AppNotifications.h"
#include "appstate/RecentProjectsModel.h"
#include "recording/RecordingsFolder.h"
#include "appstate/WindowChrome.h"
#include "editor/screen/EditorView.h"
#include "export/ExportScratch.h"
#include "export/QuickExportStaging.h"
#include "export/ui/QuickExportView.h"
#include "platform/capture/PermissionProbes.h"
#include "platform/log/AppLog.h"
#include "platform/system/FileManagerReveal.h"
#include "platform/system/NotificationCenter.h"
#include "project/ProjectPackageService.h"
#include "recorder/RecordControlRules.h"
#include "recorder/RecordingIndicatorView.h"
#include "recorder/RecordingSessionControl.h"
#include "recording/ExistingVideoProjectImporter.h"
#include "recording/RecordingCoordinator.h"
#include "recording/RecordingRecoveryService.h"
#include "ui/surfaces/AppMark.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QVBoxLayout>
#include <QWindow>

namespace pal {

namespace {

QIcon drawApplicationIcon(bool recording)
{
    QIcon icon;
    for (const int side : {16, 22, 24, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paintAppMark(painter, QRectF(0, 0, side, side));
        if (recording) {
            // A red dot at the corner while a recording runs.
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(Qt::white, side * 0.05));
            painter.setBrush(QColor(255, 59, 48));
            painter.drawEllipse(QRectF(side * 0.56, side * 0.56, side * 0.42, side * 0.42));
        }
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

ApplicationShell::ApplicationShell(ShellServices& services, Options options, QObject* parent)
    : QObject(parent)
    , m_services(services)
    , m_options(std::move(options))
    // Drawn once each: the recording state changes with every tick of the running time.
    , m_idleIcon(drawApplicationIcon(false))
    , m_recordingIcon(drawApplicationIcon(true))
{
    if (!m_options.isTrayAvailable)
        m_options.isTrayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    if (!m_options.quit)
        // Every event loop ends, a modal alert's too, and no window is asked first: an alert
        // without a way to close it would refuse, and the program would stay.
        m_options.quit = [] { QCoreApplication::exit(0); };
    if (!m_options.recordingsShowOwnWindows)
        m_options.recordingsShowOwnWindows = [] { return isWaylandSession(); };
    if (!m_options.makeQuickExportPanel)
        m_options.makeQuickExportPanel = [](ShellServices& services) -> QWidget* {
            return new QuickExportView(services.appState, services.exportSettings(), {});
        };

    // The windows follow a new state before the recorder's controls see it: a finished recording
    // is handed on by the record control only while the main window shows.
    RecordingSessionControl& session = *m_services.session;
    connect(&session, &RecordingSessionControl::stateChanged, this, &ApplicationShell::handleRecordingStateChange);

    m_root = std::make_unique<RootView>(m_services);
    m_root->setWindowIcon(m_idleIcon);
    m_root->installEventFilter(this);
    setMainWindowReopener([this] { showMainWindow(); });

    buildMenu();
    buildTray();
    connect(&m_services.shortcuts, &ShortcutSettingsStore::bindingsChanged, this, [this] {
        registerHotKeys();
        refreshRecordingAction();
    });
    AppState& appState = m_services.appState;
    connect(&appState, &AppState::quickExportSessionChanged, this, [this] {
        if (m_services.appState.quickExportSession())
            openQuickExportWindow();
        else
            closeQuickExportWindow();
        applyDockIconPolicy();
    });
    connect(&appState, &AppState::openEditorPackageURLChanged, this, &ApplicationShell::applyDockIconPolicy);
    connect(&m_services.appSettings, &AppSettingsStore::hidesDockIconChanged, this, &ApplicationShell::applyDockIconPolicy);

    m_services.hotKeys.onToggleRecording = [this] { toggleRecording(); };
    m_services.hotKeys.onPauseResume = [this] { pauseOrResumeRecording(); };
    m_services.hotKeys.onAddFlag = [this] { addRecordingFlag(); };
}

ApplicationShell::~ApplicationShell()
{
    setMainWindowReopener({});
    setApplicationMenuOpener({});
    m_services.hotKeys.onToggleRecording = {};
    m_services.hotKeys.onPauseResume = {};
    m_services.hotKeys.onAddFlag = {};
    delete m_quickExport;
    delete m_indicator;
    delete m_tray;
}

RecordingIndicatorView* ApplicationShell::indicatorWindow() const
{
    return static_cast<RecordingIndicatorView*>(m_indicator.data());
}

QMessageBox* ApplicationShell::quitAlert() const { return static_cast<QMessageBox*>(m_quitAlert.data()); }

QWidget* ApplicationShell::quickExportWindow() const { return m_quickExport; }

void ApplicationShell::start()
{
    if (m_started)
        return;
    m_started = true;
    // The keys are taken before the window shows: a press the moment it appears already starts.
    registerHotKeys();
    showMainWindow();
    applyDockIconPolicy();
    pruneQuickExports(std::filesystem::file_time_type::clock::now());
    removeDeadExportLeftovers();
    QCoro::connect(scanForInterruptedRecordings(), this, [] {});
}

void ApplicationShell::buildMenu()
{
    m_menu = std::make_unique<QMenu>();
    m_recordingAction = m_menu->addAction(QString(), this, [this] {
        // From the menu a new recording starts on the recorder, which comes forward first.
        if (toggleRecordingAction(m_services.session->state(), true) == ToggleRecordingAction::requestStart) {
            m_services.appState.showRecorder(std::nullopt);
            showMainWindow();
        }
        toggleRecording();
    });
    m_menu->addSeparator();
    const std::pair<CaptureSourceKind, QString> kinds[] = {{CaptureSourceKind::display, QStringLiteral("Record Display")},
                                                           {CaptureSourceKind::window, QStringLiteral("Record Window…")},
                                                           {CaptureSourceKind::area, QStringLiteral("Record Area…")}};
    for (const auto& [kind, title] : kinds) {
        QAction* item = m_menu->addAction(title, this, [this, kind] { showRecorderFor(kind); });
        item->setObjectName(QStringLiteral("record-") + QString::fromUtf8(rawValue(kind).data()));
    }
    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("Show Pallastrome"), this, [this] { showMainWindow(); });
    m_menu->addAction(QStringLiteral("Projects"), this, [this] {
        m_services.appState.setScreen(ProjectsScreen{});
        showMainWindow();
    });
    m_menu->addAction(QStringLiteral("Settings…"), this, [this] {
        m_services.appState.setPendingSettingsCategory(std::nullopt);
        m_services.appState.setScreen(SettingsScreen{});
        showMainWindow();
    });
    m_menu->addAction(QStringLiteral("Import Video…"), this, [this] { chooseVideoToImport(); });
    m_menu->addSeparator();
    m_undoItem = m_menu->addAction(QString(), this, [this] {
        if (EditorView* editor = m_root->editor())
            editor->undoAction().trigger();
    });
    m_undoItem->setObjectName(QStringLiteral("editUndo"));
    m_redoItem = m_menu->addAction(QString(), this, [this] {
        if (EditorView* editor = m_root->editor())
            editor->redoAction().trigger();
    });
    m_redoItem->setObjectName(QStringLiteral("editRedo"));
    connect(m_menu.get(), &QMenu::aboutToShow, this, &ApplicationShell::refreshEditItems);
    refreshEditItems();
    m_menu->addAction(QStringLiteral("Help"), this, [] { desktopUrlOpener()(AppLinks::help()); });
    m_menu->addAction(QStringLiteral("Send Feedback…"), this, [] { openFeedbackMail(desktopUrlOpener()); });
    m_menu->addSeparator();
    QAction* quit = m_menu->addAction(QStringLiteral("Quit Pallastrome"), this, [this] {
        QCoro::connect(requestQuit(), this, [] {});
    });
    quit->setShortcut(QKeySequence::Quit);
    // Ctrl+Q works in the main window too, which has no menu bar of its own.
    m_root->addAction(quit);
    // Many desktops show no tray: the main window opens the same menu, by F10 as desktop programs
    // open their menu, or by a press on the application mark of its rail.
    auto* openMenu = new QAction(QStringLiteral("Open Menu"), m_root.get());
    openMenu->setShortcut(QKeySequence(Qt::Key_F10));
    connect(openMenu, &QAction::triggered, this, [this] { popUpMenu(nullptr); });
    m_root->addAction(openMenu);
    setApplicationMenuOpener([this](const QWidget* below) { popUpMenu(below); });
    refreshRecordingAction();
}

void ApplicationShell::popUpMenu(const QWidget* below)
{
    if (!below)
        for (const AppMark* mark : m_root->findChildren<AppMark*>())
            if (mark->isVisible()) {
                below = mark;
                break;
            }
    m_menu->popup(below ? below->mapToGlobal(QPoint(0, below->height() + 4)) : m_root->mapToGlobal(QPoint(16, 16)));
}

void ApplicationShell::buildTray()
{
    if (!m_options.isTrayAvailable())
        return;
    m_tray = new QSystemTrayIcon(m_idleIcon);
    m_tray->setToolTip(QStringLiteral("Pallastrome"));
    m_tray->setContextMenu(m_menu.get());
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            showMainWindow();
    });
    m_tray->show();
}

void ApplicationShell::registerHotKeys()
{
    const ShortcutSettingsStore& shortcuts = m_services.shortcuts;
    m_services.hotKeys.registerBinding(shortcuts.keyboardBinding(ShortcutAction::toggleRecording));
    m_services.hotKeys.registerSupplementalHotKeys(shortcuts.keyboardBinding(ShortcutAction::pauseResumeRecording),
                                                   shortcuts.keyboardBinding(ShortcutAction::addRecordingFlag));
    if (const auto& error = m_services.hotKeys.registrationError())
        AppLog::error(LogCategory::app, "The start/stop shortcut isn't available: %{public}s", {error->toStdString()});
}

void ApplicationShell::refreshRecordingAction()
{
    const auto& state = m_services.session->state();
    m_recordingAction->setText(
        recordingMenuTitle(state, m_services.shortcuts.keyboardBinding(ShortcutAction::toggleRecording)));
    const bool running = state.is<RecordingLifecycleState::Recording>() || state.is<RecordingLifecycleState::Paused>();
    if (m_tray && running != m_trayShowsRecording) {
        m_trayShowsRecording = running;
        m_tray->setIcon(running ? m_recordingIcon : m_idleIcon);
    }
}

void ApplicationShell::refreshEditItems()
{
    const EditorView* editor = m_root->editor();
    const bool shown = editor && editor->isVisible();
    for (auto [item, action] : {std::pair{m_undoItem, shown ? &editor->undoAction() : nullptr},
                                std::pair{m_redoItem, shown ? &editor->redoAction() : nullptr}}) {
        item->setVisible(action != nullptr);
        if (!action)
            continue;
        item->setText(action->text());
        item->setEnabled(action->isEnabled());
        item->setShortcut(action->shortcut());
    }
}

void ApplicationShell::toggleRecording()
{
    RecordingSessionControl& session = *m_services.session;
    const bool recorderShown = m_root->isVisible() && m_root->showsRecorder();
    switch (toggleRecordingAction(session.state(), recorderShown)) {
    case ToggleRecordingAction::stop: session.stopRecording(); break;
    case ToggleRecordingAction::discard: session.discardRecording(); break;
    case ToggleRecordingAction::requestStart:
        m_services.notifications.post(AppNotifications::toggleRecordingRequested);
        break;
    case ToggleRecordingAction::showRecorderAndRequestStart:
        // Never silent: the recorder comes forward and starts, or says why it can't.
        m_services.appState.showRecorder(std::nullopt);
        showMainWindow();
        m_services.notifications.post(AppNotifications::toggleRecordingRequested);
        break;
    case ToggleRecordingAction::nothing: break;
    }
}

void ApplicationShell::pauseOrResumeRecording()
{
    RecordingSessionControl& session = *m_services.session;
    if (pauseResumeAction(session.state()) == PauseResumeAction::pause)
        session.pauseRecording();
    else
        session.resumeRecording();
}

void ApplicationShell::addRecordingFlag() { m_services.session->addRecordingFlag(); }

void ApplicationShell::handleRecordingStateChange()
{
    refreshRecordingAction();
    applyDockIconPolicy();
    const auto& state = m_services.session->state();
    // The last recording's panel would be in the new one's pictures where the desktop can't leave
    // our windows out: it goes before the first picture is taken.
    using S = RecordingLifecycleState;
    if ((state.is<S::Preparing>() || state.is<S::Countdown>()) && m_services.appState.quickExportSession()
        && m_options.recordingsShowOwnWindows())
        m_services.appState.setQuickExportSession(std::nullopt);
    if (!recordingWindowsShowIndicator(state)) {
        // The main window comes forward as the recording ends or fails. The reset to idle that
        // follows leaves the windows as they are: raised again, the main window would cover the
        // quick-export panel that the finish has just brought forward.
        const bool alreadyForward = state.is<S::Idle>() && m_root->isVisible() && !(m_indicator && m_indicator->isVisible());
        if (m_indicator)
            m_indicator->close();
        if (!m_quitting && !alreadyForward)
            showMainWindow();
        return;
    }
    if (!m_indicator) {
        auto* indicator = new RecordingIndicatorView(*m_services.session);
        indicator->setAttribute(Qt::WA_DeleteOnClose);
        configureRecordingIndicatorWindow(indicator);
        placeRecordingIndicator(indicator);
        m_indicator = indicator;
    }
    // Shown and raised once per recording, not on every tick of its running time.
    if (!m_indicator->isVisible()) {
        m_indicator->show();
        m_indicator->raise();
    }
    // The main window steps aside only when the indicator took its place: without it nothing would
    // be left on screen to stop the recording with.
    if (m_indicator->isVisible())
        m_root->hide();
}

void ApplicationShell::applyDockIconPolicy()
{
    const auto conditions = dockIconConditions(m_services.appSettings.hidesDockIcon(), m_services.session->state(),
                                               m_services.appState);
    m_dockPolicy = DockIconPolicy::apply(conditions, m_root.get(), m_tray != nullptr, m_dockPolicy);
}

void ApplicationShell::showMainWindow()
{
    m_root->show();
    if (m_root->isMinimized())
        m_root->showNormal();
    m_root->raise();
    m_root->activateWindow();
}

void ApplicationShell::showRecorderFor(CaptureSourceKind kind)
{
    if (recordingWindowsShowIndicator(m_services.session->state()))
        return;
    m_services.appState.showRecorder(kind);
    showMainWindow();
}

void ApplicationShell::openQuickExportWindow()
{
    if (!m_quickExport) {
        auto* window = new QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setWindowTitle(quickExportWindowTitle);
        window->setWindowIcon(m_idleIcon);
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSizeConstraint(QLayout::SetFixedSize);
        QWidget* panel = m_options.makeQuickExportPanel(m_services);
        layout->addWidget(panel);
        // The panel draws its own rounded card; around it the window is see-through, or cut away.
        new RoundedWindowShape(*window, [panel = QPointer<QWidget>(panel)]() -> std::optional<QPainterPath> {
            if (const auto* view = qobject_cast<const QuickExportView*>(panel.data()))
                return view->cardOutline().translated(view->pos());
            return std::nullopt;
        });
        m_quickExport = window;
        // Closing the window ends the session; the panel cancels what it runs as it goes.
        connect(window, &QObject::destroyed, this, [this] {
            if (m_services.appState.quickExportSession())
                m_services.appState.setQuickExportSession(std::nullopt);
        });
        window->adjustSize();
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            window->move(screen->availableGeometry().center() - window->rect().center());
    }
    m_quickExport->show();
    bringQuickExportForward();
}

void ApplicationShell::bringQuickExportForward()
{
    // A main window shown again asks the desktop to activate it only once it is mapped, which puts
    // it over a panel raised before then: the panel comes forward when the main window is drawn.
    QWindow* main = m_root->windowHandle();
    if (m_root->isVisible() && main && !main->isExposed()) {
        m_quickExportAwaitsMainWindow = true;
        main->installEventFilter(this);
        return;
    }
    m_quickExportAwaitsMainWindow = false;
    if (m_quickExport && m_quickExport->isVisible()) {
        m_quickExport->raise();
        m_quickExport->activateWindow();
    }
}

void ApplicationShell::closeQuickExportWindow()
{
    if (m_quickExport)
        m_quickExport->close();
}

QCoro::Task<> ApplicationShell::scanForInterruptedRecordings()
{
    const QPointer<ApplicationShell> self(this);
    const auto folders = recoveryScanFolders(m_services.appSettings.recordingDirectory(), defaultRecordingsDirectory());
    std::vector<std::filesystem::path> recovered;
    for (const auto& folder : folders) {
        std::error_code error;
        if (!std::filesystem::is_directory(folder, error))
            continue;
        const auto result = co_await RecordingRecoveryService::shared().recoverInterruptedRecordings(folder);
        if (!self)
            co_return;
        if (!result.recovered.empty() || !result.failed.empty())
            AppLog::info(LogCategory::app, "Launch scan of %{private}s: %{public}d recovered, %{public}d not recoverable",
                         {folder.string(), std::to_string(result.recovered.size()), std::to_string(result.failed.size())});
        recovered.insert(recovered.end(), result.recovered.begin(), result.recovered.end());
    }
    if (!recovered.empty())
        announceRecoveredRecordings(recovered);
    emit recoveryScanFinished();
}

void ApplicationShell::announceRecoveredRecordings(const std::vector<std::filesystem::path>& packages)
{
    // A recovered recording is as new as a finished one: it heads the recent projects.
    RecentProjectsModel& recent = m_services.appState.recentProjects();
    for (const auto& package : packages)
        if (const auto recorded = recent.store().record(package); !recorded)
            AppLog::error(LogCategory::app, "Couldn't add a recovered recording to the recent projects");
    recent.reload();

    const bool one = packages.size() == 1;
    const QString title = one ? QStringLiteral("Recovered 1 recording")
                              : QStringLiteral("Recovered %1 recordings").arg(packages.size());
    auto* alert = new QMessageBox(QMessageBox::Information, title, title, QMessageBox::NoButton, m_root.get());
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setInformativeText(
        one ? QStringLiteral("“%1” was interrupted before it was saved. Everything it had recorded is kept as a project.")
                  .arg(QString::fromStdString(packages.front().stem().string()))
            : QStringLiteral("They were interrupted before they were saved. Everything they had recorded is kept as projects."));
    QAbstractButton* open = alert->addButton(one ? QStringLiteral("Open") : QStringLiteral("Show Projects"),
                                             QMessageBox::AcceptRole);
    alert->addButton(QStringLiteral("Later"), QMessageBox::RejectRole);
    alert->setDefaultButton(static_cast<QPushButton*>(open));
    const std::filesystem::path first = packages.front();
    connect(alert, &QMessageBox::buttonClicked, this, [this, open, one, first](QAbstractButton* button) {
        if (button != open)
            return;
        if (one)
            m_services.appState.openEditor(first, RecordingCompletionReport{{RecordingCompletionReport::Issue::recoveredMedia}});
        else
            m_services.appState.setScreen(ProjectsScreen{});
        showMainWindow();
    });
    m_recoveryNotice = alert;
    if (!recordingWindowsShowIndicator(m_services.session->state()))
        showMainWindow();
    alert->open();
}

QMessageBox* ApplicationShell::recoveryNotice() const { return static_cast<QMessageBox*>(m_recoveryNotice.data()); }

void ApplicationShell::handleInstanceRequest(const InstanceRequest& request)
{
    if (request.kind == InstanceRequest::Kind::open) {
        if (!ProjectPackageService::isProjectPackage(request.package)) {
            showMainWindow();
            auto* alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Couldn't Open Project"),
                                          QStringLiteral("“%1” isn't a Pallastrome project.")
                                              .arg(QString::fromStdString(request.package.filename().string())),
                                          QMessageBox::Ok, m_root.get());
            alert->setAttribute(Qt::WA_DeleteOnClose);
            alert->open();
            return;
        }
        // A recording in progress keeps its indicator; the project waits in the main window.
        m_services.appState.openEditor(request.package, std::nullopt);
    }
    if (!recordingWindowsShowIndicator(m_services.session->state()))
        showMainWindow();
}

void ApplicationShell::chooseVideoToImport()
{
    showMainWindow();
    auto* dialog = new QFileDialog(m_root.get(), QStringLiteral("Import Video"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilters({QStringLiteral("Videos (*.mp4 *.m4v *.mov)"), QStringLiteral("All Files (*)")});
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& file) {
        QCoro::connect(importVideo(file.toStdString()), this, [] {});
    });
    dialog->open();
}

QCoro::Task<> ApplicationShell::importVideo(std::filesystem::path file)
{
    QPointer<ApplicationShell> self(this);
    const auto imported =
        co_await ExistingVideoProjectImporter::importVideo(std::move(file), m_services.appSettings.recordingDirectory());
    if (!self)
        co_return;
    if (imported) {
        m_services.appState.openEditor(*imported, std::nullopt);
        showMainWindow();
        co_return;
    }
    const std::string description = imported.error().description();
    AppLog::error(LogCategory::app, "Existing-video import failed: %{public}s", {description});
    auto* alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Couldn't Create Project"),
                                  QString::fromStdString(description), QMessageBox::Ok, m_root.get());
    alert->setAttribute(Qt::WA_DeleteOnClose);
    showMainWindow();
    alert->open();
}

QCoro::Task<> ApplicationShell::requestQuit(QuitAskedBy askedBy)
{
    if (m_quitting)
        co_return;
    if (m_quitAlert)
        m_quitAlert->close();
    // The open project is written first, whoever asks: when it can't be, a quit the user asked for
    // stays so that its edits aren't lost, unless the user chooses to lose them.
    ProjectDocument* document = m_services.appState.openEditorDocument();
    const bool saved = !document || document->saveForLeaving();
    if (!saved && askedBy == QuitAskedBy::user) {
        offerUnsavedProjectChoices(document->packagePath());
        co_return;
    }
    co_await quitOnceRecordingEnds();
}

QCoro::Task<> ApplicationShell::quitOnceRecordingEnds()
{
    m_quitting = true;
    QPointer<ApplicationShell> self(this);
    const bool mayQuit = co_await m_services.coordinator->finishForTermination();
    if (!self)
        co_return;
    if (mayQuit) {
        m_options.quit();
        co_return;
    }
    m_quitting = false;
    offerFailedRecordingChoices();
}

void ApplicationShell::offerUnsavedProjectChoices(const std::filesystem::path& package)
{
    auto* alert = new QMessageBox(m_root.get());
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setIcon(QMessageBox::Warning);
    alert->setWindowTitle(QStringLiteral("Quit Pallastrome"));
    alert->setText(QStringLiteral("Your changes to “%1” couldn't be written to disk.")
                       .arg(QString::fromStdString(package.stem().string())));
    alert->setInformativeText(QStringLiteral("Pallastrome stays open so that nothing is lost. Check that the "
                                             "project's folder can be written to and has free space, then quit "
                                             "again. Quitting anyway loses the changes."));
    auto* reveal = alert->addButton(QStringLiteral("Show in Folder"), QMessageBox::ActionRole);
    auto* quitAnyway = alert->addButton(QStringLiteral("Quit Anyway"), QMessageBox::DestructiveRole);
    alert->setDefaultButton(alert->addButton(QMessageBox::Cancel));
    connect(alert, &QMessageBox::buttonClicked, this, [this, package, reveal, quitAnyway](QAbstractButton* button) {
        if (button == reveal)
            revealInFileManager(package);
        else if (button == quitAnyway)
            QCoro::connect(quitOnceRecordingEnds(), this, [] {});
    });
    m_quitAlert = alert;
    showMainWindow();
    alert->open();
}

void ApplicationShell::offerFailedRecordingChoices()
{
    const auto& state = m_services.session->state();
    const auto* failed = state.as<RecordingLifecycleState::Failed>();
    auto* alert = new QMessageBox(m_root.get());
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setIcon(QMessageBox::Warning);
    alert->setWindowTitle(QStringLiteral("Quit Pallastrome"));
    alert->setText(QStringLiteral("The last recording couldn't be turned into a project."));
    alert->setInformativeText(failed ? QString::fromStdString(failed->message)
                                     : QString::fromUtf8(RecordingCoordinator::finalizationFailedMessage));
    auto* reveal = alert->addButton(QStringLiteral("Show in Folder"), QMessageBox::ActionRole);
    auto* retry = alert->addButton(QStringLiteral("Try Recovery"), QMessageBox::ActionRole);
    auto* quitAnyway = alert->addButton(QStringLiteral("Quit Anyway"), QMessageBox::DestructiveRole);
    alert->addButton(QMessageBox::Cancel);
    connect(alert, &QMessageBox::buttonClicked, this, [this, reveal, retry, quitAnyway](QAbstractButton* button) {
        if (button == reveal) {
            if (const auto package = m_services.session->packageURL())
                revealInFileManager(*package);
        } else if (button == retry) {
            QCoro::connect(m_services.coordinator->retryRecovery(), this, [](bool) {});
        } else if (button == quitAnyway) {
            m_quitting = true;
            m_options.quit();
        }
    });
    m_quitAlert = alert;
    showMainWindow();
    alert->open();
}

bool ApplicationShell::eventFilter(QObject* watched, QEvent* event)
{
    if (m_quickExportAwaitsMainWindow && event->type() == QEvent::Expose && watched == m_root->windowHandle()
        && m_root->windowHandle()->isExposed())
        QMetaObject::invokeMethod(this, &ApplicationShell::bringQuickExportForward, Qt::QueuedConnection);
    if (watched == m_root.get() && event->type() == QEvent::Close && !m_quitting) {
        // With a tray icon the program stays there; without one, closing the main window quits.
        if (!m_tray) {
            event->ignore();
            QCoro::connect(requestQuit(), this, [] {});
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace pal
