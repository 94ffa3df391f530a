#include "recorder/layout/FullRecorderLayout.h"

#include "appstate/RailFrame.h"
#include "appstate/WindowChrome.h"
#include "recorder/layout/CompactRecorderBar.h"
#include "recorder/layout/LayoutLabels.h"
#include "capture/sources/CaptureSourceListModel.h"
#include "capture/sources/RecordingPermissions.h"
#include "recorder/permissions/PermissionViews.h"
#include "recorder/screen/RecorderScreenModel.h"
#include "ui/controls/ButtonStyles.h"
#include "ui/controls/ElegantScrollBar.h"
#include "ui/controls/PanelSection.h"
#include "ui/controls/TextAndSymbol.h"
#include "ui/surfaces/GlassSurfaces.h"
#include "ui/tokens/SymbolIcons.h"
#include "ui/tokens/Theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace pal {
namespace {

QColor stageBlack() { return QColor::fromRgbF(0.02, 0.02, 0.031); }

// The dark rounded stage with its faint edge and the shadow it casts; children are kept inside its
// corners by the layout's padding.
class Stage : public QWidget {
public:
    // Room below the stage for the shadow it drops; to the sides the stage reaches its neighbours' edges
    // (the sidebar keeps its own shadow margin), so only the part below shows.
    static constexpr int shadowRoom = 24;
    Stage() { setAttribute(Qt::WA_TranslucentBackground); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF stage = QRectF(rect()).adjusted(0, 0, 0, -shadowRoom);
        // A soft shadow, black at half opacity, falling 8 below.
        for (int step = 12; step >= 1; --step) {
            const double spread = step * 2.0;
            QPainterPath ring;
            ring.addRoundedRect(stage.translated(0, 8).adjusted(-spread, -spread, spread, spread), 32 + spread, 32 + spread);
            painter.fillPath(ring, QColor::fromRgbF(0, 0, 0, 0.5 / 12 * (1.0 - step / 13.0)));
        }
        QPainterPath shape;
        shape.addRoundedRect(stage, 32, 32);
        painter.fillPath(shape, stageBlack());
        painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.08), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(stage.adjusted(0.5, 0.5, -0.5, -0.5), 31.5, 31.5);
    }
};

// The live camera in a 260 circle with a faint rim and a shadow below.
class CameraCircle : public QWidget {
public:
    CameraCircle()
    {
        setFixedSize(260 + 48, 260 + 48);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 16, 24, 32);
        slot = layout;
    }
    QVBoxLayout* slot;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF circle(24, 16, 260, 260);
        for (int step = 10; step >= 1; --step) {
            const double spread = step * 2.0;
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.5 / 10 * (1.0 - step / 11.0)));
            painter.drawEllipse(circle.translated(0, 8).adjusted(-spread, -spread, spread, spread));
        }
        painter.setBrush(stageBlack());
        painter.drawEllipse(circle);
    }
    void resizeEvent(QResizeEvent*) override
    {
        QPainterPath circle;
        circle.addEllipse(QRectF(24, 16, 260, 260));
        for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            child->setMask(QRegion(circle.translated(-child->pos()).toFillPolygon().toPolygon()));
    }
};

} // namespace

QString sourceSummaryTitle(const CaptureSource& source)
{
    return std::visit(
        [](const auto& value) -> QString {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, DisplaySource> || std::is_same_v<T, AreaSource>)
                return QString::fromStdString(value.displayName);
            else if constexpr (std::is_same_v<T, WindowSource>)
                return QString::fromStdString(value.title);
            else
                return QString::fromStdString(value.marketingName.value_or(value.name));
        },
        source.value);
}

QString sourceSummarySymbol(const std::optional<CaptureSource>& source)
{
    if (!source)
        return QStringLiteral("square.dashed");
    switch (source->kind()) {
    case CaptureSourceKind::display: return QStringLiteral("display");
    case CaptureSourceKind::window: return QStringLiteral("macwindow");
    case CaptureSourceKind::area: return QStringLiteral("crop");
    case CaptureSourceKind::iosDevice: return QStringLiteral("iphone");
    }
    return {};
}

