#include "editor/screen/EditorView.h"

#include "appstate/AppState.h"
#include "editor/context/EditorContext.h"
#include "editor/context/EditorSelection.h"
#include "editor/inspectors/support/ReadoutFormats.h"
#include "editor/model/EditorViewModel.h"
#include "editor/screen/EditorPlaceholders.h"
#include "editor/screen/EditorSession.h"
#include "editor/screen/InspectorSwitcher.h"
#include "editor/screen/PreviewModeController.h"
#include "appstate/ShortcutKeyCatcher.h"
#include "appstate/ShortcutSettings.h"
#include "export/ExportSettingsStore.h"
#include "export/ui/CopyFrameButtonView.h"
#include "export/ui/ExportButtonView.h"
#include "export/ui/ExportPresentation.h"
#include "ui/controls/ButtonStyles.h"
#include "ui/controls/KeyboardOperable.h"
#include "ui/controls/KitAccessibility.h"
#include "ui/controls/MenuTitle.h"
#include "ui/controls/TextAndSymbol.h"
#include "ui/tokens/Theme.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace pal {

namespace {

constexpr qreal topBarButtonSize = 30;
constexpr double fallbackFramesPerSecond = 30;

QString shortcutSuffix(const QAction& action)
{
    const QString keys = action.shortcut().toString(QKeySequence::NativeText);
    return keys.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(keys);
}

// Tells the screen when its crop window shows, hides or goes.
class VisibilityWatcher : public QObject {
public:
    VisibilityWatcher(QWidget* watched, std::function<void(bool)> changed)
        : QObject(watched), m_changed(std::move(changed))
    {
        watched->installEventFilter(this);
    }
    ~VisibilityWatcher() override { m_changed(false); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            m_changed(true);
        else if (event->type() == QEvent::Hide)
            m_changed(false);
        return false;
    }

private:
    std::function<void(bool)> m_changed;
};

} // namespace

