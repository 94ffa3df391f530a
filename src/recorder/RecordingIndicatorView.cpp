#include "recorder/RecordingIndicatorView.h"

#include "appstate/WindowChrome.h"

#include "platform/capture/X11WindowHints.h"
#include "recorder/Pulse.h"
#include "recorder/RecorderLook.h"
#include "recorder/RecordingSessionControl.h"
#include "ui/controls/ActivityIndicator.h"
#include "ui/controls/TextAndSymbol.h"
#include "ui/surfaces/Blur.h"
#include "ui/tokens/SymbolIcons.h"
#include "ui/tokens/Theme.h"

#include <QAbstractButton>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVariantAnimation>
#include <QWindow>

namespace pal {
namespace {

constexpr int itemSpacing = 10;
constexpr int paddingX = 18;
constexpr int paddingY = 13;
constexpr qreal symbolPoints = 13;
constexpr int topMargin = 12; // between the screen's top and the floating capsule

QLabel* textItem(const QString& text, const QFont& font, const QColor& color)
{
    QLabel* label = makePlainLabel(text, font, color, nullptr);
    label->setAccessibleName(text);
    return label;
}

// A button that is only its mark: a symbol in one colour, or the stop button's rounded square.
class MarkButton : public QAbstractButton {
public:
    MarkButton(QString symbol, QColor color, QWidget* parent = nullptr)
        : QAbstractButton(parent), symbol_(std::move(symbol)), color_(std::move(color))
    {
        setFixedSize(20, 20);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(isDown() ? 0.6 : underMouse() ? 1.0 : 0.9);
        const QRectF mark(QRectF(rect()).center() - QPointF(symbolPoints / 2, symbolPoints / 2),
                          QSizeF(symbolPoints, symbolPoints));
        if (symbol_.isEmpty()) {
            QPainterPath square;
            square.addRoundedRect(mark, 3, 3);
            painter.fillPath(square, Theme::accentGradient(mark));
            return;
        }
        painter.drawPixmap(mark.topLeft(), tintedSymbol(symbol_, symbolPoints, color_, devicePixelRatioF()));
    }

private:
    QString symbol_;
    QColor color_;
};

// The recording dot: a faint halo that breathes behind a glowing accent core.
class PulsingDot : public QWidget {
public:
    explicit PulsingDot(QWidget* parent = nullptr) : QWidget(parent), pulse_(new Pulse(this))
    {
        setFixedSize(30, 30);
        setAccessibleName(QStringLiteral("Recording"));
    }
    bool isPulsing() const { return pulse_->isRunning(); }

protected:
    void showEvent(QShowEvent*) override { pulse_->start(); }
    void hideEvent(QHideEvent*) override { pulse_->stop(); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPointF centre = QRectF(rect()).center();
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::withOpacity(Theme::accent(), 0.3 * pulse_->level()));
        painter.drawEllipse(centre, 11, 11);
        QPainterPath core;
        core.addEllipse(centre, 5, 5);
        paintShadow(painter, core, Theme::withOpacity(Theme::accent(), 0.8), 4);
        painter.fillPath(core, Theme::accentGradient(core.boundingRect()));
    }

private:
    Pulse* pulse_;
};

} // namespace

RecordingIndicatorView::RecordingIndicatorView(RecordingSessionControl& session, QWidget* parent)
    : QWidget(parent), m_session(session), m_row(new QHBoxLayout(this))
{
    setWindowTitle(QString::fromUtf8(windowTitleText));
    setAttribute(Qt::WA_TranslucentBackground);
    m_row->setContentsMargins(paddingX, paddingY, paddingX, paddingY);
    m_row->setSpacing(itemSpacing);
    m_row->setSizeConstraint(QLayout::SetFixedSize);
    connect(&session, &RecordingSessionControl::stateChanged, this, &RecordingIndicatorView::refresh);
    connect(&session, &RecordingSessionControl::activeInputWarningsChanged, this, &RecordingIndicatorView::refresh);
    m_content = recordingIndicatorContent(session.state(), session.activeInputWarnings());
    rebuildItems();
}

void RecordingIndicatorView::refresh()
{
    const RecordingIndicatorContent content = recordingIndicatorContent(m_session.state(), m_session.activeInputWarnings());
    if (content == m_content)
        return;
    const bool sameItems = content.kind == m_content.kind && content.showsInputWarning == m_content.showsInputWarning;
    m_content = content;
    if (sameItems && (content.kind == RecordingIndicatorContent::Kind::recording ||
                      content.kind == RecordingIndicatorContent::Kind::paused)) {
        // Only the time moved: keep the buttons (one may be under the pointer) and change the text.
        if (m_elapsed)
            m_elapsed->setText(content.elapsedText);
        return;
    }
    if (sameItems && content.kind == RecordingIndicatorContent::Kind::countdown) {
        if (m_countdown)
            m_countdown->setText(QString::number(content.countdown));
        return;
    }
    rebuildItems();
}