StageSummary::StageSummary(QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    // Room for the 96 circle and its glow above the title.
    column->setContentsMargins(0, 12 + 96 + 12 + 12, 0, 0);
    column->setSpacing(12);
    m_title = layoutLabel(QString(), Theme::font(14, QFont::DemiBold, Theme::FontDesign::rounded), Theme::textPrimary());
    m_title->setAlignment(Qt::AlignHCenter);
    m_note = layoutLabel(QString(), Theme::font(11, QFont::Normal), Theme::textTertiary());
    m_note->setAlignment(Qt::AlignHCenter);
    m_note->setWordWrap(true);
    m_note->setFixedWidth(280);
    column->addWidget(m_title, 0, Qt::AlignHCenter);
    column->addWidget(m_note, 0, Qt::AlignHCenter);
    showSelection(std::nullopt, 3);
}

void StageSummary::showSelection(const std::optional<CaptureSource>& selection, int countdownSeconds)
{
    m_symbol = sourceSummarySymbol(selection);
    m_symbolColor = selection ? Theme::accentSoft() : Theme::textTertiary();
    m_title->setText(selection ? sourceSummaryTitle(*selection) : QStringLiteral("Nothing selected yet"));
    setLabelColor(m_title, selection ? Theme::textPrimary() : Theme::textTertiary());
    m_note->setText(selection ? countdownNote(countdownSeconds)
                              : QStringLiteral("Choose a display, window, or connected device on the right."));
    // The stage would otherwise give it one line and cut the rest.
    keepWrappedLinesTall(*m_note);
    update();
}

QString StageSummary::title() const { return m_title->text(); }
QString StageSummary::note() const { return m_note->text(); }