EditorView::EditorView(std::unique_ptr<EditorSession> session, const EditorPlugIns& plugIns,
                           EditorViewServices services, std::optional<RecordingCompletionReport> report,
                           QWidget* parent)
    : QWidget(parent)
    , m_session(std::move(session))
    , m_services(std::move(services))
    , m_makeCropWindow(plugIns.cropWindow)
    , m_makePreviewMode(plugIns.previewMode)
    , m_report(std::move(report))
{
    m_previewMode = new PreviewModeController(this);
    connect(m_previewMode, &PreviewModeController::isActiveChanged, this, &EditorView::previewModeChanged);
    setObjectName(QStringLiteral("editorScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_body = new QWidget(this);
    outer->addWidget(m_body);

    auto* column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_topBar = buildTopBar(plugIns);
    column->addWidget(m_topBar);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(buildStageColumn(plugIns), 1);
    m_inspector = new InspectorPanel(m_session->context(), plugIns, m_body);
    row->addWidget(m_inspector);
    column->addLayout(row, 1);
    buildActions();
    connect(qApp, &QApplication::focusChanged, this, &EditorView::takeBackLostKeys);
    // A tab's inspector is made the first time it shows: its controls join the order once it is.
    connect(&m_session->context().selection, &EditorSelection::inspectorTabChanged, this,
            [this] { QMetaObject::invokeMethod(this, &EditorView::orderTabStops, Qt::QueuedConnection); });

    ProjectDocument& document = m_session->document();
    EditorViewModel& model = m_session->viewModel();
    connect(&document, &ProjectDocument::historyChanged, this, &EditorView::refreshHistory);
    connect(&document, &ProjectDocument::saveStateChanged, this, &EditorView::refreshSaveState);
    connect(&document, &ProjectDocument::projectChanged, this, &EditorView::refreshTime);
    connect(&model.playbackClock(), &EditorPlaybackClock::currentTimeChanged, this, &EditorView::refreshTime);
    connect(&model, &EditorViewModel::durationChanged, this, &EditorView::refreshTime);
    connect(&model, &EditorViewModel::compositionSwapped, this, &EditorView::refreshTime);
    connect(&model, &EditorViewModel::mediaLoadWarningsChanged, this, &EditorView::refreshMediaWarnings);
    // Where the video runs out moves with the pieces.
    connect(&model, &EditorViewModel::screenPicturesExtentChanged, this, &EditorView::refreshMediaWarnings);
    connect(&document, &ProjectDocument::projectChanged, this, &EditorView::refreshMediaWarnings);
    connect(&model, &EditorViewModel::loadErrorChanged, this, [this] {
        refreshMediaWarnings();
        if (m_session->viewModel().loadError())
            showLoadError();
    });
    refreshHistory();
    refreshTime();
    refreshSaveState();
    refreshMediaWarnings();
    m_services.appState.setOpenEditorDocument(&document);
}

EditorView::~EditorView()
{
    // The parts hold the session's objects: they go first, then the session saves and stops, with
    // nothing here left to hear of it.
    for (QObject* source : std::initializer_list<QObject*>{&m_session->document(), &m_session->viewModel(),
                                                           &m_session->viewModel().playbackClock()})
        disconnect(source, nullptr, this, nullptr);
    // The full-screen preview's view uses the session too; the window goes back out of the full
    // screen the preview put it in.
    delete m_previewModeView;
    delete m_leftPreviewModeView;
    m_previewMode->exit();
    delete m_cropWindow;
    delete m_alert;
    delete m_body;
    m_session.reset();
}

QWidget* EditorView::buildTopBar(const EditorPlugIns& plugIns)
{
    auto* bar = new QWidget(m_body);
    bar->setObjectName(QStringLiteral("editorTopBar"));
    bar->setFixedHeight(topBarHeight);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(Theme::spaceM, 0, Theme::spaceL, 0);
    row->setSpacing(Theme::spaceS);

    m_close = new GhostIconButton(QStringLiteral("chevron.left"), topBarButtonSize, QStringLiteral("Close Project"), bar);
    connect(m_close, &QAbstractButton::clicked, this, [this] { requestClose(); });
    row->addWidget(m_close);
    m_title = makePlainLabel(packageDisplayName(m_session->packagePath()), Theme::font(17, QFont::Bold),
                             Theme::textPrimary(), bar);
    m_title->setObjectName(QStringLiteral("editorTitle"));
    m_title->setTextInteractionFlags(Qt::NoTextInteraction);
    m_title->setMinimumWidth(60);
    m_title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    row->addWidget(m_title, 0);
    m_saveWarning = makePlainLabel(QStringLiteral("Not Saved"), Theme::font(12, QFont::DemiBold), Theme::danger(), bar);
    m_saveWarning->setToolTip(QStringLiteral("The project couldn't be written to disk. Your changes are kept while "
                                             "the editor stays open."));
    row->addWidget(m_saveWarning);
    row->addStretch(1);

    m_undoButton = new GhostIconButton(QStringLiteral("arrow.uturn.backward"), topBarButtonSize, QStringLiteral("Undo"), bar);
    m_redoButton = new GhostIconButton(QStringLiteral("arrow.uturn.forward"), topBarButtonSize, QStringLiteral("Redo"), bar);
    row->addWidget(m_undoButton);
    row->addWidget(m_redoButton);
    row->addSpacing(Theme::spaceM);

    m_cropButton = new GlassIconButton(QStringLiteral("crop"), topBarButtonSize, QStringLiteral("Crop"), false, bar);
    m_cropButton->setToggle(true); // on while the crop window is open
    connect(m_cropButton, &QAbstractButton::clicked, this, &EditorView::showCropWindow);
    row->addWidget(m_cropButton);
    m_fullScreenButton = new GlassIconButton(QStringLiteral("arrow.up.left.and.arrow.down.right"), topBarButtonSize,
                                             QStringLiteral("Full-Screen Preview"), false, bar);
    m_fullScreenButton->setToggle(true);
    // The preview's own mode follows this state; without a preview there is nothing to enlarge.
    m_fullScreenButton->setEnabled(bool(plugIns.stage));
    connect(m_fullScreenButton, &QAbstractButton::clicked, this, &EditorView::enterPreviewMode);
    row->addWidget(m_fullScreenButton);

    EditorContext& context = m_session->context();
    ExportSettingsStore& exportSettings = context.settings.exportSettings;
    EditorViewModel* model = &m_session->viewModel();
    m_copyFrame = new CopyFrameButtonView(m_session->document(), [model] { return model->currentTime(); },
                                          exportSettings.resolution(), {}, nullptr, bar);
    connect(&exportSettings, &ExportSettingsStore::resolutionChanged, m_copyFrame,
            [copy = m_copyFrame](ExportResolutionPreset resolution) { copy->setResolution(resolution); });
    row->addWidget(m_copyFrame);
    m_export = new ExportButtonView(m_session->document(), exportSettings, m_services.exportRunner,
                                    context.notifications, {}, bar);
    row->addWidget(m_export);
    return bar;
}

QWidget* EditorView::buildStageColumn(const EditorPlugIns& plugIns)
{
    EditorContext& context = m_session->context();
    m_splitter = new QSplitter(Qt::Vertical, m_body);
    m_splitter->setObjectName(QStringLiteral("editorSplitter"));
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setHandleWidth(int(Theme::spaceS));

    auto* stageColumn = new QWidget(m_splitter);
    stageColumn->setMinimumHeight(minimumStageHeight);
    auto* stageLayout = new QVBoxLayout(stageColumn);
    stageLayout->setContentsMargins(Theme::spaceL, Theme::spaceXS, Theme::spaceM, 0);
    stageLayout->setSpacing(Theme::spaceS);
    m_stage = plugIns.stage ? plugIns.stage(context) : nullptr;
    if (!m_stage)
        m_stage = makeStagePlaceholder();
    stageLayout->addWidget(m_stage, 1);

    auto* readouts = new QHBoxLayout;
    readouts->setContentsMargins(0, 0, 0, 0);
    m_mediaWarning = makePlainLabel(QString(), Theme::font(12, QFont::Medium), QColor::fromRgbF(1.0f, 0.62f, 0.04f),
                                    stageColumn);
    m_mediaWarning->setObjectName(QStringLiteral("mediaWarning"));
    m_time = makePlainLabel(QString(), Theme::font(13, QFont::Medium, Theme::FontDesign::monospaced),
                            Theme::textSecondary(), stageColumn);
    m_time->setObjectName(QStringLiteral("timeReadout"));
    readouts->addWidget(m_mediaWarning, 1);
    readouts->addWidget(m_time, 0, Qt::AlignRight);
    stageLayout->addLayout(readouts);

    auto* timelineHolder = new QWidget(m_splitter);
    auto* timelineLayout = new QVBoxLayout(timelineHolder);
    timelineLayout->setContentsMargins(Theme::spaceL, 0, Theme::spaceM, Theme::spaceL);
    m_timeline = plugIns.timelinePanel ? plugIns.timelinePanel(context) : nullptr;
    if (!m_timeline)
        m_timeline = makeTimelinePlaceholder();
    timelineLayout->addWidget(m_timeline);

    m_splitter->addWidget(stageColumn);
    m_splitter->addWidget(timelineHolder);
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 0);
    m_splitter->setSizes({600, initialTimelineHeight});
    // The bar between the stage and the timeline, as a screen reader hears it.
    QSplitterHandle* handle = m_splitter->handle(1);
    handle->setObjectName(QStringLiteral("stageTimelineDivider"));
    handle->setAccessibleName(QStringLiteral("Stage and Timeline Divider"));
    announceAs(*handle, AnnouncedRole::separator);
    connect(m_splitter, &QSplitter::splitterMoved, this, &EditorView::updateMaximumPanelHeight);
    return m_splitter;
}

void EditorView::buildActions()
{
    const auto add = [this](const QKeySequence& keys, auto&& run) {
        auto* action = new QAction(this);
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, std::forward<decltype(run)>(run));
        addAction(action);
        return action;
    };
    EditorViewModel* model = &m_session->viewModel();
    ProjectDocument* document = &m_session->document();
    add(QKeySequence(Qt::Key_Space), [model] { model->isPlaying() ? model->pause() : model->play(); })
        ->setText(QStringLiteral("Play/Pause"));
    add(QKeySequence(Qt::Key_Left), [this] { stepFrame(-1); })->setText(QStringLiteral("Previous Frame"));
    add(QKeySequence(Qt::Key_Right), [this] { stepFrame(1); })->setText(QStringLiteral("Next Frame"));
    add(QKeySequence(Qt::Key_Escape), [this] { m_session->screenState().clearSelection(); })
        ->setText(QStringLiteral("Clear Selection"));
    // The preview-mode key follows the user's binding; inside the mode its own view takes it to leave.
    m_previewModeKey = new ShortcutKeyCatcher(
        this, &m_session->context().settings.shortcuts,
        {{ShortcutAction::enterPreviewMode, [this] { isPreviewFullScreen() ? exitPreviewMode() : enterPreviewMode(); }}});
    m_undo = add(QKeySequence(Qt::CTRL | Qt::Key_Z), [document] { document->undo(); });
    m_redo = add(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), [document] { document->redo(); });
    connect(m_undoButton, &QAbstractButton::clicked, m_undo, &QAction::trigger);
    connect(m_redoButton, &QAbstractButton::clicked, m_redo, &QAction::trigger);
}

