#include "app/shell/RootView.h"

#include "app/shell/ShellRules.h"
#include "app/shell/ShellServices.h"
#include "appstate/NavigationRail.h"
#include "appstate/RailFrame.h"
#include "appstate/WindowChrome.h"
#include "editor/audio/OverlayMoviePlayer.h"
#include "editor/model/EditorFollowers.h"
#include "editor/screen/EditorPlugInRegistry.h"
#include "editor/screen/EditorSession.h"
#include "editor/screen/EditorView.h"
#include "library/ProjectsView.h"
#include "library/StillFrameThumbnailProvider.h"
#include "platform/log/AppLog.h"
#include "platform/system/FileManagerReveal.h"
#include "recorder/RecordingSessionControl.h"
#include "recorder/layout/CompactRecorderBar.h"
#include "recorder/layout/FullRecorderLayout.h"
#include "recorder/layout/RecorderView.h"
#include "platform/capture/PermissionProbes.h"
#include "recorder/screen/RecorderScreenModels.h"
#include "recording/RecordingMediaValidator.h"
#include "recording/RecordingRecoveryService.h"
#include "settings/ExportSettingsStoreChoices.h"
#include "settings/SettingsView.h"
#include "ui/controls/ActivityIndicator.h"
#include "ui/controls/TextAndSymbol.h"
#include "ui/surfaces/AmbientBackdrop.h"
#include "ui/surfaces/GlassSurfaces.h"
#include "ui/tokens/Theme.h"

#include <QCursor>
#include <QLabel>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QScopeGuard>
#include <QWindow>

namespace pal {

namespace {

// The screens other than the recorder paint the ambient backdrop behind the rail.
class RailedScreen : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        paintAmbientBackdrop(painter, rect());
    }
};

// Dims the window over the screen it had while a project loads, with a card saying which one: a
// large project takes seconds to read and lay out, and the click that asked for it must show at once.
class OpeningVeil : public QWidget {
public:
    explicit OpeningVeil(QWidget* parent) : QWidget(parent)
    {
        // Only a sign: the window under it still answers, so a load can be left by going elsewhere.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* centre = new QVBoxLayout(this);
        auto* card = new GlassPanel(18, 0.9, 12);
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(22, 16, 24, 16);
        row->setSpacing(12);
        row->addWidget(new ActivityIndicator(18), 0, Qt::AlignVCenter);
        m_label = makePlainLabel({}, Theme::font(13, QFont::Medium, Theme::FontDesign::rounded), Theme::textPrimary(), card);
        m_label->setObjectName(QStringLiteral("openingProject"));
        row->addWidget(m_label, 0, Qt::AlignVCenter);
        centre->addWidget(card, 0, Qt::AlignCenter);
        hide();
    }

    void setProjectName(const QString& name)
    {
        m_label->setText(QStringLiteral("Opening \u201C%1\u201D\u2026").arg(name));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Theme::withOpacity(Theme::windowBackground(), 0.55));
    }

private:
    QLabel* m_label = nullptr;
};

bool sameScreen(const std::optional<AppScreen>& shown, const AppScreen& wanted)
{
    return shown && *shown == wanted;
}

bool isUsableVideo(const std::filesystem::path& movie)
{
    return RecordingMediaValidator::validateVideo(movie).has_value();
}

} // namespace