void StageSummary::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(width() / 2.0, 12 + 48);
    // The accent glow: a 96 circle softened by a blur of 12, drawn as a radial fade.
    QRadialGradient glow(centre, 48 + 12);
    const QColor wash = Theme::withOpacity(Theme::accent(), 0.18);
    glow.setColorAt(0, wash);
    glow.setColorAt(48.0 / 60.0 * 0.8, wash);
    glow.setColorAt(1, Theme::withOpacity(Theme::accent(), 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(glow);
    painter.drawEllipse(centre, 60, 60);
    const QPixmap glyph = tintedSymbol(m_symbol, 44, m_symbolColor, devicePixelRatioF());
    painter.drawPixmap(centre - QPointF(22, 22), glyph);
}

FullRecorderLayout::FullRecorderLayout(RecordingPermissions& permissions, CaptureSourceListModel& sources, QWidget* parent)
    : QWidget(parent), m_permissions(permissions), m_sources(sources)
{
    m_rail = new NavigationRail(RailDestination::record, false);
    connect(m_rail, &NavigationRail::selected, this, &FullRecorderLayout::railSelected);
    auto* column = new QWidget;
    auto* main = new QVBoxLayout(column);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(10);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new RailFrame(m_rail, column));

    // Header: title block, then the reopen and compact buttons while idle.
    m_header = new QWidget;
    m_header->installEventFilter(this);
    auto* header = new QHBoxLayout(m_header);
    header->setContentsMargins(12, 2, 12, 8);
    header->setSpacing(12);
    auto* titles = new QVBoxLayout;
    titles->setContentsMargins(0, 2, 0, 0);
    titles->setSpacing(1);
    titles->addWidget(layoutLabel(QStringLiteral("New Recording"), Theme::font(14, QFont::DemiBold, Theme::FontDesign::rounded),
                                Theme::textPrimary()));
    m_subtitle = layoutLabel(QString(), Theme::font(11, QFont::Normal), Theme::textTertiary());
    titles->addWidget(m_subtitle);
    header->addLayout(titles);
    header->addStretch(1);
    m_reopen = new SecondaryButton(QString());
    m_reopen->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_reopen->setToolTip(QStringLiteral("Reopen the last recording"));
    connect(m_reopen, &QAbstractButton::clicked, this, [this] {
        if (m_recentProject)
            emit reopenRequested(*m_recentProject);
    });
    header->addWidget(m_reopen, 0, Qt::AlignVCenter);
    m_compact = new GlassIconButton(QStringLiteral("arrow.down.right.and.arrow.up.left"), 32,
                                    QStringLiteral("Open Compact Recorder"));
    connect(m_compact, &QAbstractButton::clicked, this, &FullRecorderLayout::compactRequested);
    header->addWidget(m_compact, 0, Qt::AlignVCenter);
    main->addWidget(m_header);

    // One or the other shows; a plain column (unlike a stack) passes the wrapped texts' heights on.
    m_checklist = new PermissionsSectionView(permissions);
    main->addWidget(m_checklist, 1);

    // The working area: stage and sidebar side by side.
    m_workingArea = new QWidget;
    auto* working = new QHBoxLayout(m_workingArea);
    working->setContentsMargins(0, 0, 0, 0);
    working->setSpacing(0);
    auto* stage = new Stage;
    auto* stageColumn = new QVBoxLayout(stage);
    stageColumn->setContentsMargins(20, 20, 20, Stage::shadowRoom + 20);
    stageColumn->setSpacing(20);
    stageColumn->addStretch(1);
    m_summary = new StageSummary;
    stageColumn->addWidget(m_summary, 0, Qt::AlignHCenter);
    auto* circle = new CameraCircle;
    m_liveCamera = circle;
    m_cameraSlot = circle->slot;
    m_liveCamera->hide();
    stageColumn->addWidget(m_liveCamera, 0, Qt::AlignHCenter);
    m_recordSlot = new QVBoxLayout;
    m_recordSlot->setContentsMargins(0, 0, 0, 20);
    stageColumn->addLayout(m_recordSlot);
    m_desktopNotes = layoutLabel(QString(), Theme::font(11, QFont::Normal), Theme::textTertiary());
    m_desktopNotes->setAlignment(Qt::AlignHCenter);
    m_desktopNotes->setWordWrap(true);
    m_desktopNotes->setFixedWidth(360);
    m_desktopNotes->hide();
    stageColumn->addWidget(m_desktopNotes, 0, Qt::AlignHCenter);
    stageColumn->addStretch(1);
    working->addWidget(stage, 1);

    const QMargins shadow = GlassPanel::shadowMargins(18);
    auto* sidebar = new GlassPanel(32, 0.82, 18);
    sidebar->setFixedWidth(340 + shadow.left() + shadow.right());
    // The panel keeps its shadow's room as its own margins; the layout adds none.
    auto* sidebarLayout = new QVBoxLayout(sidebar);
    sidebarLayout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* sideContent = new QWidget;
    sideContent->setAutoFillBackground(false);
    auto* sideColumn = new QVBoxLayout(sideContent);
    sideColumn->setContentsMargins(20, 20, 20, 20);
    sideColumn->setSpacing(26);
    m_pickerSlot = new QVBoxLayout;
    m_pickerSlot->setContentsMargins(0, 0, 0, 0);
    sideColumn->addLayout(m_pickerSlot);
    auto* inputs = new QWidget;
    auto* inputsColumn = new QVBoxLayout(inputs);
    inputsColumn->setContentsMargins(0, 0, 0, 0);
    inputsColumn->setSpacing(8);
    m_inputsSlot = new QVBoxLayout;
    m_cameraSectionSlot = new QVBoxLayout;
    inputsColumn->addLayout(m_inputsSlot);
    inputsColumn->addLayout(m_cameraSectionSlot);
    m_inputsSection = new PanelSection(QStringLiteral("Inputs"), inputs);
    m_inputsSection->hide(); // shown once the screen hands in an input panel
    sideColumn->addWidget(m_inputsSection);
    sideColumn->addStretch(1);
    scroll->setWidget(sideContent);
    // The glass panel shows through (setting the widget turns its own fill on).
    sideContent->setAutoFillBackground(false);
    installElegantScrollBars(*scroll);
    sidebarLayout->addWidget(scroll);
    working->addWidget(sidebar);
    main->addWidget(m_workingArea, 1);

    // The window's own buttons sit over the rail's top, where the mark leaves room.
    auto* windowButtons = new WindowButtons(this);
    windowButtons->raise();
    new WindowTitleBar(this);

    connect(&m_permissions, &RecordingPermissions::statusChanged, this, &FullRecorderLayout::refresh);
    connect(&m_sources, &CaptureSourceListModel::selectionChanged, this, &FullRecorderLayout::refresh);
    refresh();
}

