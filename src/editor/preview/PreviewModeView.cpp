#include "editor/preview/PreviewModeView.h"

#include "appstate/ShortcutKeyCatcher.h"
#include "appstate/ShortcutSettings.h"
#include "editor/context/EditorContext.h"
#include "editor/inspectors/support/ReadoutFormats.h"
#include "editor/model/EditorViewModel.h"
#include "editor/model/PlaybackSpeed.h"
#include "editor/preview/StageView.h"
#include "editor/timeline/TimelineTransportBar.h"
#include "project/ProjectDocument.h"
#include "project/Scheduler.h"
#include "ui/controls/ButtonStyles.h"
#include "ui/controls/GlassSlider.h"
#include "ui/controls/KeyboardOperable.h"
#include "ui/surfaces/Blur.h"
#include "ui/surfaces/Shapes.h"
#include "ui/tokens/Theme.h"

#include <QApplication>
#include <QCursor>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>

#include <algorithm>

namespace pal {
namespace {

constexpr int modeBarBottomGap = 32;
// Room around the bar's capsule for its shadow (radius 20, 8 down).
constexpr int modeBarShadowRoom = 28;
constexpr int modeBarButtonSize = 30;
constexpr int modeScrubberWidth = 260;
constexpr int modeTimeLabelWidth = 58;
constexpr double modeSeekStepSeconds = 5;
constexpr double modeEmptyScrubberEnd = 0.01;
constexpr int modeFadeMilliseconds = 180;

// The capsule the controls float on: a dark translucent glass with a faint white rim and a deep shadow.
class PreviewModeBar : public QWidget {
public:
    using QWidget::QWidget;

    QRectF capsuleRect() const
    {
        return QRectF(rect()).adjusted(modeBarShadowRoom, modeBarShadowRoom - 8, -modeBarShadowRoom,
                                       -modeBarShadowRoom - 8);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF capsule = capsuleRect();
        const QPainterPath shape = Shapes::capsule(capsule);
        paintShadow(painter, shape, QColor::fromRgbF(0, 0, 0, 0.5), 20, QPointF(0, 8));
        painter.fillPath(shape, QColor::fromRgbF(0.13f, 0.13f, 0.15f, 0.78f));
        Shapes::strokeInsideCapsule(painter, capsule, QColor::fromRgbF(1, 1, 1, 0.08));
    }
};

// The playback speed in a glass circle: "1×", "2×", "4×" or "8×".
class PlaybackSpeedButton : public QAbstractButton {
public:
    explicit PlaybackSpeedButton(QWidget* parent)
        : QAbstractButton(parent)
    {
        setFixedSize(modeBarButtonSize, modeBarButtonSize);
        setCursor(Qt::PointingHandCursor);
        makeKeyboardOperable(*this, [this] { return FocusRingShape{QRectF(rect()), width() / 2.0}; });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(!isEnabled() ? 0.35 : isDown() ? 0.7 : 1.0);
        const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.fillPath(Shapes::circle(circle), Theme::controlFill());
        Shapes::strokeInsideCapsule(painter, circle, Theme::hairline());
        painter.setPen(Theme::textPrimary());
        painter.setFont(Theme::font(11, QFont::Bold, Theme::FontDesign::rounded));
        painter.drawText(circle, Qt::AlignCenter, text());
    }
};

QLabel* makeModeTimeLabel(QFont::Weight weight, double whiteness, Qt::Alignment alignment, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setFont(Theme::font(12, weight, Theme::FontDesign::monospaced));
    label->setFixedWidth(modeTimeLabelWidth);
    label->setAlignment(alignment | Qt::AlignVCenter);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgbF(1, 1, 1, float(whiteness)));
    label->setPalette(palette);
    return label;
}

} // namespace

