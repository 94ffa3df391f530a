#include "editor/preview/PreviewViewportInput.h"

#include "appstate/ShortcutKeyCatcher.h"
#include "appstate/ShortcutSettings.h"
#include "ui/input/ScrollInput.h"

#include <QApplication>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QWheelEvent>
#include <QWidget>

namespace pal {
namespace {

// A wheel line moves a zoomed picture as far as it scrolls the timeline.
constexpr double panPointsPerWheelLine = 20.0;

} // namespace

PreviewViewportInput::PreviewViewportInput(QWidget* surface, PreviewViewportController& controller,
                                           ShortcutSettingsStore& shortcuts, std::function<Frames()> frames)
    : QObject(surface)
    , m_surface(surface)
    , m_controller(controller)
    , m_shortcuts(shortcuts)
    , m_frames(std::move(frames))
{
    surface->installEventFilter(this);
}

bool PreviewViewportInput::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_surface)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto& mouse = static_cast<QMouseEvent&>(*event);
        if (mouse.button() != Qt::MiddleButton || !m_surface->rect().contains(mouse.position().toPoint()))
            return false;
        m_previousPanLocation = mouse.position();
        return true;
    }
    case QEvent::MouseMove: {
        auto& mouse = static_cast<QMouseEvent&>(*event);
        if (!m_previousPanLocation)
            return false;
        if (!(mouse.buttons() & Qt::MiddleButton)) {
            m_previousPanLocation.reset(); // its release went elsewhere
            return false;
        }
        // The surface keeps the pointer while a button it was pressed on is down, so the drag goes on
        // outside it.
        const QPointF movement = mouse.position() - *m_previousPanLocation;
        m_previousPanLocation = mouse.position();
        const Frames frames = m_frames();
        m_controller.pan(QSizeF(movement.x(), movement.y()),
                         m_controller.displayedContentFrame(frames.content, frames.viewport), frames.viewport);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto& mouse = static_cast<QMouseEvent&>(*event);
        if (mouse.button() != Qt::MiddleButton || !m_previousPanLocation)
            return false;
        m_previousPanLocation.reset();
        return true;
    }
    case QEvent::Wheel: {
        const auto step = readScroll(static_cast<QWheelEvent&>(*event));
        if (!step)
            return true;
        const std::int64_t pressed = shortcutModifiers(step->modifiers).known();
        const std::int64_t zoomKeys = m_shortcuts.scrollModifiers(ShortcutAction::viewportZoomWithScroll).known();
        const Frames frames = m_frames();
        if (pressed == zoomKeys) {
            m_controller.scrollZoom(step->delta.y(), step->isPrecise, step->position, frames.content, frames.viewport);
            return true;
        }
        if (pressed != 0)
            return false; // other keys keep their own meaning
        const QPointF points = step->pointDelta(QApplication::wheelScrollLines() * panPointsPerWheelLine);
        m_controller.pan(QSizeF(points.x(), points.y()),
                         m_controller.displayedContentFrame(frames.content, frames.viewport), frames.viewport);
        return true;
    }
    case QEvent::NativeGesture: {
        auto& gesture = static_cast<QNativeGestureEvent&>(*event);
        const Frames frames = m_frames();
        const QPointF at = gesture.position();
        switch (gesture.gestureType()) {
        case Qt::BeginNativeGesture:
            m_accumulatedMagnification = 0;
            m_isMagnifying = true;
            m_controller.magnify(ViewportMagnificationPhase::began, 0, at, frames.content, frames.viewport);
            return true;
        case Qt::ZoomNativeGesture: {
            const auto pinch = readPinch(gesture);
            if (!pinch)
                return true;
            // A pinch whose beginning was never reported starts with its first step.
            const bool starts = !m_isMagnifying;
            if (starts) {
                m_accumulatedMagnification = 0;
                m_isMagnifying = true;
            }
            m_accumulatedMagnification += pinch->magnificationDelta;
            m_controller.magnify(starts ? ViewportMagnificationPhase::began : ViewportMagnificationPhase::changed,
                                 m_accumulatedMagnification, at, frames.content, frames.viewport);
            return true;
        }
        case Qt::EndNativeGesture:
            if (!m_isMagnifying)
                return false;
            m_controller.magnify(ViewportMagnificationPhase::ended, m_accumulatedMagnification, at, frames.content,
                                 frames.viewport);
            m_accumulatedMagnification = 0;
            m_isMagnifying = false;
            return true;
        default:
            return false;
        }
    }
    default:
        return false;
    }
}

} // namespace pal
