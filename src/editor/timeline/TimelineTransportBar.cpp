#include "editor/timeline/TimelineTransportBar.h"

#include "appstate/AppSettingsStore.h"
#include "appstate/ShortcutKeyCatcher.h"
#include "editor/context/EditorContext.h"
#include "editor/timeline/SurfaceSnapshot.h"
#include "editor/model/EditorViewModel.h"
#include "editor/timeline/model/TimelineLabels.h"
#include "project/ProjectDocument.h"
#include "ui/controls/ButtonStyles.h"
#include "ui/controls/GlassSlider.h"
#include "ui/controls/KeyboardOperable.h"
#include "ui/surfaces/Blur.h"
#include "ui/surfaces/Halo.h"
#include "ui/surfaces/Shapes.h"
#include "ui/tokens/SymbolIcons.h"
#include "ui/tokens/Theme.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>

#include <algorithm>
#include <cmath>

namespace pal::timeline {

namespace {

constexpr int horizontalPadding = 12;
constexpr int verticalPadding = 10;
constexpr int rowSpacing = 12;
// The playback buttons' spacing where the bar is too narrow for the full one.
constexpr int closestPlaybackSpacing = rowSpacing / 3;
constexpr int editSpacing = 6;
constexpr int zoomSpacing = 6;

// The hairline between two parts of the edit group.
class GroupDivider : public QWidget {
public:
    explicit GroupDivider(QWidget* parent) : QWidget(parent) { setFixedSize(1, 18); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Theme::hairline());
    }
};

QHBoxLayout* row(QWidget* owner, int spacing)
{
    auto* layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// The play button's accent glow.
constexpr qreal playGlowRadius = 14;
constexpr qreal playGlowOffsetY = 3;

} // namespace

// --- Play and pause -----------------------------------------------------------------------------

PlayPauseButton::PlayPauseButton(QWidget* parent)
    : QAbstractButton(parent)
    , m_glow(new Halo(Halo::Layer::below, shadowMargins(playGlowRadius, playGlowOffsetY), [this](QPainter& painter, const QRectF& circle) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(stateOpacity());
        paintShadow(painter, Shapes::circle(circle), Theme::withOpacity(Theme::accent(), 0.55), playGlowRadius,
                    QPointF(0, playGlowOffsetY));
    }))
{
    m_glow->setTarget(this);
    setFixedSize(diameter, diameter);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Play"));
    setAccessibleName(QStringLiteral("Play"));
    makeKeyboardOperable(*this, [] { return FocusRingShape{QRectF(0, 0, diameter, diameter), diameter / 2.0}; });
}

QSize PlayPauseButton::sizeHint() const { return {diameter, diameter}; }

void PlayPauseButton::setPlaying(bool playing)
{
    m_playing = playing;
    const QString text = playing ? QStringLiteral("Pause") : QStringLiteral("Play");
    setToolTip(text);
    setAccessibleName(text);
    update();
}

PlayPauseButton::~PlayPauseButton()
{
    delete m_glow.data();
}

qreal PlayPauseButton::stateOpacity() const
{
    return !isEnabled() ? 0.3 : isDown() ? 0.6 : 1.0;
}

void PlayPauseButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal opacity = stateOpacity();
    painter.setOpacity(opacity);
    if (m_glow && opacity != m_glowOpacityShown) {
        m_glowOpacityShown = opacity;
        m_glow->update();
    }
    const QRectF circle(0, 0, diameter, diameter);
    const QPainterPath shape = Shapes::circle(circle);
    painter.fillPath(shape, Theme::accent());
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.3), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
    constexpr qreal glyph = 15;
    const qreal shift = m_playing ? 0 : 1.5;
    const QPixmap symbol = tintedSymbol(m_playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"), glyph,
                                        Qt::white, devicePixelRatioF());
    if (!symbol.isNull())
        painter.drawPixmap(QRectF(diameter / 2.0 - glyph / 2 + shift, diameter / 2.0 - glyph / 2, glyph, glyph), symbol,
                           QRectF(symbol.rect()));
}

// --- Timecode -----------------------------------------------------------------------------------