QAbstractButton* RecordingIndicatorView::addSymbolButton(const QString& symbol, const QString& toolTip, const QColor& color)
{
    auto* button = new MarkButton(symbol, color);
    button->setToolTip(toolTip);
    button->setAccessibleName(toolTip);
    m_row->addWidget(button);
    return button;
}

void RecordingIndicatorView::rebuildItems()
{
    while (QLayoutItem* item = m_row->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Gone from the capsule at once, not only when the deletion comes round.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    using Kind = RecordingIndicatorContent::Kind;
    const QFont status = Theme::font(13, QFont::Medium, Theme::FontDesign::rounded);
    switch (m_content.kind) {
    case Kind::empty: break;
    case Kind::preparing:
    case Kind::saving:
        m_row->addWidget(new ActivityIndicator(14));
        m_row->addWidget(textItem(m_content.kind == Kind::preparing ? QStringLiteral("Getting ready…") : QStringLiteral("Saving…"),
                                  status, Theme::textSecondary()));
        break;
    case Kind::countdown: {
        QLabel* count = textItem(QString::number(m_content.countdown), Theme::font(19, QFont::Bold, Theme::FontDesign::rounded),
                                 Theme::accentSoft());
        m_countdown = count;
        count->setAlignment(Qt::AlignCenter);
        count->setMinimumWidth(17);
        m_row->addWidget(count);
        m_row->addWidget(textItem(QStringLiteral("Starting…"), status, Theme::textSecondary()));
        break;
    }
    case Kind::recording:
    case Kind::paused: {
        const bool recording = m_content.kind == Kind::recording;
        if (recording && m_content.showsInputWarning) {
            auto* warning = new SymbolLabel(QStringLiteral("exclamationmark.triangle.fill"), symbolPoints, QColor(255, 149, 0), 16);
            warning->setToolTip(QString::fromUtf8(inputWarningToolTip));
            warning->setAccessibleName(QString::fromUtf8(inputWarningToolTip));
            m_row->addWidget(warning);
        }
        if (recording) {
            m_row->addWidget(new PulsingDot);
        } else {
            auto* pausedMark = new SymbolLabel(QStringLiteral("pause.circle.fill"), symbolPoints, Theme::accentSoft(), 16);
            pausedMark->setAccessibleName(QStringLiteral("Paused"));
            m_row->addWidget(pausedMark);
        }
        QLabel* time = textItem(m_content.elapsedText, Theme::font(14, QFont::DemiBold, Theme::FontDesign::monospaced), Theme::textPrimary());
        m_elapsed = time;
        m_row->addWidget(time);
        const QColor symbolColor = Theme::textPrimary();
        connect(addSymbolButton(QStringLiteral("flag.fill"), QStringLiteral("Add recording flag"), symbolColor),
                &QAbstractButton::clicked, this, [this] { m_session.addRecordingFlag(); });
        if (recording)
            connect(addSymbolButton(QStringLiteral("pause.fill"), QStringLiteral("Pause recording"), symbolColor),
                    &QAbstractButton::clicked, this, [this] { m_session.pauseRecording(); });
        else
            connect(addSymbolButton(QStringLiteral("play.fill"), QStringLiteral("Resume recording"), symbolColor),
                    &QAbstractButton::clicked, this, [this] { m_session.resumeRecording(); });
        if (recording)
            m_row->addSpacing(2);
        QAbstractButton* stop = addSymbolButton({}, QStringLiteral("Stop recording"), symbolColor);
        // Only while recording is the stop button announced by name; paused it keeps its tooltip alone.
        if (!recording)
            stop->setAccessibleName({});
        connect(stop, &QAbstractButton::clicked, this, [this] { m_session.stopRecording(); });
        QAbstractButton* discard =
            addSymbolButton(QStringLiteral("trash.fill"), QStringLiteral("Discard and delete recording"), Theme::danger());
        connect(discard, &QAbstractButton::clicked, this, &RecordingIndicatorView::confirmDiscard);
        break;
    }
    }
    adjustSize();
    if (QWidget* window = this->window(); window != this)
        window->adjustSize();
    update();
}

void RecordingIndicatorView::confirmDiscard()
{
    if (m_confirmation)
        return;
    auto* box = new QMessageBox(QMessageBox::Warning, QString::fromUtf8(discardTitle), QString::fromUtf8(discardTitle),
                                QMessageBox::NoButton, this);
    box->setInformativeText(QString::fromUtf8(discardMessage));
    QPushButton* discard = box->addButton(QString::fromUtf8(discardButtonTitle), QMessageBox::DestructiveRole);
    box->addButton(QMessageBox::Cancel);
    box->setDefaultButton(QMessageBox::Cancel);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    connect(box, &QMessageBox::finished, this, [this, box, discard] {
        if (box->clickedButton() == discard)
            m_session.discardRecording();
    });
    m_confirmation = box;
    box->open();
}

QStringList RecordingIndicatorView::itemNames() const
{
    QStringList names;
    for (int index = 0; index < m_row->count(); ++index) {
        QWidget* widget = m_row->itemAt(index)->widget();
        if (!widget)
            continue;
        if (qobject_cast<ActivityIndicator*>(widget))
            names << QStringLiteral("progress");
        else if (auto* label = qobject_cast<QLabel*>(widget))
            names << label->text();
        else
            names << (widget->accessibleName().isEmpty() ? widget->toolTip() : widget->accessibleName());
    }
    return names;
}

QAbstractButton* RecordingIndicatorView::button(const QString& name) const
{
    for (QAbstractButton* candidate : findChildren<QAbstractButton*>())
        if ((candidate->accessibleName() == name || candidate->toolTip() == name) && m_row->indexOf(candidate) >= 0)
            return candidate;
    return nullptr;
}

QRectF RecordingIndicatorView::capsuleRect() const
{
    return QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
}

QSize RecordingIndicatorView::sizeHint() const
{
    return m_row->sizeHint();
}

void RecordingIndicatorView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule = capsuleRect();
    const qreal radius = capsule.height() / 2;
    QPainterPath shape;
    shape.addRoundedRect(capsule, radius, radius);
    // Nearly opaque: the desktop behind can't be blurred, and a light one would wash out the text.
    painter.fillPath(shape, Theme::withOpacity(Theme::windowBackground(), RecorderLook::floatingCardOpacity));
    painter.fillPath(shape, RecorderLook::discMaterial());
    painter.fillPath(shape, Theme::withOpacity(Theme::surface(), 0.55));
    QLinearGradient outline(capsule.topLeft(), capsule.bottomLeft());
    outline.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0.3));
    outline.setColorAt(1, QColor::fromRgbF(1, 1, 1, 0.06));
    painter.setPen(QPen(QBrush(outline), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
}

// The capsule moves with the pointer when dragged by its background (buttons take their own presses).
void RecordingIndicatorView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_drag.press(event->globalPosition().toPoint());
    m_dragOffset = event->globalPosition().toPoint() - window()->frameGeometry().topLeft();
}

