#pragma once

#include <QAbstractButton>

class QMenu;

namespace pal {

// The "Add" chip of the Layers heading: opens the menu of what can be added.
class OverlayAddMenuChip : public QAbstractButton {
public:
    OverlayAddMenuChip(QMenu* menu, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    static QFont font11();
    void strokeFocus(QPainter& painter) const;
    QMenu* m_menu;
};

} // namespace pal