PlaybackTimecodeView::PlaybackTimecodeView(QWidget* parent)
    : QWidget(parent)
    , m_current(QString::fromStdString(timecodeLabel(0)))
    , m_duration(m_current)
{
    setFixedWidth(frameWidth);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize PlaybackTimecodeView::sizeHint() const { return {frameWidth, 20}; }

void PlaybackTimecodeView::setTimes(double current, double duration)
{
    const QString currentText = QString::fromStdString(timecodeLabel(current));
    const QString durationText = QString::fromStdString(timecodeLabel(duration));
    if (currentText == m_current && durationText == m_duration)
        return;
    m_current = currentText;
    m_duration = durationText;
    update();
}

double PlaybackTimecodeView::textWidth() const
{
    const QFont strong = Theme::font(12, QFont::DemiBold, Theme::FontDesign::monospaced);
    const QFont quiet = Theme::font(12, QFont::Medium, Theme::FontDesign::monospaced);
    return QFontMetricsF(strong).horizontalAdvance(m_current) + 5 + QFontMetricsF(quiet).horizontalAdvance(QStringLiteral("/"))
           + 5 + QFontMetricsF(quiet).horizontalAdvance(m_duration);
}

void PlaybackTimecodeView::setSurface(SurfaceSnapshot* surface)
{
    m_surface = surface;
    if (surface)
        surface->serve(*this);
}

void PlaybackTimecodeView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    if (m_surface)
        m_surface->paintUnder(painter, *this, event->rect());
    const QFont strong = Theme::font(12, QFont::DemiBold, Theme::FontDesign::monospaced);
    const QFont quiet = Theme::font(12, QFont::Medium, Theme::FontDesign::monospaced);
    const QString slash = QStringLiteral("/");
    constexpr qreal spacing = 5;
    const qreal durationWidth = QFontMetricsF(quiet).horizontalAdvance(m_duration);
    const qreal slashWidth = QFontMetricsF(quiet).horizontalAdvance(slash);
    const qreal currentWidth = QFontMetricsF(strong).horizontalAdvance(m_current);
    qreal x = width() - durationWidth;
    const QRectF line(0, 0, width(), height());
    painter.setFont(quiet);
    painter.setPen(Theme::textTertiary());
    painter.drawText(QRectF(x, 0, durationWidth + 1, line.height()), Qt::AlignLeft | Qt::AlignVCenter, m_duration);
    x -= spacing + slashWidth;
    painter.drawText(QRectF(x, 0, slashWidth + 1, line.height()), Qt::AlignLeft | Qt::AlignVCenter, slash);
    x -= spacing + currentWidth;
    painter.setFont(strong);
    painter.setPen(Theme::textPrimary());
    painter.drawText(QRectF(x, 0, currentWidth + 1, line.height()), Qt::AlignLeft | Qt::AlignVCenter, m_current);
}

// --- The bar ------------------------------------------------------------------------------------

TimelineTransportBar::TimelineTransportBar(EditorContext& context, TransportActions::Panel panel, QWidget* parent)
    : QWidget(parent)
    , m_actions(context, std::move(panel))
{
    build();
    ProjectDocument& document = context.document;
    EditorViewModel& model = context.viewModel;
    connect(&document, &ProjectDocument::historyChanged, this, &TimelineTransportBar::refresh);
    connect(&document, &ProjectDocument::projectChanged, this, &TimelineTransportBar::refresh);
    connect(&context.selection, &EditorSelection::selectionChanged, this, &TimelineTransportBar::refresh);
    connect(&context.settings.app, &AppSettingsStore::sliceDeleteModeChanged, this, &TimelineTransportBar::refresh);
    connect(&context.settings.shortcuts, &ShortcutSettingsStore::bindingsChanged, this, &TimelineTransportBar::refresh);
    connect(&model, &EditorViewModel::isPlayingChanged, this, &TimelineTransportBar::refresh);
    connect(&model, &EditorViewModel::loadErrorChanged, this, &TimelineTransportBar::refresh);
    connect(&model, &EditorViewModel::durationChanged, this, &TimelineTransportBar::refresh);
    connect(&model.playbackClock(), &EditorPlaybackClock::currentTimeChanged, this, &TimelineTransportBar::refreshTime);
    refresh();
}

TimelineTransportBar::~TimelineTransportBar() = default;