RootView::RootView(ShellServices& services, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_services(services)
{
    setWindowTitle(windowTitle);
    setAttribute(Qt::WA_DeleteOnClose, false);
    // The compact bar is a rounded card: around it the window is see-through, or cut away where no
    // compositor runs. Every other screen fills the window.
    m_shape = new RoundedWindowShape(*this, [this]() -> std::optional<QPainterPath> {
        const RecorderView* recorder = recorderView();
        const CompactRecorderBar* bar = recorder ? recorder->compactBar() : nullptr;
        if (!bar || !bar->isVisible())
            return std::nullopt;
        return bar->outline().translated(bar->mapTo(this, QPoint(0, 0)));
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_metrics = new ShellMetricsReader(this);
    connect(m_metrics, &ShellMetricsReader::metricsChanged, this, &RootView::applyMetricsToRails);

    AppState& appState = m_services.appState;
    connect(&appState, &AppState::screenChanged, this, &RootView::screenChanged);
    connect(&appState, &AppState::recorderPresentationChanged, this, &RootView::applySizeLimits);
    // The recorder makes its full layout, rail included, anew when it leaves the compact bar: once it
    // has, that rail takes the window's metrics as every other screen's does.
    connect(&appState, &AppState::recorderPresentationChanged, this,
            [this] { QMetaObject::invokeMethod(this, &RootView::applyMetricsToRails, Qt::QueuedConnection); });
    m_openingVeil = new OpeningVeil(this);
    // A move to the recorder takes the presentation from the setting first.
    screenChanged();
}

RootView::~RootView()
{
    // The recorder's views hold its models: they go first.
    delete m_content;
    m_content = nullptr;
    delete m_editorHolder;
}

RecorderView* RootView::recorderView() const { return m_recorderView; }

EditorView* RootView::editor() const { return m_editor; }

QMessageBox* RootView::openProjectAlert() const { return m_openAlert; }

QWidget* RootView::openingNotice() const { return m_openingVeil; }

void RootView::showOpening(const std::filesystem::path& package)
{
    auto* veil = static_cast<OpeningVeil*>(m_openingVeil);
    veil->setProjectName(QString::fromStdString(package.stem().string()));
    veil->setGeometry(rect());
    veil->raise();
    veil->show();
}

void RootView::hideOpening() { m_openingVeil->hide(); }

bool RootView::showsRecorder() const { return std::holds_alternative<RecorderScreen>(m_services.appState.screen()); }

void RootView::screenChanged()
{
    AppState& appState = m_services.appState;
    const bool toRecorder = std::holds_alternative<RecorderScreen>(appState.screen());
    if (toRecorder && !(m_shownScreen && std::holds_alternative<RecorderScreen>(*m_shownScreen)))
        appState.setRecorderPresentation(m_services.appSettings.usesCompactRecorderByDefault()
                                             ? RecorderPresentation::compact
                                             : RecorderPresentation::full);
    showScreen();
}

void RootView::showScreen()
{
    const AppScreen wanted = m_services.appState.screen();
    if (!sameScreen(m_shownScreen, wanted)) {
        const auto* editor = std::get_if<EditorScreen>(&wanted);
        if (editor && !(m_editorHolder && m_editorPackage == editor->packageURL)) {
            // The window stays as it is until the project has loaded.
            loadProject(*editor);
            return;
        }
        if (m_loadingPackage) {
            // A project still loading is given up: the one open before stays open.
            m_loadingPackage.reset();
            hideOpening();
            m_services.appState.setOpenEditorPackageURL(m_editorHolder ? std::optional(m_editorPackage)
                                                                       : std::nullopt);
        }
        ++m_loadGeneration;
        replaceContent(wanted);
    }
    applySizeLimits();
}

void RootView::replaceContent(const AppScreen& wanted)
{
    QWidget* previous = m_content;
    if (previous) {
        layout()->removeWidget(previous);
        previous->hide();
    }
    m_recorderView = nullptr;
    QWidget* next = std::visit(
        [this](const auto& screen) -> QWidget* {
            using S = std::decay_t<decltype(screen)>;
            if constexpr (std::is_same_v<S, RecorderScreen>)
                return buildRecorder();
            else if constexpr (std::is_same_v<S, ProjectsScreen>)
                return buildProjects();
            else if constexpr (std::is_same_v<S, SettingsScreen>)
                return buildSettings();
            else
                return m_editorHolder.data();
        },
        wanted);
    if (previous && previous != next) {
        if (previous != m_editorHolder)
            delete previous;
        else if (m_services.appState.openEditorPackageURL() != std::optional(m_editorPackage))
            discardEditor();
    }
    if (!std::holds_alternative<RecorderScreen>(wanted)) {
        m_recorderModel.reset();
        m_recorderModels.reset();
    }
    m_content = next;
    layout()->addWidget(m_content);
    m_content->show();
    m_shownScreen = wanted;
    applyMetricsToRails();
    if (m_recorderModel && isVisible())
        m_recorderModel->prepareOnAppear();
    applySizeLimits();
}

void RootView::loadProject(const EditorScreen& screen)
{
    if (m_loadingPackage == screen.packageURL)
        return;
    m_loadingPackage = screen.packageURL;
    showOpening(screen.packageURL);
    const std::uint64_t generation = ++m_loadGeneration;
    QCoro::connect(LoadedEditorProject::load(screen.packageURL, &isUsableVideo), this,
                   [this, generation, screen](LoadedEditorProject::Result loaded) {
                       // A later request (another project, another screen) has taken over.
                       if (generation != m_loadGeneration)
                           return;
                       m_loadingPackage.reset();
                       // The veil stays over the window while the editor is built: that too takes a
                       // moment for a large project.
                       const auto hideVeil = qScopeGuard([this] { hideOpening(); });
                       // The user went back to the screen shown while it loaded: the project doesn't open.
                       const auto* wanted = std::get_if<EditorScreen>(&m_services.appState.screen());
                       if (!wanted || wanted->packageURL != screen.packageURL) {
                           m_services.appState.setOpenEditorPackageURL(
                               m_editorHolder ? std::optional(m_editorPackage) : std::nullopt);
                           return;
                       }
                       projectLoaded(screen, std::move(loaded));
                   });
}

void RootView::projectLoaded(const EditorScreen& screen, LoadedEditorProject::Result loaded)
{
    if (!loaded) {
        AppLog::error(LogCategory::app, "Couldn't open a project for the editor: %{public}s",
                      {loaded.error().description()});
        refuseProject(screen.packageURL, loaded.error().description());
        return;
    }
    // The editor of another project closes once this one shows, saving first: when its edits can't be
    // written it stays, saying so, and this project doesn't open.
    if (m_editor && !m_editor->saveBeforeLeaving()) {
        AppState& appState = m_services.appState;
        appState.setOpenEditorPackageURL(m_editorPackage);
        appState.setScreen(EditorScreen{m_editorPackage, std::nullopt});
        return;
    }
    // The audio tracks, video overlays and click and key sounds play on the desktop's sound output.
    EditorSessionServices sessionServices{
        EditorSettings{m_services.appSettings, m_services.shortcuts, m_services.previewPerformance(),
                       m_services.exportSettings()},
        m_services.notifications,
        mainThreadScheduler(),
        nullptr,
        editorPlaybackFollowers(soundOutputTrackPlayers(), OverlayMoviePlayer::factory()),
        &AudioOutput::shared()};
    auto session = std::make_unique<EditorSession>(std::move(*loaded), screen.packageURL, std::move(sessionServices));
    EditorViewServices viewServices{m_services.appState,
                                    [](const std::filesystem::path& package) { revealInFileManager(package); }, {}};
    QPointer<QWidget> replaced = m_editorHolder.data();
    auto* view = new EditorView(std::move(session), editorPlugIns(), std::move(viewServices), screen.report);
    m_editor = view;
    m_editorPackage = screen.packageURL;
    m_editorHolder = withRail(view, RailDestination::editor);
    replaceContent(screen);
    if (replaced && replaced != m_content) {
        replaced->hide();
        replaced->deleteLater();
    }
}

void RootView::refuseProject(const std::filesystem::path& package, const std::string& reason)
{
    AppState& appState = m_services.appState;
    // Back to what the window shows: the project that was open stays open, else none is.
    appState.setOpenEditorPackageURL(m_editorHolder ? std::optional(m_editorPackage) : std::nullopt);
    appState.setScreen(m_shownScreen.value_or(AppScreen(ProjectsScreen{})));
    delete m_openAlert;
    auto* alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Couldn't Open Project"),
                                  QStringLiteral("“%1” couldn't be opened.")
                                      .arg(QString::fromStdString(package.filename().string())),
                                  QMessageBox::Ok, this);
    alert->setInformativeText(QString::fromStdString(reason));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    auto* reveal = alert->addButton(QStringLiteral("Show in Folder"), QMessageBox::ActionRole);
    connect(reveal, &QAbstractButton::clicked, this, [package] { revealInFileManager(package); });
    // With a second button Qt finds no way out for Escape by itself.
    alert->setEscapeButton(QMessageBox::Ok);
    m_openAlert = alert;
    alert->open();
}

void RootView::discardEditor()
{
    // Later, not now: the editor may be inside one of its own handlers (its close button).
    if (m_editorHolder) {
        m_editorHolder->hide();
        m_editorHolder->deleteLater();
    }
    m_editorHolder = nullptr;
    m_editor = nullptr;
    m_editorPackage.clear();
}

QWidget* RootView::buildRecorder()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    m_recorderModels = std::make_unique<RecorderScreenModels>(m_services.defaults, screen ? screen->devicePixelRatio() : 1.0);
    m_recorderModel = m_recorderModels->makeScreenModel(
        m_services.appState, *m_services.session, m_services.appSettings, m_services.notifications,
        [](const std::filesystem::path& package) { revealInFileManager(package); },
        desktopRecordingNotes(desktopDrawsPointerIntoRecordings(), m_services.hotKeys.worksOnlyWithFocus()));
    auto* view = new RecorderView(*m_recorderModel, m_recorderModel->parts());
    m_recorderView = view;
    return view;
}

QWidget* RootView::buildProjects()
{
    if (!m_thumbnails)
        m_thumbnails = std::make_unique<StillFrameThumbnailProvider>();
    ProjectsViewServices services;
    services.library.recoverInterruptedRecordings = [](std::filesystem::path folder) -> QCoro::Task<void> {
        co_await RecordingRecoveryService::shared().recoverInterruptedRecordings(std::move(folder));
    };
    services.thumbnails = m_thumbnails.get();
    services.reveal = [](const std::filesystem::path& package) { revealInFileManager(package); };
    services.defaultDirectory = m_services.appSettings.recordingDirectory();
    auto* view = new ProjectsView(m_services.appState, m_services.appSettings, std::move(services));
    auto* rail = new NavigationRail(RailDestination::projects, m_services.appState.openEditorPackageURL().has_value());
    connect(rail, &NavigationRail::selected, this,
            [this](RailDestination destination) { selectRailDestination(m_services.appState, destination); });
    view->setNavigationRail(rail);
    auto* buttons = new WindowButtons(view);
    buttons->raise();
    return view;
}

QWidget* RootView::buildSettings()
{
    SettingsServices services{m_services.appState, m_services.appSettings, m_services.previewPerformance(),
                              m_services.shortcuts, m_services.launchAtLogin};
    services.hotKeys = &m_services.hotKeys;
    services.exportChoices = &m_services.exportChoices();
    return withRail(new SettingsView(std::move(services)), RailDestination::settings);
}

QWidget* RootView::withRail(QWidget* screen, RailDestination active)
{
    auto* holder = new RailedScreen;
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    auto* rail = new NavigationRail(active, m_services.appState.openEditorPackageURL().has_value());
    connect(rail, &NavigationRail::selected, this,
            [this](RailDestination destination) { selectRailDestination(m_services.appState, destination); });
    row->addWidget(new RailFrame(rail, screen));
    if (active != RailDestination::settings)
        new WindowTitleBar(holder);
    auto* buttons = new WindowButtons(holder);
    buttons->raise();
    return holder;
}

void RootView::applyMetricsToRails()
{
    if (!m_content)
        return;
    for (auto* rail : m_content->findChildren<NavigationRail*>())
        rail->setShellMetrics(m_metrics->metrics());
}

void RootView::applySizeLimits()
{
    const bool recorder = showsRecorder();
    const auto presentation = m_services.appState.recorderPresentation();
    const QRect current = geometry();
    const QScreen* shown = isVisible() ? QGuiApplication::screenAt(current.center()) : nullptr;
    if (!shown)
        shown = screen();
    const QRect workArea = shown ? shown->availableGeometry() : QRect();
    const auto limits = mainWindowSizeLimits(presentation, recorder, workArea.size());
    const bool compact = recorder && presentation == RecorderPresentation::compact;
    // The size before the new limits, which already resize the window (keeping its top-left corner).
    const QSize before = size();
    if (!compact && !m_wasCompact)
        m_fullSize = before;
    setMinimumSize(limits.minimum);
    setMaximumSize(limits.maximum);
    const QSize target = compact ? limits.minimum : fittedWindowSize(m_fullSize, limits, workArea.size());
    if (before != target || size() != target) {
        // The window keeps its middle where it was, so the bar and the full recorder swap in place,
        // as far as the screen's work area lets it: the larger window never reaches off the screen.
        if (isVisible())
            setGeometry(placedWithinWorkArea(current, target, workArea));
        else
            resize(target);
    }
    m_wasCompact = compact;
    // Once the new screen is laid out.
    QMetaObject::invokeMethod(m_shape, &RoundedWindowShape::refresh, Qt::QueuedConnection);
}

void RootView::paintEvent(QPaintEvent*)
{
    // See-through around the compact bar; every other screen stands on the window's colour.
    if (showsRecorder() && m_services.appState.recorderPresentation() == RecorderPresentation::compact)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), Theme::windowBackground());
}

