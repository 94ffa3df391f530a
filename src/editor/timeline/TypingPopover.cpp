#include "editor/timeline/TypingPopover.h"

#include "ui/controls/ButtonStyles.h"
#include "ui/controls/SettingSlider.h"
#include "ui/tokens/SymbolIcons.h"
#include "ui/tokens/Theme.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>

#include <cstdio>

namespace pal::timeline {
namespace {

constexpr int arrowHeight = 8;

QColor amber() { return Theme::trackTyping(); }

// The keyboard symbol in amber on its faint amber tile.
class IconTile : public QWidget {
public:
    explicit IconTile(QWidget* parent) : QWidget(parent) { setFixedSize(28, 28); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath tile;
        tile.addRoundedRect(QRectF(rect()), 7, 7);
        painter.fillPath(tile, Theme::withOpacity(amber(), 0.13));
        const QPixmap glyph = tintedSymbol(QStringLiteral("keyboard"), 18, amber(), devicePixelRatioF());
        if (!glyph.isNull())
            painter.drawPixmap(QRectF(5, 5, 18, 18), glyph, QRectF(glyph.rect()));
    }
};

QLabel* label(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setFont(font);
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, color);
    l->setPalette(palette);
    return l;
}

} // namespace

QString TypingPopover::speedLabel(double speed)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2g×", speed);
    return QString::fromUtf8(text);
}

TypingPopover::TypingPopover(int pendingCount, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setObjectName(QStringLiteral("typingPopover"));
    setFixedWidth(width);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20 + arrowHeight, 20, 20);
    column->setSpacing(20);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(new IconTile(this), 0, Qt::AlignTop);
    auto* words = new QVBoxLayout;
    words->setSpacing(4);
    words->addWidget(label(QStringLiteral("Speed Up Typing"), Theme::font(15, QFont::DemiBold, Theme::FontDesign::rounded),
                           QColor::fromRgbF(0.96, 0.96, 0.96), this));
    QLabel* description = label(
        QStringLiteral("Typing was detected in this part of the recording. Shorten it without changing the source media."),
        Theme::font(11, QFont::Normal), Theme::textSecondary(), this);
    description->setWordWrap(true);
    words->addWidget(description);
    header->addLayout(words, 1);
    column->addLayout(header);

    m_speed = new SettingSlider(QStringLiteral("Speed"), SliderRange{1.0, 4.0}, &TypingPopover::speedLabel, 2.0, this);
    connect(m_speed, &SettingSlider::valueEdited, this, &TypingPopover::speedEdited);
    column->addWidget(m_speed);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_applyThis = new SecondaryButton(QStringLiteral("Apply This Suggestion"), true, this);
    m_applyAll = new SecondaryButton(QStringLiteral("Apply All (%1)").arg(pendingCount), true, this);
    m_applyAll->setEnabled(pendingCount >= 2);
    buttons->addWidget(m_applyThis, 1);
    buttons->addWidget(m_applyAll, 1);
    column->addLayout(buttons);
    connect(m_applyThis, &QAbstractButton::clicked, this, &TypingPopover::applyThis);
    connect(m_applyAll, &QAbstractButton::clicked, this, &TypingPopover::applyAll);

    auto* remove = new PlainTextButton(QStringLiteral("Remove Suggestion"), this);
    remove->setFont(Theme::font(11, QFont::Medium, Theme::FontDesign::rounded));
    remove->setTextColor(QColor::fromRgbF(1.0, 0.36, 0.42));
    m_remove = remove;
    column->addWidget(remove, 0, Qt::AlignHCenter);
    connect(m_remove, &QAbstractButton::clicked, this, &TypingPopover::remove);
    adjustSize();
}

void TypingPopover::setSpeed(double speed) { m_speed->setValue(speed); }
double TypingPopover::speed() const { return m_speed->value(); }

void TypingPopover::showAbove(QPoint anchor)
{
    adjustSize();
    const QSize size = sizeHint().expandedTo(QSize(width, 0));
    QRect available(QPoint(0, 0), QSize(1 << 20, 1 << 20));
    if (QScreen* screen = QGuiApplication::screenAt(anchor))
        available = screen->availableGeometry();
    m_arrowBelow = anchor.y() - size.height() >= available.top();
    QPoint topLeft(anchor.x() - size.width() / 2, m_arrowBelow ? anchor.y() - size.height() : anchor.y());
    topLeft.setX(std::clamp(topLeft.x(), available.left(), std::max(available.left(), available.right() - size.width())));
    // The arrow's room sits on the side that faces the block.
    layout()->setContentsMargins(20, m_arrowBelow ? 20 : 20 + arrowHeight, 20, m_arrowBelow ? 20 + arrowHeight : 20);
    setGeometry(QRect(topLeft, size));
    m_arrowX = anchor.x() - topLeft.x();
    show();
}

void TypingPopover::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF body = QRectF(rect()).adjusted(0, m_arrowBelow ? 0 : arrowHeight, 0, m_arrowBelow ? -arrowHeight : 0);
    QPainterPath shape;
    shape.addRoundedRect(body, 12, 12);
    const double x = std::clamp(double(m_arrowX), body.left() + 20, body.right() - 20);
    QPainterPath arrow;
    if (m_arrowBelow) {
        arrow.moveTo(x - arrowHeight, body.bottom());
        arrow.lineTo(x, body.bottom() + arrowHeight);
        arrow.lineTo(x + arrowHeight, body.bottom());
    } else {
        arrow.moveTo(x - arrowHeight, body.top());
        arrow.lineTo(x, body.top() - arrowHeight);
        arrow.lineTo(x + arrowHeight, body.top());
    }
    arrow.closeSubpath();
    shape = shape.united(arrow);
    painter.fillPath(shape, QColor::fromRgbF(0.059, 0.063, 0.075));
    painter.setPen(QPen(Theme::hairline(), 1));
    painter.drawPath(shape);
}

void TypingPopover::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    emit closed();
}

} // namespace pal::timeline
