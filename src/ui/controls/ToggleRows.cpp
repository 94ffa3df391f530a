#include "ui/controls/ToggleRows.h"

#include "ui/controls/ControlStates.h"
#include "ui/controls/FocusRing.h"
#include "ui/controls/KeyboardOperable.h"
#include "ui/controls/TextAndSymbol.h"
#include "ui/surfaces/Layer.h"
#include "ui/surfaces/SelectionBadge.h"
#include "ui/surfaces/Shapes.h"
#include "ui/tokens/Motion.h"
#include "ui/tokens/Theme.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>

namespace pal {
namespace {

constexpr int symbolFrameWidth = 18;
constexpr qreal rowSymbolSize = 13;
constexpr int toggleCaptionSpacing = 4;
constexpr int rowVerticalPadding = 9;
constexpr int rowBadgeSize = 17;
constexpr QSize switchSizePixels(28, 16);
constexpr qreal switchKnobInset = 2;

QColor symbolColor(bool lit)
{
    return lit ? Theme::accentHighlight() : Theme::textTertiary();
}

}  // namespace

ToggleSwitch::ToggleSwitch(QWidget* parent)
    : QAbstractButton(parent)
    , knob_(new StateAnimator(this, Theme::springSnappy()))
{
    setCheckable(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    enableFocusRing(*this, [this] {
        const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        return FocusRingShape{track, track.height() / 2};
    });
}

QRectF ToggleSwitch::knobRect() const
{
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal diameter = track.height() - 2 * switchKnobInset;
    const qreal travel = track.width() - 2 * switchKnobInset - diameter;
    const qreal along = travel * knob_->value();
    const qreal left = layoutDirection() == Qt::RightToLeft ? track.right() - switchKnobInset - diameter - along
                                                             : track.left() + switchKnobInset + along;
    return {left, track.top() + switchKnobInset, diameter, diameter};
}

QSize ToggleSwitch::sizeHint() const
{
    return switchSizePixels;
}

bool ToggleSwitch::hitButton(const QPoint& pos) const
{
    return rect().contains(pos);
}

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    knob_->animateTo(isChecked() ? 1.0 : 0.0);
    const qreal on = std::clamp(knob_->value(), 0.0, 1.0);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    paintGroup(painter, rect(), stateOpacity(*this), 1.0, [&](QPainter& p) {
        const QPainterPath capsule = Shapes::capsule(track);
        p.fillPath(capsule, Theme::controlFill());
        p.fillPath(capsule, Theme::withOpacity(Theme::accent(), on));
        Shapes::strokeInsideCapsule(p, track, Theme::hairline());
        p.fillPath(Shapes::circle(knobRect()), Qt::white);
    });
}

SettingToggle::SettingToggle(const QString& title, bool isOn, std::optional<QString> icon,
                             std::optional<QString> caption, QWidget* parent)
    : QWidget(parent)
    , switch_(new ToggleSwitch(this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(toggleCaptionSpacing);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(static_cast<int>(Theme::spaceS));
    if (icon) {
        symbol_ = new SymbolLabel(*icon, rowSymbolSize, symbolColor(isOn), symbolFrameWidth, this);
        row->addWidget(symbol_);
    }
    title_ = new ElidedLabel(title, Theme::font(13, QFont::Medium, Theme::FontDesign::rounded), Theme::textPrimary(),
                             Qt::ElideRight, 1.0, this);
    row->addWidget(title_, 1);
    row->addSpacing(static_cast<int>(Theme::spaceS));
    // The title beside it is the switch's only visible label.
    switch_->setAccessibleName(title);
    row->addWidget(switch_);
    column->addLayout(row);

    if (caption) {
        // Captions sit on cards and insets as often as on the window: the secondary grey reads on all of them.
        caption_ = makePlainLabel(*caption, Theme::font(11, QFont::Normal), Theme::textSecondary(), this);
        caption_->setWordWrap(true);
        caption_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
        // Under the title: past the symbol's frame and the spacing after it, on the leading side.
        auto* indented = new QHBoxLayout;
        indented->setContentsMargins(0, 0, 0, 0);
        indented->setSpacing(0);
        if (icon)
            indented->addSpacing(symbolFrameWidth + static_cast<int>(Theme::spaceS));
        indented->addWidget(caption_, 1);
        column->addLayout(indented);
        alignCaption();
    }

    switch_->setChecked(isOn);
    connect(switch_, &QAbstractButton::clicked, this, [this](bool checked) {
        showState();
        emit isOnEdited(checked);
    });
}

void SettingToggle::alignCaption()
{
    // Under the title, at the window's leading edge; the words keep their own direction.
    if (caption_)
        caption_->setAlignment((isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignTop);
}

void SettingToggle::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LayoutDirectionChange)
        alignCaption();
    QWidget::changeEvent(event);
}

bool SettingToggle::isOn() const
{
    return switch_->isChecked();
}

void SettingToggle::setOn(bool isOn)
{
    switch_->setChecked(isOn);
    showState();
}

void SettingToggle::showState()
{
    if (symbol_)
        symbol_->setColor(symbolColor(switch_->isChecked()));
}

SelectableRow::SelectableRow(const QString& icon, const QString& title, std::optional<QString> subtitle,
                             bool isSelected, QWidget* trailing, QWidget* parent)
    : QAbstractButton(parent)
    , selected_(isSelected)
    , symbol_(new SymbolLabel(icon, rowSymbolSize, symbolColor(isSelected), symbolFrameWidth, this))
    , title_(new ElidedLabel(title, Theme::font(13, QFont::Medium, Theme::FontDesign::rounded), Theme::textPrimary(),
                             Qt::ElideMiddle, 1.0, this))
    , badge_(new QWidget(this))
{
    setAttribute(Qt::WA_Hover);
    // Checked is how a selected entry is announced; nextCheckState keeps clicks from changing it.
    setCheckable(true);
    setChecked(isSelected);
    setText(title);
    setFocusPolicy(Qt::StrongFocus);
    enableFocusRing(*this, [this] { return FocusRingShape{rect(), Theme::radiusPanel}; });
    claimEnterBeforeShortcuts(*this);

    auto* row = new QHBoxLayout(this);
    const int side = static_cast<int>(Theme::spaceM);
    row->setContentsMargins(side, rowVerticalPadding, side, rowVerticalPadding);
    row->setSpacing(static_cast<int>(Theme::spaceM));
    row->addWidget(symbol_);

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(1);
    texts->addWidget(title_);
    if (subtitle) {
        subtitle_ = new ElidedLabel(*subtitle, Theme::font(11, QFont::Normal), Theme::textSecondary(), Qt::ElideRight,
                                    1.0, this);
        texts->addWidget(subtitle_);
    }
    row->addLayout(texts, 1);
    row->addSpacing(static_cast<int>(Theme::spaceS));
    if (trailing) {
        trailing->setParent(this);
        row->addWidget(trailing);
    }
    // The badge holds its 17-point place in the row; the row paints it, so the glow can spread
    // over the padding without making the row taller.
    badge_->setFixedSize(rowBadgeSize, rowBadgeSize);
    badge_->setAttribute(Qt::WA_TransparentForMouseEvents);
    badge_->setVisible(isSelected);
    row->addWidget(badge_);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void SelectableRow::setSelected(bool isSelected)
{
    if (selected_ == isSelected)
        return;
    selected_ = isSelected;
    setChecked(isSelected);
    symbol_->setColor(symbolColor(isSelected));
    badge_->setVisible(isSelected);
    update();
}

void SelectableRow::enterEvent(QEnterEvent* event)
{
    hovering_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SelectableRow::leaveEvent(QEvent* event)
{
    hovering_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void SelectableRow::keyPressEvent(QKeyEvent* event)
{
    if (clickOnEnter(*this, *event))
        return;
    QAbstractButton::keyPressEvent(event);
}

void SelectableRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = rect();
    // The symbol, texts and trailing widget dim themselves while disabled.
    paintGroup(painter, area, stateOpacity(*this), 1.0, [&](QPainter& p) {
        // Selection wins over hover.
        if (selected_) {
            p.fillPath(Shapes::roundedRect(area, Theme::radiusPanel), Theme::accentWash());
            Shapes::strokeInside(p, area, Theme::radiusPanel, Theme::withOpacity(Theme::accent(), 0.4));
            paintSelectionBadge(p, QRectF(badge_->geometry()).center(), rowBadgeSize);
        } else if (hovering_ && isEnabled()) {
            p.fillPath(Shapes::roundedRect(area, Theme::radiusPanel), Theme::controlFill());
        }
    });
}

}  // namespace pal