void RootView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_openingVeil)
        m_openingVeil->setGeometry(rect());
}

void RootView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_placed) {
        // First shown in the middle of the work area of the screen that holds the pointer.
        m_placed = true;
        QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (screen) {
            const QRect area = screen->availableGeometry();
            move(placedWithinWorkArea(area, size(), area).topLeft());
        }
    }
    // A work area that changes (a panel comes, the screen's resolution changes, the window moves to
    // another screen) sets the window's limits anew.
    if (QWindow* handle = windowHandle()) {
        connect(handle, &QWindow::screenChanged, this, &RootView::followScreen, Qt::UniqueConnection);
        followScreen(handle->screen());
    }
    if (m_recorderModel)
        m_recorderModel->prepareOnAppear();
    // Presses near the edges resize the frameless window; the filter sees them before the children.
    qApp->removeEventFilter(this);
    qApp->installEventFilter(this);
}

void RootView::followScreen(QScreen* shown)
{
    if (shown)
        connect(shown, &QScreen::availableGeometryChanged, this, &RootView::applySizeLimits, Qt::UniqueConnection);
}

Qt::Edges RootView::edgesAt(const QPoint& globalPoint) const
{
    if (showsRecorder() && m_services.appState.recorderPresentation() == RecorderPresentation::compact)
        return {};
    const QRect frame = geometry();
    Qt::Edges edges;
    if (globalPoint.x() - frame.left() < resizeMargin)
        edges |= Qt::LeftEdge;
    if (frame.right() - globalPoint.x() < resizeMargin)
        edges |= Qt::RightEdge;
    if (globalPoint.y() - frame.top() < resizeMargin)
        edges |= Qt::TopEdge;
    if (frame.bottom() - globalPoint.y() < resizeMargin)
        edges |= Qt::BottomEdge;
    return edges;
}

bool RootView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::MouseButtonPress || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    auto* press = static_cast<QMouseEvent*>(event);
    if (widget->window() != this || press->button() != Qt::LeftButton || isMaximized())
        return false;
    const Qt::Edges edges = edgesAt(press->globalPosition().toPoint());
    if (edges == Qt::Edges() || !windowHandle())
        return false;
    return windowHandle()->startSystemResize(edges);
}

} // namespace pal