QMessageBox* EditorView::alert() const { return m_alert; }

bool EditorView::isPreviewFullScreen() const { return m_previewMode->isActive(); }

void EditorView::enterPreviewMode()
{
    if (!m_fullScreenButton->isEnabled())
        return;
    m_previewMode->enter(window());
}

void EditorView::exitPreviewMode()
{
    m_previewMode->exit();
}

void EditorView::previewModeChanged(bool active)
{
    m_fullScreenButton->setActive(active);
    // Nothing of the editor reacts while the mode is on: its keys and controls are off with it.
    for (QAction* action : actions())
        action->setEnabled(!active);
    if (active) {
        QPointer<EditorView> self(this);
        QWidget* view = m_makePreviewMode ? m_makePreviewMode(m_session->context(), [self] {
            if (self)
                self->exitPreviewMode();
        })
                                          : nullptr;
        if (!view)
            view = makeStagePlaceholder();
        // The mode covers the whole window, the shell's own parts around the editor included.
        QWidget* host = window();
        view->setParent(host);
        view->setGeometry(host->rect());
        m_body->setEnabled(false);
        m_body->hide();
        view->raise();
        view->show();
        view->setFocus(Qt::OtherFocusReason);
        m_previewModeView = view;
    } else {
        // The mode may end from inside its own view's key or button handler: the view goes once that is over.
        if (m_previewModeView) {
            // Off at once: until it is gone its keys must not answer any more.
            m_previewModeView->setEnabled(false);
            m_previewModeView->hide();
            m_previewModeView->deleteLater();
            m_leftPreviewModeView = m_previewModeView;
            m_previewModeView = nullptr;
        }
        m_body->setEnabled(true);
        m_body->show();
        refreshHistory();
        // The keys go to the editor again, not to whatever field Qt would pick next.
        m_stage->setFocus(Qt::OtherFocusReason);
    }
    emit previewFullScreenChanged(active);
}

