#include "ui/controls/SettingSlider.h"

#include "ui/controls/ControlStates.h"
#include "ui/controls/FocusRing.h"
#include "ui/controls/KeyboardOperable.h"
#include "ui/controls/GlassSlider.h"
#include "ui/controls/TextAndSymbol.h"
#include "ui/tokens/Theme.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>

namespace pal {
namespace {

constexpr int rowSpacingPixels = 7;
constexpr double settingTrackHeight = 4;
constexpr double settingKnob = 14;

}  // namespace

PlainTextButton::PlainTextButton(const QString& text, QWidget* parent)
    : QAbstractButton(parent)
{
    setText(text);
    setFont(Theme::font(11, QFont::Medium, Theme::FontDesign::rounded));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    enableFocusRing(*this, [this] { return FocusRingShape{rect(), 4}; });
    claimEnterBeforeShortcuts(*this);
}

void PlainTextButton::setTextColor(const QColor& color)
{
    textColor_ = color;
    update();
}

void PlainTextButton::keyPressEvent(QKeyEvent* event)
{
    if (clickOnEnter(*this, *event))
        return;
    QAbstractButton::keyPressEvent(event);
}

QSize PlainTextButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + 2, metrics.height()};
}

void PlainTextButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font());
    const QColor enabled = textColor_ ? (isDown() ? Theme::withOpacity(*textColor_, 0.6) : *textColor_) : Theme::textSecondary();
    painter.setPen(isEnabled() ? enabled : Theme::textTertiary());
    drawTextLine(painter, rect(), text(), Qt::AlignCenter, layoutDirection());
}

SettingSlider::SettingSlider(const QString& title, SliderRange range, Formatter format,
                             std::optional<double> resetValue, QWidget* parent)
    : QWidget(parent)
    , title_(title)
    , format_(std::move(format))
    , resetValue_(resetValue)
    , slider_(new GlassSlider(range, settingTrackHeight, settingKnob, this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(rowSpacingPixels);

    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleLabel_ = new ElidedLabel(title_, Theme::font(12, QFont::Medium, Theme::FontDesign::rounded),
                                  Theme::textSecondary(), Qt::ElideRight, 1.0, this);
    valueLabel_ = new ElidedLabel(QString(), Theme::font(11, QFont::Medium, Theme::FontDesign::monospaced),
                                  Theme::textPrimary(), Qt::ElideRight, 1.0, this);
    // The value is never cut; the title gives way first.
    valueLabel_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    titleRow->addWidget(titleLabel_, 1);
    titleRow->addWidget(valueLabel_);
    column->addLayout(titleRow);

    auto* sliderRow = new QHBoxLayout;
    sliderRow->setContentsMargins(0, 0, 0, 0);
    sliderRow->setSpacing(static_cast<int>(Theme::spaceS));
    sliderRow->addWidget(slider_, 1);
    if (resetValue_) {
        reset_ = new PlainTextButton(tr("Reset"), this);
        sliderRow->addWidget(reset_);
        connect(reset_, &QAbstractButton::clicked, this, [this] {
            slider_->setValue(*resetValue_);
            showValue();
            emit valueEdited(*resetValue_);
        });
    }
    column->addLayout(sliderRow);

    connect(slider_, &GlassSlider::valueEdited, this, [this](double v) {
        showValue();
        emit valueEdited(v);
    });
    connect(slider_, &GlassSlider::dragEnded, this, &SettingSlider::dragEnded);

    // Screen readers land on the slider: it carries the title and speaks the formatted value.
    slider_->setAccessibleName(title_);
    showValue();
}

double SettingSlider::value() const
{
    return slider_->value();
}

void SettingSlider::setValue(double value)
{
    slider_->setValue(value);
    showValue();
}

QString SettingSlider::formattedValue() const
{
    return format_ ? format_(slider_->value()) : QString::number(slider_->value());
}

void SettingSlider::showValue()
{
    const QString text = formattedValue();
    valueLabel_->setText(text);
    slider_->setValueText(text);
    if (reset_)
        reset_->setEnabled(!isAtResetValue(slider_->value(), *resetValue_));
}

}  // namespace pal
