#pragma once
// The controls of one camera piece's look: full screen, shape, the nine anchor positions, size and
// roundness. They know nothing of pieces: they read and write the style through the binding they
// are given, and place the anchors for the canvas shape they are told.

#include "editor/inspectors/support/DocumentBinding.h"
#include "project/CameraStyle.h"

#include <QWidget>

#include <functional>

namespace pal {

class OptionTileGrid;
class SegmentedGlass;
class SettingSlider;
class SettingToggle;

class CameraStyleControls : public QWidget {
    Q_OBJECT
public:
    // `canvasAspectRatio` is asked afresh for every write (the canvas may have changed).
    CameraStyleControls(DocumentBinding<CameraStyle> style, std::function<double()> canvasAspectRatio,
                        QWidget* parent = nullptr);

    // Shows what the style holds now; the caller calls it when the style's piece changes.
    void refresh();

    SettingToggle* fullScreenToggle() const { return m_fullScreen; }
    SegmentedGlass* shapeControl() const { return m_shape; }
    OptionTileGrid* positionTiles() const { return m_position; }
    SettingSlider* sizeSlider() const { return m_size; }
    SettingSlider* cornerRadiusSlider() const { return m_cornerRadius; }

private:
    DocumentBinding<CameraStyle> m_style;
    std::function<double()> m_canvasAspectRatio;
    SettingToggle* m_fullScreen;
    SegmentedGlass* m_shape;
    OptionTileGrid* m_position;
    SettingSlider* m_size;
    SettingSlider* m_cornerRadius;
    // Shown while the bubble isn't full screen, and the roundness while it isn't a circle.
    QWidget* m_bubbleSections;
    QWidget* m_roundness;
};

} // namespace pal
