#include "ui/controls/OptionPickers.h"

#include "ui/controls/ControlStates.h"
#include "ui/controls/FocusRing.h"
#include "ui/controls/KeyboardOperable.h"
#include "ui/controls/KitAccessibility.h"
#include "ui/controls/TextAndSymbol.h"
#include "ui/surfaces/GlassSurfaces.h"
#include "ui/surfaces/Layer.h"
#include "ui/surfaces/SelectionBadge.h"
#include "ui/surfaces/Shapes.h"
#include "ui/tokens/Motion.h"
#include "ui/tokens/SymbolIcons.h"
#include "ui/tokens/Theme.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QBoxLayout>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <cmath>
#include <map>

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

// The parts of an option's label and the width they need unshrunk. The badge takes its room
// by `badgeAmount` while it appears or goes.
struct OptionLabel {
    QPixmap symbol;
    qreal badgeSize = 0;
    qreal badgeAmount = 0;

    qreal fixedWidth() const
    {
        qreal width = 0;
        if (!symbol.isNull())
            width += symbol.deviceIndependentSize().width() + labelSpacing;
        width += (labelSpacing + badgeSize) * badgeAmount;
        return width;
    }
};

OptionLabel optionLabel(const SegmentOption& option, qreal symbolSize, const QColor& color, qreal ratio,
                        qreal badgeSize, qreal badgeAmount)
{
    OptionLabel label;
    if (option.icon)
        label.symbol = tintedSymbol(*option.icon, symbolSize, color, ratio);
    label.badgeSize = badgeSize;
    label.badgeAmount = std::clamp(badgeAmount, 0.0, 1.0);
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

// Symbol, title and badge side by side from the leading edge, centred in `area`; the title
// gives way when short of room.
void paintOptionLabel(QPainter& painter, const QRectF& area, const SegmentOption& option, const OptionLabel& parts,
                      const QColor& color, qreal minimumScale, Qt::LayoutDirection direction)
{
    const QFont font = optionFont();
    const FittedText title =
        fitText(option.title, font, std::max(area.width() - parts.fixedWidth(), 0.0), minimumScale, Qt::ElideRight);
    const qreal titleWidth = QFontMetricsF(font).horizontalAdvance(title.text) * title.scale;
    const qreal centreY = area.center().y();
    qreal x = area.center().x() - (parts.fixedWidth() + titleWidth) / 2;
    // Positions are worked out left to right and mirrored about the area for right to left.
    const auto place = [&](qreal left, qreal width) {
        return direction == Qt::RightToLeft ? area.left() + area.right() - left - width : left;
    };
    if (!parts.symbol.isNull()) {
        const QSizeF s = parts.symbol.deviceIndependentSize();
        painter.drawPixmap(QPointF(place(x, s.width()), centreY - s.height() / 2), parts.symbol);
        x += s.width() + labelSpacing;
    }
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    painter.translate(place(x, titleWidth), centreY);
    painter.scale(title.scale, title.scale);
    const qreal lineHeight = QFontMetricsF(font).height();
    drawTextLine(painter, QRectF(0, -lineHeight / 2, titleWidth / title.scale + 1, lineHeight), title.text,
                 Qt::AlignLeading | Qt::AlignVCenter, direction);
    painter.restore();
    x += titleWidth;
    if (parts.badgeAmount > 0) {
        painter.save();
        painter.setOpacity(painter.opacity() * parts.badgeAmount);
        const qreal badgeLeft = place(x + labelSpacing * parts.badgeAmount, parts.badgeSize);
        paintSelectionBadge(painter, QPointF(badgeLeft + parts.badgeSize / 2, centreY), parts.badgeSize);
        painter.restore();
    }
}

QRectF lerpRect(const QRectF& from, const QRectF& to, qreal t)
{
    const auto mix = [t](qreal a, qreal b) { return a + (b - a) * t; };
    return {mix(from.x(), to.x()), mix(from.y(), to.y()), mix(from.width(), to.width()),
            mix(from.height(), to.height())};
}

// One segment of a segmented control: a radio button that is checked while it is the choice.
class SegmentAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    SegmentAccessible(SegmentedGlass* control, std::size_t index)
        : control_(control)
        , index_(index)
    {
    }

    bool isValid() const override { return control_ && index_ < control_->options().size(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return parent() ? parent()->window() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(control_); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override {}
    QAccessible::Role role() const override { return QAccessible::RadioButton; }

    QString text(QAccessible::Text kind) const override
    {
        if (!isValid() || kind != QAccessible::Name)
            return {};
        return control_->options()[index_].title;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid())
            return state;
        const bool chosen = control_->chosenIndex() == index_;
        state.checkable = true;
        state.checked = chosen;
        state.selectable = true;
        state.selected = chosen;
        state.focusable = control_->focusPolicy() != Qt::NoFocus;
        state.focused = chosen && control_->hasFocus();
        state.disabled = !control_->isEnabled();
        state.invisible = !control_->isVisible();
        return state;
    }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect local = control_->segmentRect(index_).toAlignedRect();
        return QRect(control_->mapToGlobal(local.topLeft()), local.size());
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    void doAction(const QString& action) override
    {
        if (action == pressAction() && isValid() && control_->isEnabled())
            control_->chooseOption(index_);
    }

private:
    QPointer<SegmentedGlass> control_;
    std::size_t index_;
};

class SegmentedAccessible : public QAccessibleWidget {
public:
    explicit SegmentedAccessible(SegmentedGlass* control)
        : QAccessibleWidget(control, QAccessible::Grouping)
    {
    }

    ~SegmentedAccessible() override
    {
        for (const auto& [index, id] : children_)
            QAccessible::deleteAccessibleInterface(id);
    }

    SegmentedGlass* control() const { return static_cast<SegmentedGlass*>(widget()); }

    int childCount() const override { return static_cast<int>(control()->options().size()); }

    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        const auto found = children_.find(index);
        if (found != children_.end())
            return QAccessible::accessibleInterface(found->second);
        auto* segment = new SegmentAccessible(control(), static_cast<std::size_t>(index));
        children_.emplace(index, QAccessible::registerAccessibleInterface(segment));
        return segment;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (const auto& [index, id] : children_)
            if (QAccessible::accessibleInterface(id) == child)
                return index;
        return -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QPointF local = control()->mapFromGlobal(QPoint(x, y));
        for (int i = 0; i < childCount(); ++i)
            if (control()->segmentRect(static_cast<std::size_t>(i)).contains(local))
                return child(i);
        return nullptr;
    }

    QAccessibleInterface* focusChild() const override
    {
        const std::optional<std::size_t> chosen = control()->chosenIndex();
        return (control()->hasFocus() && chosen) ? child(static_cast<int>(*chosen)) : nullptr;
    }

private:
    mutable std::map<int, QAccessible::Id> children_;
};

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
    setFocusPolicy(Qt::StrongFocus);
    claimArrowsBeforeShortcuts(*this);
    installKitAccessible<SegmentedGlass, SegmentedAccessible>();
    enableFocusRing(*this, [this] { return FocusRingShape{rect(), height() / 2.0}; });
}

