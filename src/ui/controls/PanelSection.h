#pragma once

#include <QWidget>

namespace pal {

// A titled group of a settings panel: a small upper-case heading with the caller's accessory at
// its trailing end, and the section's content under it. A segmented control or tile grid in the
// content without a name of its own is named by the title for screen readers.
class PanelSection : public QWidget {
    Q_OBJECT
public:
    // `content` and `accessory` (either may be null) become children of the section.
    PanelSection(const QString& title, QWidget* content, QWidget* accessory = nullptr, QWidget* parent = nullptr);
};

}  // namespace pal