void TimelineTransportBar::build()
{
    setObjectName(QStringLiteral("timelineTransportBar"));
    TransportActions& a = m_actions;
    const auto glass = [this](QWidget* owner, const char* symbol, const char* name) {
        return new GlassIconButton(QString::fromLatin1(symbol), editButtonSize, QString::fromLatin1(name), false, owner);
    };

    m_editGroup = new QWidget(this);
    auto* edit = row(m_editGroup, editSpacing);
    m_undo = glass(m_editGroup, "arrow.uturn.backward", "Undo");
    m_redo = glass(m_editGroup, "arrow.uturn.forward", "Redo");
    m_delete = glass(m_editGroup, "trash", "Delete");
    m_clearTrim = glass(m_editGroup, "arrow.left.and.right", "Clear Trim");
    m_cutTool = glass(m_editGroup, "scissors", "Cut");
    edit->addWidget(m_undo);
    edit->addWidget(m_redo);
    edit->addWidget(new GroupDivider(m_editGroup));
    edit->addWidget(m_delete);
    edit->addWidget(m_clearTrim);
    edit->addWidget(new GroupDivider(m_editGroup));
    edit->addWidget(m_cutTool);
    edit->addStretch(1);
    connect(m_undo, &QAbstractButton::clicked, this, [&a] { a.undo(); });
    connect(m_redo, &QAbstractButton::clicked, this, [&a] { a.redo(); });
    connect(m_delete, &QAbstractButton::clicked, this, [&a] { a.deleteSelection(); });
    connect(m_clearTrim, &QAbstractButton::clicked, this, [&a] { a.clearTrim(); });
    connect(m_cutTool, &QAbstractButton::clicked, this, [this, &a] {
        a.toggleCutTool();
        refresh();
    });

    m_playbackGroup = new QWidget(this);
    auto* playback = row(m_playbackGroup, rowSpacing);
    const auto ghost = [this](const char* symbol, qreal size, const char* name) {
        return new GhostIconButton(QString::fromLatin1(symbol), size, QString::fromLatin1(name), m_playbackGroup);
    };
    m_back = ghost("gobackward.5", 30, "Back 5 seconds");
    m_start = ghost("backward.end.fill", 28, "Jump to start");
    m_play = new PlayPauseButton(m_playbackGroup);
    m_end = ghost("forward.end.fill", 28, "Jump to end");
    m_forward = ghost("goforward.5", 30, "Forward 5 seconds");
    for (QWidget* control : {static_cast<QWidget*>(m_back), static_cast<QWidget*>(m_start), static_cast<QWidget*>(m_play),
                             static_cast<QWidget*>(m_end), static_cast<QWidget*>(m_forward)})
        playback->addWidget(control, 0, Qt::AlignVCenter);
    connect(m_back, &QAbstractButton::clicked, this, [&a] { a.skipBackward(); });
    connect(m_start, &QAbstractButton::clicked, this, [&a] { a.jumpToStart(); });
    connect(m_play, &QAbstractButton::clicked, this, [&a] { a.togglePlayback(); });
    connect(m_end, &QAbstractButton::clicked, this, [&a] { a.jumpToEnd(); });
    connect(m_forward, &QAbstractButton::clicked, this, [&a] { a.skipForward(); });

    m_rightRow = new QWidget(this);
    auto* right = row(m_rightRow, rowSpacing);
    m_timecode = new PlaybackTimecodeView(m_rightRow);
    right->addWidget(m_timecode, 0, Qt::AlignVCenter);
    auto* zoomGroup = new QWidget(m_rightRow);
    auto* zoom = row(zoomGroup, zoomSpacing);
    m_zoomOut = glass(zoomGroup, "minus.magnifyingglass", "Zoom timeline out");
    m_slider = new GlassSlider(SliderRange{0, 1}, 4, 14, zoomGroup);
    m_slider->setFixedWidth(sliderWidth);
    m_slider->setAccessibleName(QStringLiteral("Timeline zoom"));
    m_zoomIn = glass(zoomGroup, "plus.magnifyingglass", "Zoom timeline in");
    m_fit = glass(zoomGroup, "arrow.up.left.and.arrow.down.right", "Fit the full timeline");
    zoom->addWidget(m_zoomOut);
    zoom->addWidget(m_slider, 0, Qt::AlignVCenter);
    zoom->addWidget(m_zoomIn);
    zoom->addWidget(m_fit);
    right->addWidget(zoomGroup, 0, Qt::AlignVCenter);
    connect(m_zoomOut, &QAbstractButton::clicked, this, [&a] { a.zoomOut(); });
    connect(m_zoomIn, &QAbstractButton::clicked, this, [&a] { a.zoomIn(); });
    connect(m_fit, &QAbstractButton::clicked, this, [&a] { a.zoomToFit(); });
    connect(m_slider, &GlassSlider::valueEdited, this, [&a](double position) { a.setSliderPosition(position); });
    // On a narrow bar the playback group reaches into the timecode's frame (placeGroups keeps it clear
    // of the text only), and the timecode paints the panel's surface over its whole frame: the group
    // stacks above it, or the jump-to-end and forward buttons would be covered yet still clickable.
    m_playbackGroup->raise();

    // The keys: the playback commands go quiet with the playback group; the edit and zoom keys
    // stay, as their buttons do.
    m_playbackKeysHost = new QWidget(this);
    m_playbackKeysHost->setFixedSize(0, 0);
    ShortcutSettingsStore* shortcuts = &a.context().settings.shortcuts;
    using A = ShortcutAction;
    m_playbackKeys = new ShortcutKeyCatcher(
        m_playbackKeysHost, shortcuts,
        {{A::stepFrameBackward, [&a] { a.stepBy(-a.frameStep()); }},
         {A::stepFrameForward, [&a] { a.stepBy(a.frameStep()); }},
         {A::stepOneSecondBackward, [&a] { a.stepBy(-1); }},
         {A::stepOneSecondForward, [&a] { a.stepBy(1); }},
         {A::stepFiveSecondsBackward, [&a] { a.stepBy(-TransportActions::skipSeconds); }},
         {A::stepFiveSecondsForward, [&a] { a.stepBy(TransportActions::skipSeconds); }},
         {A::cutAtPlayhead, [&a] { a.cutAtPlayhead(); }},
         {A::removeSliceBeforePreviousCut, [&a] { a.removeSliceBeforePreviousCut(); }},
         {A::rippleDeleteSlice, [&a] { a.deleteSlice(SliceDeleteMode::ripple); }},
         {A::liftDeleteSlice, [&a] { a.deleteSlice(SliceDeleteMode::lift); }},
         {A::togglePlayback, [&a] { a.togglePlayback(); }}});
    m_editKeys = new ShortcutKeyCatcher(this, shortcuts,
                                        {{A::undo, [&a] { a.undo(); }},
                                         {A::redo, [&a] { a.redo(); }},
                                         {A::timelineZoomOut, [&a] { a.zoomOut(); }},
                                         {A::timelineZoomIn, [&a] { a.zoomIn(); }},
                                         {A::timelineZoomToFit, [&a] { a.zoomToFit(); }}});
    // The delete button's own key, whatever the bindings: Backspace, and Delete as this desktop has it.
    for (const auto key : {Qt::Key_Backspace, Qt::Key_Delete}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [&a] {
            if (a.canDeleteSelection())
                a.deleteSelection();
        });
    }
}