void EditorView::takeBackLostKeys(QWidget* old, QWidget* now)
{
    // A control that goes while it has the keys (hidden when the selection it edits clears, or rebuilt)
    // leaves them to whatever Qt finds next in the window, often the way back, which Space would then
    // press. They go to the stage instead, as when the full-screen preview ends. `old` may be in the
    // middle of its destruction when `now` is null: only a hidden `old` is looked at.
    const bool lost = now == nullptr || (old && !old->isVisible() && isAncestorOf(old));
    if (!lost || !isVisible() || !isActiveWindow() || isPreviewFullScreen())
        return;
    QMetaObject::invokeMethod(
        this,
        [this, now = QPointer<QWidget>(now)] {
            // Only if nothing has taken the keys since (a `now` deleted meanwhile left them nowhere).
            if (QApplication::focusWidget() == now && isVisible() && isActiveWindow() && !isPreviewFullScreen())
                m_stage->setFocus(Qt::OtherFocusReason);
        },
        Qt::QueuedConnection);
}

QAbstractButton& EditorView::closeButton() const { return *m_close; }
QAbstractButton& EditorView::cropButton() const { return *m_cropButton; }
QAbstractButton& EditorView::fullScreenButton() const { return *m_fullScreenButton; }

QString EditorView::shownTitle() const { return m_title->text(); }
QString EditorView::shownTime() const { return m_time->text(); }
QString EditorView::shownSaveWarning() const { return m_saveWarning->isHidden() ? QString() : m_saveWarning->text(); }
QString EditorView::shownMediaWarning() const { return m_mediaWarning->text(); }