PreviewModeView::PreviewModeView(EditorContext& context, std::function<void()> onExit, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_onExit(std::move(onExit))
{
    setObjectName(QStringLiteral("previewMode"));
    setAccessibleName(QStringLiteral("Preview Mode"));
    setMouseTracking(true);
    setAutoFillBackground(false);
    // It holds the keyboard while it is up, so no field of the hidden editor keeps it; Tab goes
    // to the bar's controls.
    setFocusPolicy(Qt::ClickFocus);

    m_stage = new StageView(context, this, StageView::Role::watching);

    auto* bar = new PreviewModeBar(this);
    m_bar = bar;
    m_bar->setObjectName(QStringLiteral("previewModeControls"));
    auto* row = new QHBoxLayout(m_bar);
    row->setContentsMargins(modeBarShadowRoom + 20, modeBarShadowRoom - 8 + 8, modeBarShadowRoom + 20,
                            modeBarShadowRoom + 8 + 8);
    row->setSpacing(12);

    auto* back = new GhostIconButton(QStringLiteral("gobackward.5"), modeBarButtonSize,
                                     QStringLiteral("Back 5 seconds"), m_bar);
    m_back = back;
    auto* play = new timeline::PlayPauseButton(m_bar);
    m_play = play;
    auto* forward = new GhostIconButton(QStringLiteral("goforward.5"), modeBarButtonSize,
                                        QStringLiteral("Forward 5 seconds"), m_bar);
    m_forward = forward;
    m_time = makeModeTimeLabel(QFont::DemiBold, 0.96, Qt::AlignRight, m_bar);
    m_time->setObjectName(QStringLiteral("previewModeTime"));
    m_scrubber = new GlassSlider(SliderRange{0, modeEmptyScrubberEnd}, 4, 14, m_bar);
    m_scrubber->setFixedWidth(modeScrubberWidth);
    m_scrubber->setAccessibleName(QStringLiteral("Playback position"));
    // Dimmer than the playhead, yet still readable on the dark glass.
    m_duration = makeModeTimeLabel(QFont::Medium, 0.56, Qt::AlignLeft, m_bar);
    m_duration->setObjectName(QStringLiteral("previewModeDuration"));
    auto* divider = new QWidget(m_bar);
    divider->setFixedSize(1, 20);
    divider->setAutoFillBackground(true);
    QPalette dividerPalette = divider->palette();
    dividerPalette.setColor(QPalette::Window, QColor::fromRgbF(1, 1, 1, 0.08));
    divider->setPalette(dividerPalette);
    m_speed = new PlaybackSpeedButton(m_bar);
    m_speed->setAccessibleName(QStringLiteral("Playback Speed"));
    m_exit = new GlassIconButton(QStringLiteral("arrow.down.right.and.arrow.up.left"), modeBarButtonSize,
                                 QStringLiteral("Exit Preview Mode"), false, m_bar);
    for (QWidget* item : std::initializer_list<QWidget*>{m_back, m_play, m_forward, m_time, m_scrubber, m_duration,
                                                         divider, m_speed, m_exit})
        row->addWidget(item, 0, Qt::AlignVCenter);

    m_fade = new QGraphicsOpacityEffect(m_bar);
    m_fade->setOpacity(1);
    m_bar->setGraphicsEffect(m_fade);
    m_fadeAnimation = new QPropertyAnimation(m_fade, "opacity", this);
    m_fadeAnimation->setDuration(modeFadeMilliseconds);
    m_fadeAnimation->setEasingCurve(QEasingCurve::InOutQuad);
    // Faded out, the bar is gone for screen readers and the keyboard too.
    connect(m_fadeAnimation, &QPropertyAnimation::finished, this, [this] {
        if (!m_controlsVisible)
            m_bar->hide();
    });

    EditorViewModel& model = context.viewModel;
    connect(m_back, &QAbstractButton::clicked, this, [this] { seekBy(-modeSeekStepSeconds); });
    connect(m_forward, &QAbstractButton::clicked, this, [this] { seekBy(modeSeekStepSeconds); });
    connect(m_play, &QAbstractButton::clicked, this, [&model] { model.isPlaying() ? model.pause() : model.play(); });
    connect(m_speed, &QAbstractButton::clicked, this,
            [&model] { model.setPlaybackSpeed(nextPlaybackSpeed(model.playbackSpeed())); });
    connect(m_exit, &QAbstractButton::clicked, this, [this] { m_onExit(); });
    connect(m_scrubber, &GlassSlider::valueEdited, this, [&model](double value) { model.scrub(value); });
    connect(m_scrubber, &GlassSlider::dragEnded, this, [&model] { model.endScrubbing(); });

    connect(&model.playbackClock(), &EditorPlaybackClock::currentTimeChanged, this, &PreviewModeView::refreshTime);
    connect(&model, &EditorViewModel::durationChanged, this, &PreviewModeView::refreshTime);
    connect(&model, &EditorViewModel::compositionSwapped, this, &PreviewModeView::refreshTime);
    connect(&model, &EditorViewModel::isPlayingChanged, this, &PreviewModeView::refreshPlayback);
    connect(&model, &EditorViewModel::playbackSpeedChanged, this, &PreviewModeView::refreshPlayback);
    connect(&model, &EditorViewModel::loadErrorChanged, this, &PreviewModeView::refreshEnabled);
    connect(&context.settings.shortcuts, &ShortcutSettingsStore::bindingsChanged, this,
            &PreviewModeView::refreshPlayback);

    m_keysHost = new QWidget(this);
    m_keysHost->setFixedSize(0, 0);
    using A = ShortcutAction;
    // The way out is always open; the rest wait for a recording that plays.
    const auto whenPlayable = [this](std::function<void()> perform) {
        return [this, perform = std::move(perform)] {
            if (isPlayable())
                perform();
        };
    };
    m_keys = new ShortcutKeyCatcher(
        m_keysHost, &context.settings.shortcuts,
        {{A::togglePlayback, whenPlayable([&model] { model.isPlaying() ? model.pause() : model.play(); })},
         {A::enterPreviewMode, [this] { m_onExit(); }},
         {A::stepFrameBackward, whenPlayable([this] { seekBy(-frameDuration()); })},
         {A::stepFrameForward, whenPlayable([this] { seekBy(frameDuration()); })},
         {A::stepOneSecondBackward, whenPlayable([this] { seekBy(-1); })},
         {A::stepOneSecondForward, whenPlayable([this] { seekBy(1); })},
         {A::stepFiveSecondsBackward, whenPlayable([this] { seekBy(-modeSeekStepSeconds); })},
         {A::stepFiveSecondsForward, whenPlayable([this] { seekBy(modeSeekStepSeconds); })}},
        [this] { m_onExit(); });

    qApp->installEventFilter(this);
    refreshTime();
    refreshPlayback();
    refreshEnabled();
}

PreviewModeView::~PreviewModeView()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

QString PreviewModeView::shownTime() const { return m_time->text(); }
QString PreviewModeView::shownDuration() const { return m_duration->text(); }

double PreviewModeView::frameDuration() const
{
    // Read when the key is pressed; a rate below 1 counts as 1.
    return 1.0 / std::max(double(m_context.document.project().source.fps), 1.0);
}

void PreviewModeView::seekBy(double seconds)
{
    EditorViewModel& model = m_context.viewModel;
    model.seek(model.currentTime() + seconds);
}

void PreviewModeView::refreshTime()
{
    EditorViewModel& model = m_context.viewModel;
    const double duration = model.screenMapper().timelineDuration();
    const double upper = duration > modeEmptyScrubberEnd ? duration : modeEmptyScrubberEnd;
    if (m_scrubber->range().upper != upper)
        m_scrubber->setRange(SliderRange{0, upper});
    if (!m_scrubber->isDragging())
        m_scrubber->setValue(std::min(std::max(model.currentTime(), 0.0), upper));
    m_time->setText(playbackTimeLabel(model.currentTime()));
    m_duration->setText(playbackTimeLabel(duration));
}

void PreviewModeView::refreshPlayback()
{
    EditorViewModel& model = m_context.viewModel;
    const ShortcutSettingsStore& shortcuts = m_context.settings.shortcuts;
    auto* play = static_cast<timeline::PlayPauseButton*>(m_play);
    // Nothing plays without a recording that plays, whatever the model was asked.
    const bool playing = model.isPlaying() && isPlayable();
    play->setPlaying(playing);
    const QString playKeys = shortcuts.keyboardBinding(ShortcutAction::togglePlayback).linuxDisplayText();
    if (const auto& error = model.loadError())
        play->setToolTip(QStringLiteral("Can't play: %1").arg(QString::fromStdString(*error)));
    else
        play->setToolTip(
            QStringLiteral("%1 (%2)").arg(playing ? QStringLiteral("Pause") : QStringLiteral("Play"), playKeys));
    play->setAccessibleName(playing ? QStringLiteral("Pause") : QStringLiteral("Play"));
    play->setAccessibleDescription(play->toolTip());
    m_speed->setText(QString::fromStdString(playbackSpeedLabel(model.playbackSpeed())));
    m_speed->setToolTip(QStringLiteral("Playback Speed"));
    m_speed->update();
    const QString exitKeys = shortcuts.keyboardBinding(ShortcutAction::enterPreviewMode).linuxDisplayText();
    m_exit->setToolTip(QStringLiteral("Exit Preview Mode (%1 or Esc)").arg(exitKeys));
}

bool PreviewModeView::isPlayable() const
{
    return !m_context.viewModel.loadError().has_value();
}

void PreviewModeView::refreshEnabled()
{
    const bool playable = isPlayable();
    // The exit button stays: a user must never be shut in an empty full screen.
    for (QWidget* control : std::initializer_list<QWidget*>{m_back, m_play, m_forward, m_scrubber, m_speed})
        control->setEnabled(playable);
    refreshPlayback();
}

void PreviewModeView::showControls()
{
    if (!m_controlsVisible) {
        m_controlsVisible = true;
        m_bar->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        m_bar->show();
        m_fadeAnimation->stop();
        m_fadeAnimation->setStartValue(m_fade->opacity());
        m_fadeAnimation->setEndValue(1.0);
        m_fadeAnimation->start();
        unsetCursor();
    }
    m_hideTask = m_context.scheduler.schedule(controlsHideAfter, [this] { hideControls(); });
}

void PreviewModeView::hideControls()
{
    m_hideTask.reset();
    if (m_controlsVisible) {
        m_controlsVisible = false;
        // A hidden bar takes no clicks; the pointer passes through to the picture.
        m_bar->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        m_fadeAnimation->stop();
        m_fadeAnimation->setStartValue(m_fade->opacity());
        m_fadeAnimation->setEndValue(0.0);
        m_fadeAnimation->start();
    }
    // The pointer hides until it moves again.
    setCursor(Qt::BlankCursor);
}

bool PreviewModeView::eventFilter(QObject* watched, QEvent* event)
{
    // Laid over the whole window, the view follows the window's size.
    if (event->type() == QEvent::Resize && watched == parentWidget() && parentWidget()->isWindow())
        setGeometry(parentWidget()->rect());
    if (event->type() == QEvent::MouseMove && isVisible()) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && (widget == this || isAncestorOf(widget)) && widget->isWindow() == false) {
            showControls();
        }
    }
    return false;
}

