#pragma once
// The lanes view to a screen reader: besides its own widgets (the rows' add buttons), one item for
// each thing its visible rows announce (a typing block), with its name, value, place on screen and
// press action.

#include <QWidget>

namespace pal::timeline {

// What the lanes view is built on: a class name of its own, by which Qt finds the view's accessible
// interface (the view itself has no meta-object).
class AccessibleLanesWidget : public QWidget {
    Q_OBJECT
public:
    explicit AccessibleLanesWidget(QWidget* parent = nullptr);

protected:
    // Tells a screen reader that the focus is on the selected block now (the keyboard moved it).
    void announceSelectedItem();
};

} // namespace pal::timeline
