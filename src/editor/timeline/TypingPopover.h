#pragma once
// The popover of a typing block: what the suggestion is, a speed slider (1×…4×, opening at 2×),
// and the buttons that speed this stretch or every pending one up, or dismiss the suggestion.
// It edits nothing itself: the timeline editing answers its signals.

#include <QWidget>

class QAbstractButton;

namespace pal {
class SettingSlider;
}

namespace pal::timeline {

class TypingPopover : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 390;

    // `pendingCount`: the suggestions "Apply All" would apply; it needs two.
    explicit TypingPopover(int pendingCount, QWidget* parent = nullptr);

    void setSpeed(double speed);
    double speed() const;
    // Shows the popover with its arrow on `anchor` (global), above it when there is room.
    void showAbove(QPoint anchor);

    SettingSlider& speedSlider() const { return *m_speed; }
    QAbstractButton& applyThisButton() const { return *m_applyThis; }
    QAbstractButton& applyAllButton() const { return *m_applyAll; }
    QAbstractButton& removeButton() const { return *m_remove; }

    static QString speedLabel(double speed); // "2×", "1.5×"

signals:
    void speedEdited(double speed);
    void applyThis();
    void applyAll();
    void remove();
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    SettingSlider* m_speed = nullptr;
    QAbstractButton* m_applyThis = nullptr;
    QAbstractButton* m_applyAll = nullptr;
    QAbstractButton* m_remove = nullptr;
    bool m_arrowBelow = true;
    int m_arrowX = width / 2;
};

} // namespace pal::timeline