QAbstractButton& TimelineTransportBar::undoButton() const { return *m_undo; }
QAbstractButton& TimelineTransportBar::redoButton() const { return *m_redo; }
QAbstractButton& TimelineTransportBar::deleteButton() const { return *m_delete; }
QAbstractButton& TimelineTransportBar::clearTrimButton() const { return *m_clearTrim; }
QAbstractButton& TimelineTransportBar::cutToolButton() const { return *m_cutTool; }
QAbstractButton& TimelineTransportBar::skipBackwardButton() const { return *m_back; }
QAbstractButton& TimelineTransportBar::jumpToStartButton() const { return *m_start; }
QAbstractButton& TimelineTransportBar::jumpToEndButton() const { return *m_end; }
QAbstractButton& TimelineTransportBar::skipForwardButton() const { return *m_forward; }
QAbstractButton& TimelineTransportBar::zoomOutButton() const { return *m_zoomOut; }
QAbstractButton& TimelineTransportBar::zoomInButton() const { return *m_zoomIn; }
QAbstractButton& TimelineTransportBar::fitButton() const { return *m_fit; }

void TimelineTransportBar::refresh()
{
    TransportActions& a = m_actions;
    m_undo->setEnabled(a.canUndo());
    m_undo->setToolTip(a.undoHelpText());
    m_redo->setEnabled(a.canRedo());
    m_redo->setToolTip(a.redoHelpText());
    m_delete->setEnabled(a.canDeleteSelection());
    m_delete->setToolTip(a.deleteHelpText());
    m_clearTrim->setEnabled(a.canClearTrim());
    m_clearTrim->setToolTip(QStringLiteral("Clear trim \u2014 play the whole recording"));
    m_cutTool->setActive(a.isCutToolActive());
    m_cutTool->setToolTip(a.cutToolHelpText());

    const bool playable = a.isPlaybackAvailable();
    m_playbackGroup->setEnabled(playable);
    m_playbackKeysHost->setEnabled(playable);
    m_back->setToolTip(a.skipBackwardHelpText());
    m_forward->setToolTip(a.skipForwardHelpText());
    m_play->setPlaying(a.isPlaying());

    m_zoomOut->setEnabled(a.canZoomOut());
    m_zoomIn->setEnabled(a.canZoomIn());
    m_fit->setActive(a.isZoomedToFit());
    if (!m_slider->isDragging())
        m_slider->setValue(TransportActions::sliderPosition(a.zoomLevel(), a.maxZoom()));
    refreshTime();
}

