#include "ui/surfaces/Halo.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPainter>
#include <QScopedValueRollback>

namespace pal {
namespace {

bool isScrollViewport(const QWidget& widget)
{
    const auto* area = qobject_cast<const QAbstractScrollArea*>(widget.parentWidget());
    return area && area->viewport() == &widget;
}

// A container that only lays out its children and paints nothing of its own.
bool isBareContainer(const QWidget& widget)
{
    return widget.metaObject() == &QWidget::staticMetaObject && !widget.autoFillBackground()
           && !widget.testAttribute(Qt::WA_StyledBackground);
}

// The child of `host` that holds `widget` (or is it).
QWidget* branchOf(QWidget* widget, const QWidget* host)
{
    while (widget && widget->parentWidget() != host)
        widget = widget->parentWidget();
    return widget;
}

}  // namespace

Halo::Halo(Layer layer, QMargins reach, Painter paint)
    : layer_(layer)
    , reach_(reach)
    , paint_(std::move(paint))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void Halo::setTarget(QWidget* target)
{
    if (target_ == target)
        return;
    if (target_)
        disconnect(target_, nullptr, this, nullptr);
    target_ = target;
    if (target_)
        connect(target_, &QObject::destroyed, this, [this] { sync(); });
    sync();
}

void Halo::setReach(QMargins reach)
{
    if (reach_ == reach)
        return;
    reach_ = reach;
    sync();
}

QWidget* Halo::chooseHost(QRect& wanted) const
{
    QWidget* host = target_->parentWidget();
    wanted = QRect(target_->pos(), target_->size()).marginsAdded(reach_);
    while (host && !host->rect().contains(wanted)) {
        QWidget* up = host->parentWidget();
        if (!up || host->isWindow() || isScrollViewport(*host))
            break;
        if (layer_ == Layer::below && !isBareContainer(*host))
            break;
        wanted.translate(host->pos());
        host = up;
    }
    return host;
}

void Halo::sync()
{
    // Placing the halo moves and restacks it, which its own watchers may report again.
    if (syncing_)
        return;
    const QScopedValueRollback<bool> guard(syncing_, true);
    QRect wanted;
    QWidget* host = (target_ && !target_->isWindow()) ? chooseHost(wanted) : nullptr;
    watch(host);
    // Hidden itself or through a hidden container between it and the host: no halo either.
    if (!host || !target_->isVisibleTo(host)) {
        hide();
        return;
    }
    if (parentWidget() != host)
        setParent(host);
    setGeometry(wanted);
    QWidget* branch = branchOf(target_, host);
    if (layer_ == Layer::below) {
        stackUnder(branch);
    } else {
        // Just above the branch, so that whatever the host stacks above it stays above the ring.
        const QObjectList& siblings = host->children();
        QWidget* next = nullptr;
        for (qsizetype i = siblings.indexOf(branch) + 1; i < siblings.size() && !next; ++i) {
            auto* sibling = qobject_cast<QWidget*>(siblings[i]);
            if (sibling && sibling != this && !sibling->isWindow())
                next = sibling;
        }
        if (next)
            stackUnder(next);
        else
            raise();
    }
    show();
    update();
}

void Halo::watch(QWidget* host)
{
    for (const QPointer<QWidget>& widget : watched_)
        if (widget)
            widget->removeEventFilter(this);
    watched_.clear();
    if (!target_)
        return;
    for (QWidget* w = target_; w && w != host; w = w->parentWidget()) {
        w->installEventFilter(this);
        watched_.emplace_back(w);
        if (w->isWindow())
            break;
    }
}

bool Halo::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange:
    case QEvent::ZOrderChange:
        sync();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void Halo::paintEvent(QPaintEvent*)
{
    if (!target_ || !paint_)
        return;
    // A container hidden before its window first showed sent no hide to follow: the halo of a target
    // that can't be seen paints nothing and places itself again.
    if (!target_->isVisibleTo(parentWidget())) {
        QMetaObject::invokeMethod(this, &Halo::sync, Qt::QueuedConnection);
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paint_(painter, QRectF(reach_.left(), reach_.top(), target_->width(), target_->height()));
}

}  // namespace pal
