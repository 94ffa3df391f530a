#pragma once

#include <QAbstractButton>
#include <QRectF>
#include <QVariant>
#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

namespace pal {

class StateAnimator;

// One choice of a picker. Options of one picker are told apart by `value`.
struct SegmentOption {
    QVariant value;
    QString title;
    std::optional<QString> icon;
    bool operator==(const SegmentOption&) const = default;
};

// The runs [start, end) that a grid of `columns` per row cuts `count` options into; only the
// last run can be shorter. Fewer than one column counts as one.
std::vector<std::pair<std::size_t, std::size_t>> tileRuns(std::size_t count, int columns);

// The frames of `count` segments sharing a control of `size`, inside its 3-point padding with
// 2 points between segments.
std::vector<QRectF> segmentFrames(const QSizeF& size, std::size_t count);

// A pill of segments side by side on a dark inset; the chosen one sits on a raised capsule that
// glides to a newly chosen segment. A click writes the segment's value (again, if it is the
// chosen one already) and reports it; `setSelection` shows the caller's value without report.
// With focus, the arrow keys choose the neighbouring segment (left and right as they lie on
// screen) and Home and End the first and last. In a right-to-left window the first option is
// on the right.
class SegmentedGlass : public QWidget {
    Q_OBJECT
public:
    explicit SegmentedGlass(std::vector<SegmentOption> options, QVariant selection = {}, QWidget* parent = nullptr);

    QVariant selection() const { return selection_; }
    void setSelection(const QVariant& selection);
    const std::vector<SegmentOption>& options() const { return options_; }
    // Where the marker is drawn now (it moves while it glides); none without a chosen segment.
    std::optional<QRectF> markerRect() const;
    // The option that is chosen now, if any.
    std::optional<std::size_t> chosenIndex() const;
    // Where the segment of option `index` lies in the control.
    QRectF segmentRect(std::size_t index) const;
    // Chooses option `index` as a click on its segment does.
    void chooseOption(std::size_t index);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void selectionEdited(const QVariant& value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::optional<std::size_t> segmentAt(QPointF point) const;
    std::vector<QRectF> frames() const;
    void choose(const QVariant& selection);
    void announceChoice();

    std::vector<SegmentOption> options_;
    QVariant selection_;
    std::optional<std::size_t> pressed_;
    // Where the marker glides from, and how far it has come.
    std::optional<QRectF> glideFrom_;
    StateAnimator* glide_;
};

// One tile of an OptionTileGrid. Space and Enter click a focused tile.
class OptionTile : public QAbstractButton {
    Q_OBJECT
public:
    OptionTile(SegmentOption option, bool isSelected, QWidget* parent = nullptr);

    const SegmentOption& option() const { return option_; }
    bool isSelected() const { return selected_; }
    // `animated` eases the tile's colours and check badge to the new state, as a click does.
    void setSelected(bool isSelected, bool animated = false);
    // How selected the tile looks now: 0 idle, 1 selected, in between while it changes.
    qreal selectedAmount() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Clicking never changes the selection: the grid sets it.
    void nextCheckState() override {}

private:
    SegmentOption option_;
    bool selected_;
    StateAnimator* look_;
};

// The options as rows of glass tiles, `columns` per row; the chosen tile is lit and carries a
// check badge. Tiles of a row share its width, so a shorter last row has wider tiles.
class OptionTileGrid : public QWidget {
    Q_OBJECT
public:
    OptionTileGrid(std::vector<SegmentOption> options, int columns, QVariant selection = {}, QWidget* parent = nullptr);

    QVariant selection() const { return selection_; }
    void setSelection(const QVariant& selection);
    const std::vector<OptionTile*>& tiles() const { return tiles_; }

signals:
    void selectionEdited(const QVariant& value);

private:
    QVariant selection_;
    std::vector<OptionTile*> tiles_;
};

}  // namespace pal
