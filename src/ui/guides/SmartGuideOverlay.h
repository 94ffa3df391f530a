#pragma once

#include <QPainterPath>
#include <QSizeF>
#include <QWidget>

#include <vector>

#include "ui/guides/SmartGuideEngine.h"

namespace pal {

// The line of one guide with its two end ticks, kept one point inside a canvas of `size`.
QPainterPath smartGuidePath(const SmartGuideEngine::Guide& guide, const QSizeF& size);

// Draws the guides of a drag over the canvas. It takes no clicks and is hidden from
// accessibility, so gestures reach the elements beneath.
class SmartGuideOverlay : public QWidget {
    Q_OBJECT
public:
    explicit SmartGuideOverlay(QWidget* parent = nullptr);

    const std::vector<SmartGuideEngine::Guide>& guides() const { return guides_; }
    void setGuides(std::vector<SmartGuideEngine::Guide> guides);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<SmartGuideEngine::Guide> guides_;
};

}  // namespace pal