void PreviewModeView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_appeared)
        return;
    m_appeared = true;
    if (isPlayable())
        m_context.viewModel.play();
    showControls();
    setFocus();
}

void PreviewModeView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_hideTask.reset();
}

void PreviewModeView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    // The window manager's change to full screen reports a leave while the pointer stays over the
    // picture; only a pointer that really left hides the controls at once.
    if (event->spontaneous() && rect().contains(mapFromGlobal(QCursor::pos())))
        return;
    hideControls();
}

void PreviewModeView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_stage->setGeometry(rect());
    placeBar();
}

void PreviewModeView::placeBar()
{
    const QSize size = m_bar->sizeHint();
    const int bottom = height() - modeBarBottomGap + modeBarShadowRoom + 8;
    m_bar->setGeometry((width() - size.width()) / 2, bottom - size.height(), size.width(), size.height());
    m_bar->raise();
}

bool PreviewModeView::focusNextPrevChild(bool next)
{
    // A key that moves the focus is a sign of life like a movement of the pointer: the bar shows.
    showControls();
    std::vector<QWidget*> stops;
    for (QWidget* control : std::initializer_list<QWidget*>{m_back, m_play, m_forward, m_scrubber, m_speed, m_exit})
        if ((control->focusPolicy() & Qt::TabFocus) && control->isEnabled() && control->isVisibleTo(this))
            stops.push_back(control);
    if (stops.empty()) {
        setFocus(Qt::OtherFocusReason);
        return true;
    }
    const auto at = std::ranges::find(stops, QApplication::focusWidget());
    std::size_t index = 0;
    if (at == stops.end())
        index = next ? 0 : stops.size() - 1;
    else
        index = (std::size_t(at - stops.begin()) + (next ? 1 : stops.size() - 1)) % stops.size();
    stops[index]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void PreviewModeView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
}

QWidget* makePreviewMode(EditorContext& context, std::function<void()> onExit)
{
    return new PreviewModeView(context, std::move(onExit));
}

} // namespace pal