void EditorView::refreshHistory()
{
    const ProjectDocument& document = m_session->document();
    const auto name = [](const char* verb, const std::optional<std::string>& edit) {
        return edit ? QStringLiteral("%1 %2").arg(QLatin1String(verb), QString::fromStdString(*edit)) : QString::fromLatin1(verb);
    };
    const QString undo = name("Undo", document.undoActionName());
    const QString redo = name("Redo", document.redoActionName());
    // The actions' titles show in menus; the buttons' tips and names are plain text.
    m_undo->setText(menuTitle(undo));
    m_redo->setText(menuTitle(redo));
    m_undo->setEnabled(document.canUndo());
    m_redo->setEnabled(document.canRedo());
    m_undoButton->setEnabled(document.canUndo());
    m_redoButton->setEnabled(document.canRedo());
    m_undoButton->setToolTip(undo + shortcutSuffix(*m_undo));
    m_redoButton->setToolTip(redo + shortcutSuffix(*m_redo));
    m_undoButton->setAccessibleName(undo);
    m_redoButton->setAccessibleName(redo);
}

void EditorView::refreshTime()
{
    EditorViewModel& model = m_session->viewModel();
    const double total = model.screenMapper().timelineDuration();
    m_time->setText(QStringLiteral("%1 / %2").arg(playbackTimeLabel(model.currentTime()), playbackTimeLabel(total)));
}

void EditorView::refreshSaveState()
{
    m_saveWarning->setVisible(m_session->document().saveState() == ProjectSaveState::failed);
}

void EditorView::refreshMediaWarnings()
{
    QStringList lines;
    // What an alert told once stays readable under the stage.
    if (const auto& error = m_session->viewModel().loadError())
        lines << QString::fromStdString(*error);
    if (const auto end = m_session->viewModel().screenPicturesEndTime())
        lines << QStringLiteral("This recording's video ends at %1.").arg(playbackTimeLabel(*end));
    for (const EditorProjectLoadWarning warning : m_session->viewModel().mediaLoadWarnings())
        lines << QString::fromUtf8(loadWarningMessage(warning).data());
    m_mediaWarning->setText(lines.join(QLatin1Char(' ')));
}

void EditorView::stepFrame(int direction)
{
    EditorViewModel& model = m_session->viewModel();
    const auto fps = m_session->document().project().source.fps;
    const double frame = 1.0 / (fps > 0 ? double(fps) : fallbackFramesPerSecond);
    if (model.isPlaying())
        model.pause();
    model.seek(model.currentTime() + direction * frame);
}

void EditorView::updateMaximumPanelHeight()
{
    const int available = m_splitter->height() - m_splitter->handleWidth() - minimumStageHeight;
    m_session->screenState().setMaximumPanelHeight(std::max(0, available));
}

int EditorView::timelinePanelHeight() const { return m_splitter->sizes().value(1); }

void EditorView::setTimelinePanelHeight(int height)
{
    const int total = m_splitter->height() - m_splitter->handleWidth();
    const int panel = std::clamp(height, 0, std::max(0, total - minimumStageHeight));
    m_splitter->setSizes({total - panel, panel});
    updateMaximumPanelHeight();
}

void EditorView::showAlert(QMessageBox* alert)
{
    delete m_alert;
    alert->setAttribute(Qt::WA_DeleteOnClose);
    m_alert = alert;
    if (isVisible())
        alert->open();
}

void EditorView::offerReveal(QMessageBox* alert)
{
    auto* reveal = alert->addButton(QStringLiteral("Show in Folder"), QMessageBox::ActionRole);
    connect(reveal, &QAbstractButton::clicked, this, [this] {
        if (m_services.reveal)
            m_services.reveal(m_session->packagePath());
    });
    // With a second button Qt finds no way out for Escape by itself.
    alert->setEscapeButton(QMessageBox::Ok);
}