// Without a window manager that moves windows, the capsule moves itself.
void RecordingIndicatorView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint global = event->globalPosition().toPoint();
    if (m_drag.isPending() && m_drag.follow(window()->windowHandle(), global, event->buttons()))
        m_dragOffset.reset();
    if (m_dragOffset && !m_drag.isPending() && (event->buttons() & Qt::LeftButton))
        window()->move(global - *m_dragOffset);
    QWidget::mouseMoveEvent(event);
}

void RecordingIndicatorView::mouseReleaseEvent(QMouseEvent* event)
{
    m_drag.release();
    m_dragOffset.reset();
    QWidget::mouseReleaseEvent(event);
}

void configureRecordingIndicatorWindow(QWidget* window)
{
    window->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                           Qt::NoDropShadowWindowHint);
    // See-through around the capsule where a compositor runs, cut to it where none does.
    new RoundedWindowShape(*window, [window]() -> std::optional<QPainterPath> {
        const QRectF capsule = QRectF(window->rect());
        QPainterPath outline;
        outline.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
        return outline;
    });
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    // The window never takes focus, so tooltips must be allowed while it is inactive.
    window->setAttribute(Qt::WA_AlwaysShowToolTips);
    window->setWindowTitle(QString::fromUtf8(RecordingIndicatorView::windowTitleText));
    window->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The states Qt has no call for are set on the native window before it is mapped.
    const auto native = std::uint32_t(window->winId());
    setX11WindowStates(native, X11WindowStates{.skipTaskbar = true, .skipPager = true, .above = true, .sticky = true});
}

} // namespace pal

namespace pal {

void placeRecordingIndicator(QWidget* window)
{
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    window->adjustSize();
    const QRect area = screen->availableGeometry();
    window->move(area.center().x() - window->width() / 2, area.top() + topMargin);
}

} // namespace pal
