#include "ui/controls/OptionPickers.h"

#include "ui/controls/TextAndSymbol.h"
#include "ui/surfaces/GlassSurfaces.h"
#include "ui/surfaces/SelectionBadge.h"
#include "ui/surfaces/Shapes.h"
#include "ui/tokens/Motion.h"
#include "ui/tokens/SymbolIcons.h"
#include "ui/tokens/Theme.h"

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace pal {
namespace {

constexpr qreal segmentInsetPadding = 3;
constexpr qreal segmentSpacing = 2;
constexpr qreal segmentVerticalPadding = 6;
constexpr qreal segmentIdealSidePadding = 12;
constexpr qreal insetRadius = 99;
constexpr qreal labelSpacing = 5;
constexpr qreal segmentSymbolSize = 10;
constexpr qreal tileSymbolSize = 11;
constexpr qreal tileVerticalPadding = 9;
constexpr qreal tileBadgeSize = 13;
constexpr qreal tileTitleMinimumScale = 0.8;
constexpr int tileSpacing = 6;

QFont optionFont()
{
    return Theme::font(11, QFont::DemiBold, Theme::FontDesign::rounded);
}

// The parts of an option's label and the width they need unshrunk.
struct OptionLabel {
    QPixmap symbol;
    qreal badgeSize = 0;

    qreal fixedWidth() const
    {
        qreal width = 0;
        if (!symbol.isNull())
            width += symbol.deviceIndependentSize().width() + labelSpacing;
        if (badgeSize > 0)
            width += labelSpacing + badgeSize;
        return width;
    }
};

OptionLabel optionLabel(const SegmentOption& option, qreal symbolSize, const QColor& color, qreal ratio,
                        qreal badgeSize)
{
    OptionLabel label;
    if (option.icon)
        label.symbol = tintedSymbol(*option.icon, symbolSize, color, ratio);
    label.badgeSize = badgeSize;
    return label;
}

qreal idealLabelWidth(const SegmentOption& option, qreal symbolSize, qreal badgeSize)
{
    qreal width = QFontMetricsF(optionFont()).horizontalAdvance(option.title);
    if (option.icon)
        width += symbolSize + labelSpacing;
    if (badgeSize > 0)
        width += labelSpacing + badgeSize;
    return width;
}

// Symbol, title and badge side by side, centred in `area`; the title gives way when short of room.
void paintOptionLabel(QPainter& painter, const QRectF& area, const SegmentOption& option, const OptionLabel& parts,
                      const QColor& color, qreal minimumScale)
{
    const QFont font = optionFont();
    const FittedText title =
        fitText(option.title, font, std::max(area.width() - parts.fixedWidth(), 0.0), minimumScale, Qt::ElideRight);
    const qreal titleWidth = QFontMetricsF(font).horizontalAdvance(title.text) * title.scale;
    qreal x = area.center().x() - (parts.fixedWidth() + titleWidth) / 2;
    const qreal centreY = area.center().y();
    if (!parts.symbol.isNull()) {
        const QSizeF s = parts.symbol.deviceIndependentSize();
        painter.drawPixmap(QPointF(x, centreY - s.height() / 2), parts.symbol);
        x += s.width() + labelSpacing;
    }
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    painter.translate(x, centreY);
    painter.scale(title.scale, title.scale);
    const qreal lineHeight = QFontMetricsF(font).height();
    painter.drawText(QRectF(0, -lineHeight / 2, titleWidth / title.scale + 1, lineHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, title.text);
    painter.restore();
    x += titleWidth;
    if (parts.badgeSize > 0)
        paintSelectionBadge(painter, QPointF(x + labelSpacing + parts.badgeSize / 2, centreY), parts.badgeSize);
}

QRectF lerpRect(const QRectF& from, const QRectF& to, qreal t)
{
    const auto mix = [t](qreal a, qreal b) { return a + (b - a) * t; };
    return {mix(from.x(), to.x()), mix(from.y(), to.y()), mix(from.width(), to.width()),
            mix(from.height(), to.height())};
}

}  // namespace

std::vector<std::pair<std::size_t, std::size_t>> tileRuns(std::size_t count, int columns)
{
    const std::size_t perRow = static_cast<std::size_t>(std::max(columns, 1));
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    for (std::size_t start = 0; start < count; start += perRow)
        runs.emplace_back(start, std::min(start + perRow, count));
    return runs;
}

std::vector<QRectF> segmentFrames(const QSizeF& size, std::size_t count)
{
    std::vector<QRectF> frames;
    if (count == 0)
        return frames;
    const qreal inner = size.width() - 2 * segmentInsetPadding - segmentSpacing * static_cast<qreal>(count - 1);
    const qreal each = std::max(inner, 0.0) / static_cast<qreal>(count);
    const qreal height = std::max(size.height() - 2 * segmentInsetPadding, 0.0);
    for (std::size_t i = 0; i < count; ++i)
        frames.emplace_back(segmentInsetPadding + static_cast<qreal>(i) * (each + segmentSpacing),
                            segmentInsetPadding, each, height);
    return frames;
}

SegmentedGlass::SegmentedGlass(std::vector<SegmentOption> options, QVariant selection, QWidget* parent)
    : QWidget(parent)
    , options_(std::move(options))
    , selection_(std::move(selection))
    , glide_(new StateAnimator(this, Theme::springSnappy(), 1.0))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize SegmentedGlass::sizeHint() const
{
    qreal width = 2 * segmentInsetPadding;
    for (const SegmentOption& option : options_)
        width += idealLabelWidth(option, segmentSymbolSize, 0) + 2 * segmentIdealSidePadding;
    if (!options_.empty())
        width += segmentSpacing * static_cast<qreal>(options_.size() - 1);
    const qreal height = options_.empty()
                             ? 2 * segmentInsetPadding
                             : 2 * segmentInsetPadding + 2 * segmentVerticalPadding + QFontMetricsF(optionFont()).height();
    return QSizeF(std::ceil(width), std::ceil(height)).toSize();
}

QSize SegmentedGlass::minimumSizeHint() const
{
    return {static_cast<int>(2 * segmentInsetPadding), sizeHint().height()};
}

std::optional<std::size_t> SegmentedGlass::chosenSegment() const
{
    for (std::size_t i = 0; i < options_.size(); ++i)
        if (options_[i].value == selection_)
            return i;
    return std::nullopt;
}

std::optional<QRectF> SegmentedGlass::markerRect() const
{
    const std::optional<std::size_t> chosen = chosenSegment();
    if (!chosen)
        return std::nullopt;
    const QRectF target = segmentFrames(size(), options_.size())[*chosen];
    if (!glideFrom_)
        return target;
    return lerpRect(*glideFrom_, target, glide_->value());
}

void SegmentedGlass::setSelection(const QVariant& selection)
{
    if (selection == selection_)
        return;
    choose(selection);
}

void SegmentedGlass::choose(const QVariant& selection)
{
    const std::optional<QRectF> from = markerRect();
    selection_ = selection;
    // The marker glides from where it is shown now; with no marker before, it simply appears.
    glideFrom_ = from;
    if (from) {
        glide_->jumpTo(0.0);
        glide_->animateTo(1.0);
    }
    update();
}

std::optional<std::size_t> SegmentedGlass::segmentAt(QPointF point) const
{
    const std::vector<QRectF> frames = segmentFrames(size(), options_.size());
    for (std::size_t i = 0; i < frames.size(); ++i)
        if (frames[i].contains(point))
            return i;
    return std::nullopt;
}

void SegmentedGlass::mousePressEvent(QMouseEvent* event)
{
    pressed_ = event->button() == Qt::LeftButton ? segmentAt(event->position()) : std::nullopt;
    if (!pressed_)
        event->ignore();
}

void SegmentedGlass::mouseReleaseEvent(QMouseEvent* event)
{
    const std::optional<std::size_t> released = segmentAt(event->position());
    const bool clicked = pressed_ && released == pressed_ && event->button() == Qt::LeftButton;
    pressed_.reset();
    if (!clicked)
        return;
    const QVariant value = options_[*released].value;
    if (value != selection_)
        choose(value);
    emit selectionEdited(value);
}

void SegmentedGlass::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintGlassInset(painter, rect(), insetRadius, Theme::surfaceRaised());
    if (const std::optional<QRectF> marker = markerRect()) {
        painter.fillPath(Shapes::capsule(*marker), Theme::controlFill());
        Shapes::strokeInsideCapsule(painter, *marker, Theme::hairlineStrong());
    }
    const std::vector<QRectF> frames = segmentFrames(size(), options_.size());
    for (std::size_t i = 0; i < options_.size(); ++i) {
        const bool chosen = options_[i].value == selection_;
        const QColor color = chosen ? Theme::textPrimary() : Theme::textSecondary();
        const OptionLabel parts = optionLabel(options_[i], segmentSymbolSize, color, devicePixelRatioF(), 0);
        paintOptionLabel(painter, frames[i], options_[i], parts, color, 1.0);
    }
}

OptionTile::OptionTile(SegmentOption option, bool isSelected, QWidget* parent)
    : QAbstractButton(parent)
    , option_(std::move(option))
    , selected_(isSelected)
{
    setText(option_.title);
    // Checked is how the chosen tile is announced; the grid decides it, not the click.
    setCheckable(true);
    setChecked(isSelected);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void OptionTile::setSelected(bool isSelected)
{
    if (selected_ == isSelected)
        return;
    selected_ = isSelected;
    setChecked(isSelected);
    update();
}

QSize OptionTile::sizeHint() const
{
    const qreal width = idealLabelWidth(option_, tileSymbolSize, selected_ ? tileBadgeSize : 0) + 2 * Theme::spaceM;
    const qreal height = 2 * tileVerticalPadding + QFontMetricsF(optionFont()).height();
    return QSizeF(std::ceil(width), std::ceil(height)).toSize();
}

QSize OptionTile::minimumSizeHint() const
{
    return {static_cast<int>(2 * Theme::radiusS), sizeHint().height()};
}

void OptionTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintGlassChip(painter, rect(), Theme::radiusPanel, selected_);
    const QColor color = selected_ ? Theme::textPrimary() : Theme::textSecondary();
    const OptionLabel parts =
        optionLabel(option_, tileSymbolSize, color, devicePixelRatioF(), selected_ ? tileBadgeSize : 0);
    paintOptionLabel(painter, rect(), option_, parts, color, tileTitleMinimumScale);
}

OptionTileGrid::OptionTileGrid(std::vector<SegmentOption> options, int columns, QVariant selection, QWidget* parent)
    : QWidget(parent)
    , selection_(std::move(selection))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(tileSpacing);
    for (const auto& [start, end] : tileRuns(options.size(), columns)) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(tileSpacing);
        for (std::size_t i = start; i < end; ++i) {
            auto* tile = new OptionTile(options[i], options[i].value == selection_, this);
            row->addWidget(tile, 1);
            tiles_.push_back(tile);
            connect(tile, &QAbstractButton::clicked, this, [this, tile] {
                setSelection(tile->option().value);
                emit selectionEdited(tile->option().value);
            });
        }
        column->addLayout(row);
    }
}

void OptionTileGrid::setSelection(const QVariant& selection)
{
    selection_ = selection;
    for (OptionTile* tile : tiles_)
        tile->setSelected(tile->option().value == selection_);
}

}  // namespace pal
