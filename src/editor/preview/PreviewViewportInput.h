#pragma once
// Turns the hand's gestures over a preview surface into its viewport's zoom and pan: a pinch zooms
// at the place it began, a scroll with the zoom-scroll keys of the user's bindings zooms at the
// pointer, a scroll without keys moves a zoomed picture (and is swallowed over an unzoomed one, so
// nothing behind the preview scrolls instead), and a middle-button drag moves the picture. A drag
// that starts over the surface goes on and ends wherever the pointer goes. Scrolls with other keys
// and every other button pass on untouched. Watches the surface's events; main thread only.

#include "editor/preview/PreviewViewportController.h"

#include <QObject>
#include <QPointF>
#include <QPointer>

#include <functional>
#include <optional>

class QWidget;

namespace pal {

class ShortcutSettingsStore;

class PreviewViewportInput : public QObject {
    Q_OBJECT
public:
    // The frames of the current layout, in the surface's points.
    struct Frames {
        QRectF content;   // the whole picture at scale 1
        QRectF viewport;  // the visible area
    };

    PreviewViewportInput(QWidget* surface, PreviewViewportController& controller, ShortcutSettingsStore& shortcuts,
                         std::function<Frames()> frames);

    bool isPanning() const { return m_previousPanLocation.has_value(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_surface;
    PreviewViewportController& m_controller;
    ShortcutSettingsStore& m_shortcuts;
    std::function<Frames()> m_frames;
    double m_accumulatedMagnification = 0;
    bool m_isMagnifying = false;
    std::optional<QPointF> m_previousPanLocation;
};

} // namespace pal