void FullRecorderLayout::setEditorAvailable(bool available) { m_rail->setEditorAvailable(available); }

void FullRecorderLayout::setDesktopNotes(const QStringList& notes)
{
    m_desktopNotes->setText(notes.join(QStringLiteral("\n\n")));
    // The stage's column would size it for one line.
    keepWrappedLinesTall(*m_desktopNotes);
    m_desktopNotes->setVisible(!notes.isEmpty());
}

void FullRecorderLayout::setRecentProject(std::optional<std::filesystem::path> package)
{
    m_recentProject = std::move(package);
    // The package's name without its extension.
    m_reopen->setText(m_recentProject ? QString::fromStdString(m_recentProject->stem().string()) : QString());
    refresh();
}

void FullRecorderLayout::setCoordinatorIdle(bool idle)
{
    m_idle = idle;
    refresh();
}

void FullRecorderLayout::setCountdownSeconds(int seconds)
{
    m_countdownSeconds = seconds;
    refresh();
}

void FullRecorderLayout::setSourceKind(CaptureSourceKind kind)
{
    m_sourceKind = kind;
    refresh();
}

void FullRecorderLayout::fillSlot(QVBoxLayout* slot, QWidget* widget)
{
    while (QLayoutItem* item = slot->takeAt(0)) {
        if (QWidget* old = item->widget())
            old->deleteLater();
        delete item;
    }
    if (widget)
        slot->addWidget(widget);
}

void FullRecorderLayout::setRecordControl(QWidget* recordControl) { fillSlot(m_recordSlot, recordControl); }
void FullRecorderLayout::setSourcePicker(QWidget* picker) { fillSlot(m_pickerSlot, picker); }

void FullRecorderLayout::setInputOptions(QWidget* inputOptions)
{
    fillSlot(m_inputsSlot, inputOptions);
    m_inputsSection->setVisible(m_inputsSlot->count() + m_cameraSectionSlot->count() > 0);
}

void FullRecorderLayout::setCameraSection(QWidget* cameraSection)
{
    fillSlot(m_cameraSectionSlot, cameraSection);
    m_inputsSection->setVisible(m_inputsSlot->count() + m_cameraSectionSlot->count() > 0);
}

void FullRecorderLayout::setCameraPreview(QWidget* preview)
{
    fillSlot(m_cameraSlot, preview);
    if (preview)
        preview->setFixedSize(260, 260);
    refresh();
}

void FullRecorderLayout::setShowsLiveCamera(bool shows)
{
    m_showsLiveCamera = shows;
    refresh();
}

QString FullRecorderLayout::subtitle() const { return m_subtitle->text(); }
QWidget* FullRecorderLayout::reopenButton() const { return m_reopen; }
QWidget* FullRecorderLayout::compactButton() const { return m_compact; }

void FullRecorderLayout::refresh()
{
    const bool granted = m_permissions.screenRecording() == PermissionStatus::granted;
    const std::optional<CaptureSource> selection = recordingSourceOfKind(m_sources.selection(), m_sourceKind);
    m_subtitle->setText(selection ? QStringLiteral("Ready when you are") : QStringLiteral("Pick something to record"));
    m_reopen->setVisible(m_recentProject.has_value() && m_idle);
    m_compact->setVisible(granted && m_idle);
    m_checklist->setVisible(!granted);
    m_workingArea->setVisible(granted);
    const bool camera = m_showsLiveCamera && m_cameraSlot->count() > 0;
    m_liveCamera->setVisible(camera);
    m_summary->setVisible(!camera);
    m_summary->showSelection(selection, m_countdownSeconds);
    // The source picker and input panels are inert while a recording is under way.
    for (QVBoxLayout* slot : {m_pickerSlot, m_inputsSlot, m_cameraSectionSlot})
        for (int index = 0; index < slot->count(); ++index)
            if (QWidget* widget = slot->itemAt(index)->widget())
                widget->setEnabled(m_idle);
}

bool FullRecorderLayout::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_header && event->type() == QEvent::MouseButtonDblClick)
        performTitleBarDoubleClick(window());
    return QWidget::eventFilter(watched, event);
}

} // namespace pal