void EditorView::showLoadError()
{
    auto* alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Couldn't Play Recording"),
                                  QString::fromStdString(*m_session->viewModel().loadError()), QMessageBox::Ok, this);
    alert->setInformativeText(QStringLiteral("The project is open; its settings can still be changed and exported "
                                             "once the video is back in its package."));
    offerReveal(alert);
    showAlert(alert);
}

void EditorView::showReport(const RecordingCompletionReport& report)
{
    auto* alert = new QMessageBox(QMessageBox::Information, QStringLiteral("Recording Saved with Issues"),
                                  QStringLiteral("The recording was saved, but not everything went as planned."),
                                  QMessageBox::Ok, this);
    alert->setInformativeText(quickExportReportLine(report));
    showAlert(alert);
}

bool EditorView::saveBeforeLeaving()
{
    if (m_session->document().saveForLeaving())
        return true;
    auto* alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Couldn't Save Project"),
                                  QStringLiteral("Your changes to “%1” couldn't be written to disk.").arg(shownTitle()),
                                  QMessageBox::Ok, this);
    alert->setInformativeText(QStringLiteral("The editor stays open so that nothing is lost. Check that the "
                                             "project's folder can be written to and has free space, then try "
                                             "again."));
    offerReveal(alert);
    showAlert(alert);
    refreshSaveState();
    return false;
}

bool EditorView::requestClose()
{
    m_session->viewModel().pause();
    if (!saveBeforeLeaving())
        return false;
    if (m_cropWindow)
        m_cropWindow->close();
    AppState& appState = m_services.appState;
    // The shell lets this screen go once the screen changes: nothing of it is touched after that.
    appState.setOpenEditorPackageURL(std::nullopt);
    appState.setScreen(ProjectsScreen{});
    return true;
}

void EditorView::showCropWindow()
{
    if (!m_cropWindow) {
        QWidget* window = m_makeCropWindow ? m_makeCropWindow(m_session->context()) : nullptr;
        if (!window)
            window = makeCropWindowPlaceholder();
        window->setParent(this, window->windowFlags() | Qt::Window);
        window->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<EditorView> self(this);
        new VisibilityWatcher(window, [self](bool shown) {
            if (!self)
                return;
            self->m_session->screenState().setCropWindowShown(shown);
            self->m_cropButton->setActive(shown);
        });
        m_cropWindow = window;
    }
    m_cropWindow->show();
    m_cropWindow->raise();
    m_cropWindow->activateWindow();
}

void EditorView::paintEvent(QPaintEvent*)
{
    // The inspector column sits on a slightly raised surface with a hairline at its leading edge.
    QPainter painter(this);
    const QRect column = m_inspector->geometry().translated(m_body->pos());
    painter.fillRect(column, Theme::withOpacity(Theme::surface(), 0.45));
    painter.setPen(QPen(Theme::hairline(), 1));
    painter.drawLine(column.topLeft(), column.bottomLeft());
}

void EditorView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateMaximumPanelHeight();
}

void EditorView::orderTabStops()
{
    std::vector<QWidget*> order;
    for (QWidget* part : {m_topBar, static_cast<QWidget*>(m_inspector), static_cast<QWidget*>(m_splitter)}) {
        // Each part's stops as its widgets hold them: an inspector's list made again after an edit
        // keeps its place on the page.
        const std::vector<QWidget*> stops = focusableInWidgetOrder(*part);
        order.insert(order.end(), stops.begin(), stops.end());
    }
    chainTabStops(order);
}

bool EditorView::focusNextPrevChild(bool next)
{
    orderTabStops();
    return QWidget::focusNextPrevChild(next);
}

void EditorView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    updateMaximumPanelHeight();
    orderTabStops();
    // The screen comes up with the keys on its stage. Left without a holder, the window would give them
    // to its first control when it is next activated (after an alert, say): the way back, which Space
    // would then press.
    if (const QWidget* holder = window()->focusWidget(); !holder || !isAncestorOf(holder))
        m_stage->setFocus(Qt::OtherFocusReason);
    if (m_shownOnce) {
        if (m_alert && !m_alert->isVisible())
            m_alert->open();
        return;
    }
    m_shownOnce = true;
    if (m_report && !m_report->issues.empty() && !m_alert)
        showReport(*m_report);
    else if (m_alert)
        m_alert->open();
}

} // namespace pal
