#pragma once

#include <QAbstractButton>
#include <QWidget>

#include <optional>

class QLabel;

namespace pal {

class ElidedLabel;
class StateAnimator;
class SymbolLabel;

// The small on/off switch of setting rows: an accent capsule with a white knob when on. The knob
// travels towards the trailing edge, so right to left it moves to the left.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    // Where the knob is drawn now, in the switch's coordinates.
    QRectF knobRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    StateAnimator* knob_;
};

// An on/off setting: an optional symbol, the title, the switch at the trailing edge and an
// optional caption under the title. The value belongs to the caller: `setOn` shows it, and
// `isOnEdited` reports a flip of the switch.
class SettingToggle : public QWidget {
    Q_OBJECT
public:
    SettingToggle(const QString& title, bool isOn, std::optional<QString> icon = std::nullopt,
                  std::optional<QString> caption = std::nullopt, QWidget* parent = nullptr);

    bool isOn() const;
    void setOn(bool isOn);
    ToggleSwitch* toggleSwitch() const { return switch_; }
    // Null without an icon or a caption.
    SymbolLabel* symbol() const { return symbol_; }
    ElidedLabel* titleLabel() const { return title_; }
    QLabel* captionLabel() const { return caption_; }

signals:
    void isOnEdited(bool isOn);

protected:
    void changeEvent(QEvent* event) override;

private:
    void showState();
    void alignCaption();

    ToggleSwitch* switch_;
    SymbolLabel* symbol_ = nullptr;
    ElidedLabel* title_ = nullptr;
    QLabel* caption_ = nullptr;
};

// One entry of a pick list: symbol, title (cut in the middle when long), optional subtitle,
// the caller's trailing widget and, when selected, a check badge. Hover and selection show on
// a rounded background; a click anywhere on the row (or Space or Enter while it has focus)
// emits `clicked` and changes nothing else: the caller decides the selection.
class SelectableRow : public QAbstractButton {
    Q_OBJECT
public:
    SelectableRow(const QString& icon, const QString& title, std::optional<QString> subtitle, bool isSelected,
                  QWidget* trailing = nullptr, QWidget* parent = nullptr);

    bool isSelected() const { return selected_; }
    void setSelected(bool isSelected);
    bool isHovering() const { return hovering_; }
    // The badge's place in the row; hidden while the row is not selected.
    QWidget* badgeSlot() const { return badge_; }
    ElidedLabel* titleLabel() const { return title_; }
    ElidedLabel* subtitleLabel() const { return subtitle_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Clicking never changes the selection: the caller sets it.
    void nextCheckState() override {}

private:
    bool selected_;
    bool hovering_ = false;
    SymbolLabel* symbol_;
    ElidedLabel* title_;
    ElidedLabel* subtitle_ = nullptr;
    QWidget* badge_;
};

}  // namespace pal
