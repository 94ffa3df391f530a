#pragma once

#include <QMargins>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

namespace pal {

// Paint that belongs to a widget but lies beyond its rectangle (a glow, a focus ring), so that
// layouts place the widget by its own shape. The halo is a widget of its own beside its target:
// in the target's parent, or in a further ancestor where the parent is too small for it and
// lets it through. It follows the target as it moves, hides with it and lets clicks through.
class Halo : public QWidget {
    Q_OBJECT
public:
    enum class Layer {
        // Under the target. It leaves the parent only through bare layout containers, since
        // anything that paints would cover it.
        below,
        // Over the target. It leaves any ancestor but a window or a scroll area's viewport,
        // whose edges clip what scrolls inside them.
        above,
    };
    // Paints the halo; `target` is the target's rectangle in the halo's coordinates.
    using Painter = std::function<void(QPainter& painter, const QRectF& target)>;

    Halo(Layer layer, QMargins reach, Painter paint);

    QWidget* target() const { return target_; }
    // Follows `target` from now on (none hides the halo).
    void setTarget(QWidget* target);
    // How far the halo reaches beyond each side of the target.
    void setReach(QMargins reach);
    // Places the halo again; done on every move, resize, show or hide of the target and of the
    // ancestors between it and the halo.
    void sync();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* chooseHost(QRect& wanted) const;
    void watch(QWidget* host);

    Layer layer_;
    QMargins reach_;
    Painter paint_;
    QPointer<QWidget> target_;
    std::vector<QPointer<QWidget>> watched_;
    bool syncing_ = false;
};

}  // namespace pal
