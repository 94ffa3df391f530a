#include "ui/controls/FocusRing.h"

#include "ui/surfaces/Halo.h"
#include "ui/surfaces/Shapes.h"
#include "ui/tokens/Theme.h"

#include <QFocusEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace pal {
namespace {

// Remembered on each window: whether its last focus change came from the keyboard, so that
// focus coming back from a menu or another window shows the ring only if it did.
constexpr const char* keyboardFocusProperty = "palKeyboardFocus";

constexpr int ringReachPixels = static_cast<int>(focusRingGap + focusRingWidth) + 1;

class FocusRingHook;

// The one ring; it moves to whichever control shows it.
struct Ring {
    QPointer<Halo> halo;
    QPointer<FocusRingHook> owner;
};

Ring& ring()
{
    static Ring instance;
    return instance;
}

class FocusRingHook : public QObject {
public:
    FocusRingHook(QWidget& control, std::function<FocusRingShape()> shape)
        : QObject(&control)
        , control_(control)
        , shape_(std::move(shape))
    {
        control.installEventFilter(this);
    }

    ~FocusRingHook() override { release(); }

    FocusRingShape shape() const { return shape_(); }
    bool showing() const { return ring().owner == this && ring().halo && ring().halo->isVisible(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != &control_)
            return false;
        switch (event->type()) {
        case QEvent::FocusIn:
            focusIn(static_cast<QFocusEvent*>(event)->reason());
            break;
        case QEvent::FocusOut:
            release();
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            control_.window()->setProperty(keyboardFocusProperty, false);
            release();
            break;
        case QEvent::Paint:
            // The shape may have moved with the control's state (a slider's knob).
            if (ring().owner == this && ring().halo && shape() != shown_)
                QMetaObject::invokeMethod(
                    ring().halo,
                    [self = QPointer<FocusRingHook>(this)] {
                        if (self && ring().owner == self)
                            self->follow();
                    },
                    Qt::QueuedConnection);
            break;
        default:
            break;
        }
        return false;
    }

public:
    void paint(QPainter& painter, const QRectF& target) const
    {
        const qreal out = focusRingGap + focusRingWidth / 2;
        const QRectF rect = shown_.rect.translated(target.topLeft()).adjusted(-out, -out, out, out);
        painter.setPen(QPen(Theme::accent(), focusRingWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(Shapes::roundedRect(rect, shown_.radius + out));
    }

private:
    void focusIn(Qt::FocusReason reason)
    {
        QWidget* window = control_.window();
        switch (reason) {
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
        case Qt::ShortcutFocusReason:
            window->setProperty(keyboardFocusProperty, true);
            break;
        case Qt::MouseFocusReason:
            window->setProperty(keyboardFocusProperty, false);
            break;
        default:
            break;
        }
        if (window->property(keyboardFocusProperty).toBool())
            follow();
    }

    void follow()
    {
        Ring& r = ring();
        if (!r.halo) {
            r.halo = new Halo(Halo::Layer::above,
                              QMargins(ringReachPixels, ringReachPixels, ringReachPixels, ringReachPixels),
                              [](QPainter& painter, const QRectF& target) {
                                  if (ring().owner)
                                      ring().owner->paint(painter, target);
                              });
        }
        r.owner = this;
        shown_ = shape();
        // A shape may reach past the control (a field's ring goes round the box it sits in).
        const QRect outer = shown_.rect.toAlignedRect();
        const auto beyond = [](int amount) { return std::max(amount, 0) + ringReachPixels; };
        r.halo->setReach(QMargins(beyond(-outer.left()), beyond(-outer.top()), beyond(outer.right() - control_.width() + 1),
                                  beyond(outer.bottom() - control_.height() + 1)));
        r.halo->setTarget(&control_);
        r.halo->update();
    }

    void release()
    {
        Ring& r = ring();
        if (r.owner != this)
            return;
        r.owner = nullptr;
        if (r.halo)
            r.halo->setTarget(nullptr);
    }

    QWidget& control_;
    std::function<FocusRingShape()> shape_;
    FocusRingShape shown_;
};

}  // namespace

void enableFocusRing(QWidget& control, std::function<FocusRingShape()> shape)
{
    new FocusRingHook(control, std::move(shape));
}

bool hasKeyboardFocus(const QWidget& control)
{
    return control.hasFocus() && control.window()->property(keyboardFocusProperty).toBool();
}

bool showsFocusRing(const QWidget& control)
{
    for (const QObject* child : control.children())
        if (const auto* hook = dynamic_cast<const FocusRingHook*>(child))
            return hook->showing();
    return false;
}

}  // namespace pal
