#include "app/shell/RootView.h"

#include "app/shell/ShellRules.h"
#include "app/shell/ShellServices.h"
#include "app/state/NavigationRail.h"
#include "app/state/WindowChrome.h"
#include "library/ProjectsView.h"
#include "library/StillFrameThumbnailProvider.h"
#include "platform/system/FileManagerReveal.h"
#include "recorder/RecordingSessionControl.h"
#include "recorder/layout/CompactRecorderBar.h"
#include "recorder/layout/FullRecorderLayout.h"
#include "recorder/layout/RecorderView.h"
#include "platform/capture/PermissionProbes.h"
#include "recorder/screen/RecorderScreenModels.h"
#include "recording/RecordingRecoveryService.h"
#include "settings/ExportSettingsStoreChoices.h"
#include "settings/SettingsView.h"
#include "ui/controls/ButtonStyles.h"
#include "ui/controls/TextAndSymbol.h"
#include "ui/surfaces/AmbientBackdrop.h"
#include "ui/tokens/Theme.h"

#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

namespace pal {

namespace {

// An open project while the editor can't show it: its name, and what can be done with it here.
class ProjectPlaceholder : public QWidget {
public:
    ProjectPlaceholder(AppState& appState, const EditorScreen& screen)
    {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(48, 96, 48, 48);
        column->setSpacing(14);
        column->addStretch(1);
        const QString name = QString::fromStdString(screen.packageURL.stem().string());
        auto* title = makePlainLabel(name, Theme::font(26, QFont::Bold), Theme::textPrimary(), this);
        auto* line = makePlainLabel(QStringLiteral("This version of Pallastrome can't edit projects yet. "
                                                   "You can export the recording as it is, or find it in its folder."),
                                    Theme::font(14, QFont::Normal), Theme::textSecondary(), this);
        line->setWordWrap(true);
        title->setAlignment(Qt::AlignCenter);
        line->setAlignment(Qt::AlignCenter);
        column->addWidget(title);
        column->addWidget(line);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        auto* exportButton = new PrimaryButton(QStringLiteral("Quick Export"));
        auto* revealButton = new SecondaryButton(QStringLiteral("Show in Folder"));
        buttons->addWidget(exportButton);
        buttons->addWidget(revealButton);
        buttons->addStretch(1);
        column->addSpacing(10);
        column->addLayout(buttons);
        column->addStretch(2);
        const auto package = screen.packageURL;
        const auto report = screen.report;
        connect(exportButton, &QAbstractButton::clicked, this,
                [&appState, package, report] { appState.showQuickExport(package, report); });
        connect(revealButton, &QAbstractButton::clicked, this, [package] { revealInFileManager(package); });
    }
};

// The screens other than the recorder paint the ambient backdrop behind the rail.
class RailedScreen : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        paintAmbientBackdrop(painter, rect());
    }
};

bool sameScreen(const std::optional<AppScreen>& shown, const AppScreen& wanted)
{
    return shown && *shown == wanted;
}

} // namespace

RootView::RootView(ShellServices& services, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_services(services)
{
    setWindowTitle(windowTitle);
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_metrics = new ShellMetricsReader(this);
    connect(m_metrics, &ShellMetricsReader::metricsChanged, this, &RootView::applyMetricsToRails);

    AppState& appState = m_services.appState;
    connect(&appState, &AppState::screenChanged, this, &RootView::screenChanged);
    connect(&appState, &AppState::recorderPresentationChanged, this, &RootView::applySizeLimits);
    // A move to the recorder takes the presentation from the setting first.
    screenChanged();
}

RootView::~RootView()
{
    // The recorder's views hold its models: they go first.
    delete m_content;
    m_content = nullptr;
}

RecorderView* RootView::recorderView() const { return m_recorderView; }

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
                    return buildEditor(screen);
            },
            wanted);
        delete previous;
        if (!std::holds_alternative<RecorderScreen>(wanted)) {
            m_recorderModel.reset();
            m_recorderModels.reset();
        }
        m_content = next;
        layout()->addWidget(m_content);
        m_shownScreen = wanted;
        applyMetricsToRails();
        if (m_recorderModel && isVisible())
            m_recorderModel->prepareOnAppear();
    }
    applySizeLimits();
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

QWidget* RootView::buildEditor(const EditorScreen& screen)
{
    return withRail(new ProjectPlaceholder(m_services.appState, screen), RailDestination::editor);
}

QWidget* RootView::withRail(QWidget* screen, RailDestination active)
{
    auto* holder = new RailedScreen;
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* rail = new NavigationRail(active, m_services.appState.openEditorPackageURL().has_value());
    connect(rail, &NavigationRail::selected, this,
            [this](RailDestination destination) { selectRailDestination(m_services.appState, destination); });
    row->addWidget(rail);
    row->addWidget(screen, 1);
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
    const auto limits = mainWindowSizeLimits(presentation, recorder);
    const bool compact = recorder && presentation == RecorderPresentation::compact;
    const QPoint centre = geometry().center();
    if (!compact && !m_wasCompact)
        m_fullSize = size();
    setMinimumSize(limits.minimum);
    setMaximumSize(limits.maximum);
    const QSize target = compact ? limits.minimum : m_fullSize.expandedTo(limits.minimum);
    if (size() != target) {
        resize(target);
        // The window keeps its middle where it was, so the bar and the full recorder swap in place.
        if (isVisible())
            move(centre - QPoint(target.width() / 2, target.height() / 2));
    }
    m_wasCompact = compact;
}

void RootView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_placed) {
        // First shown in the middle of the screen that holds the pointer.
        m_placed = true;
        QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (screen)
            move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    }
    if (m_recorderModel)
        m_recorderModel->prepareOnAppear();
    // Presses near the edges resize the frameless window; the filter sees them before the children.
    qApp->removeEventFilter(this);
    qApp->installEventFilter(this);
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