void TimelineTransportBar::refreshTime()
{
    EditorViewModel& model = m_actions.context().viewModel;
    m_timecode->setTimes(model.currentTime(), model.screenMapper().timelineDuration());
}

QSize TimelineTransportBar::sizeHint() const
{
    return {900, verticalPadding * 2 + PlayPauseButton::diameter};
}

QSize TimelineTransportBar::minimumSizeHint() const
{
    // What is left at the narrowest (see placeGroups): the edit group, jump to start, play and jump
    // to end closed up, and the zoom buttons.
    const int edit = m_editGroup->layout()->sizeHint().width();
    const int playback = m_start->width() + PlayPauseButton::diameter + m_end->width() + 2 * closestPlaybackSpacing;
    const int zoom = m_zoomOut->width() + m_zoomIn->width() + m_fit->width() + 2 * zoomSpacing;
    return {2 * horizontalPadding + edit + rowSpacing + playback + rowSpacing + zoom,
            verticalPadding * 2 + PlayPauseButton::diameter};
}

void TimelineTransportBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeGroups();
}

void TimelineTransportBar::placeGroups()
{
    const int mid = height() / 2;
    const QSize editSize(editGroupWidth, m_editGroup->sizeHint().height());
    m_editGroup->setGeometry(horizontalPadding, mid - editSize.height() / 2, editSize.width(), editSize.height());
    // The playback group stands in the middle of the bar; where the bar is narrow it moves over
    // to stay clear of what the two side groups actually show, and where even that leaves too
    // little room its buttons close up (to a third of their spacing) before they reach into the time.
    // Narrower still, controls whose work is done elsewhere too give way, so that none lies over
    // another: the zoom slider (the zoom buttons stay), the five-second skips (their keys stay),
    // and last the timecode (the stage shows the time under the picture).
    const int editEnd = horizontalPadding + m_editGroup->layout()->sizeHint().width() + rowSpacing;
    QLayout* playback = m_playbackGroup->layout();
    int rightStart = 0;
    for (int dropped = 0; dropped <= 3; ++dropped) {
        m_slider->setVisible(dropped < 1);
        m_back->setVisible(dropped < 2);
        m_forward->setVisible(dropped < 2);
        m_timecode->setVisible(dropped < 3);
        // Hidden controls leave their rows at once, not when the rows next lay themselves out.
        for (QLayout* row : {m_slider->parentWidget()->layout(), m_rightRow->layout(), playback})
            row->invalidate();
        m_slider->parentWidget()->updateGeometry();
        const QSize rightSize = m_rightRow->sizeHint();
        m_rightRow->setGeometry(width() - horizontalPadding - rightSize.width(), mid - rightSize.height() / 2,
                                rightSize.width(), rightSize.height());
        m_rightRow->layout()->activate();
        rightStart = m_rightRow->x() - rowSpacing;
        if (m_timecode->isVisibleTo(this))
            rightStart += int(PlaybackTimecodeView::frameWidth - m_timecode->textWidth());
        playback->setSpacing(closestPlaybackSpacing);
        if (m_playbackGroup->sizeHint().width() <= rightStart - editEnd)
            break;
    }
    int gaps = -1;
    for (int i = 0; i < playback->count(); ++i)
        gaps += playback->itemAt(i)->isEmpty() ? 0 : 1;
    playback->setSpacing(rowSpacing);
    const int shortfall = m_playbackGroup->sizeHint().width() - (rightStart - editEnd);
    if (shortfall > 0 && gaps > 0)
        playback->setSpacing(std::max(closestPlaybackSpacing, rowSpacing - (shortfall + gaps - 1) / gaps));
    const QSize playSize = m_playbackGroup->sizeHint();
    int left = (width() - playSize.width()) / 2;
    left = std::min(left, rightStart - playSize.width());
    left = std::max(left, editEnd);
    m_playbackGroup->setGeometry(left, mid - playSize.height() / 2, playSize.width(), playSize.height());
    playback->activate();
}

void TimelineTransportBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit backgroundTapped();
    QWidget::mousePressEvent(event);
}

} // namespace pal::timeline
