#pragma once
// What the lanes view is built on: a class name of its own, by which Qt finds the view's accessible
// interface (the view itself has no meta-object). Making one installs the factory of that interface,
// which lives with the interface (LanesAccessibility.cpp) and knows the view; the view knows only this.

#include <QWidget>

namespace pal::timeline {

class AccessibleLanesWidget : public QWidget {
    Q_OBJECT
public:
    explicit AccessibleLanesWidget(QWidget* parent = nullptr);

protected:
    // Tells a screen reader that the focus is on the selected block now (the keyboard moved it).
    void announceSelectedItem();
};

} // namespace pal::timeline