std::vector<QRectF> SegmentedGlass::frames() const
{
    std::vector<QRectF> result = segmentFrames(size(), options_.size());
    if (layoutDirection() == Qt::RightToLeft)
        for (QRectF& frame : result)
            frame.moveLeft(width() - frame.right());
    return result;
}

QRectF SegmentedGlass::segmentRect(std::size_t index) const
{
    const std::vector<QRectF> all = frames();
    return index < all.size() ? all[index] : QRectF();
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

std::optional<std::size_t> SegmentedGlass::chosenIndex() const
{
    for (std::size_t i = 0; i < options_.size(); ++i)
        if (options_[i].value == selection_)
            return i;
    return std::nullopt;
}

std::optional<QRectF> SegmentedGlass::markerRect() const
{
    const std::optional<std::size_t> chosen = chosenIndex();
    if (!chosen)
        return std::nullopt;
    const QRectF target = segmentRect(*chosen);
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
    announceChoice();
}

void SegmentedGlass::announceChoice()
{
    if (!QAccessible::isActive())
        return;
    const std::optional<std::size_t> chosen = chosenIndex();
    QAccessibleInterface* control = QAccessible::queryAccessibleInterface(this);
    if (!chosen || !control)
        return;
    QAccessibleInterface* segment = control->child(static_cast<int>(*chosen));
    if (!segment)
        return;
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent checkedEvent(segment, changed);
    QAccessible::updateAccessibility(&checkedEvent);
    if (hasFocus()) {
        QAccessibleEvent focusEvent(segment, QAccessible::Focus);
        QAccessible::updateAccessibility(&focusEvent);
    }
}

void SegmentedGlass::chooseOption(std::size_t index)
{
    if (index >= options_.size())
        return;
    const QVariant value = options_[index].value;
    if (value != selection_)
        choose(value);
    emit selectionEdited(value);
}

void SegmentedGlass::keyPressEvent(QKeyEvent* event)
{
    if (options_.empty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    const std::size_t last = options_.size() - 1;
    const std::optional<std::size_t> chosen = chosenIndex();
    // Without a choice, stepping forward starts at the first option and back at the last.
    const std::size_t next = chosen ? std::min(*chosen + 1, last) : 0;
    const std::size_t previous = chosen ? (*chosen > 0 ? *chosen - 1 : 0) : last;
    const bool mirrored = layoutDirection() == Qt::RightToLeft;
    switch (event->key()) {
    case Qt::Key_Right:
        chooseOption(mirrored ? previous : next);
        break;
    case Qt::Key_Left:
        chooseOption(mirrored ? next : previous);
        break;
    case Qt::Key_Down:
        chooseOption(next);
        break;
    case Qt::Key_Up:
        chooseOption(previous);
        break;
    case Qt::Key_Home:
        chooseOption(0);
        break;
    case Qt::Key_End:
        chooseOption(last);
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

std::optional<std::size_t> SegmentedGlass::segmentAt(QPointF point) const
{
    const std::vector<QRectF> all = frames();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i].contains(point))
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
    if (clicked)
        chooseOption(*released);
}

void SegmentedGlass::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintGroup(painter, rect(), stateOpacity(*this), 1.0, [&](QPainter& p) {
        paintGlassInset(p, rect(), insetRadius, Theme::surfaceRaised());
        if (const std::optional<QRectF> marker = markerRect()) {
            p.fillPath(Shapes::capsule(*marker), Theme::controlFill());
            Shapes::strokeInsideCapsule(p, *marker, Theme::hairlineStrong());
        }
        const std::vector<QRectF> all = frames();
        for (std::size_t i = 0; i < options_.size(); ++i) {
            const bool chosen = options_[i].value == selection_;
            const QColor color = chosen ? Theme::textPrimary() : Theme::textSecondary();
            const OptionLabel parts = optionLabel(options_[i], segmentSymbolSize, color, devicePixelRatioF(), 0, 0);
            paintOptionLabel(p, all[i], options_[i], parts, color, 1.0, layoutDirection());
        }
    });
}

OptionTile::OptionTile(SegmentOption option, bool isSelected, QWidget* parent)
    : QAbstractButton(parent)
    , option_(std::move(option))
    , selected_(isSelected)
    , look_(new StateAnimator(this, Theme::easeQuick(), isSelected ? 1.0 : 0.0))
{
    setText(option_.title);
    // Checked is how the chosen tile is announced; the grid decides it, not the click.
    setCheckable(true);
    setChecked(isSelected);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    enableFocusRing(*this, [this] { return FocusRingShape{rect(), Theme::radiusPanel}; });
    claimEnterBeforeShortcuts(*this);
}

void OptionTile::setSelected(bool isSelected, bool animated)
{
    if (selected_ != isSelected) {
        selected_ = isSelected;
        setChecked(isSelected);
        updateGeometry();
    }
    if (animated)
        look_->animateTo(isSelected ? 1.0 : 0.0);
    else
        look_->jumpTo(isSelected ? 1.0 : 0.0);
    update();
}

qreal OptionTile::selectedAmount() const
{
    return std::clamp(look_->value(), 0.0, 1.0);
}

void OptionTile::keyPressEvent(QKeyEvent* event)
{
    if (clickOnEnter(*this, *event))
        return;
    QAbstractButton::keyPressEvent(event);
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
    const qreal amount = selectedAmount();
    paintGroup(painter, rect(), stateOpacity(*this), 1.0, [&](QPainter& p) {
        paintGlassChip(p, rect(), Theme::radiusPanel, amount);
        const QColor color = Theme::mixColors(Theme::textSecondary(), Theme::textPrimary(), amount);
        const OptionLabel parts =
            optionLabel(option_, tileSymbolSize, color, devicePixelRatioF(), tileBadgeSize, amount);
        paintOptionLabel(p, rect(), option_, parts, color, tileTitleMinimumScale, layoutDirection());
    });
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
                // A click eases the tiles into their new look; the model's own changes jump.
                selection_ = tile->option().value;
                for (OptionTile* each : tiles_)
                    each->setSelected(each->option().value == selection_, true);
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
