// The lanes view to a screen reader: besides its own widgets (the rows' add buttons), one item for
// each thing its visible rows announce (a typing block), with its name, value, place on screen and
// press action.

#include "editor/timeline/AccessibleLanesWidget.h"

#include "editor/timeline/TimelineLanesView.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace pal::timeline {
namespace {

// One announced item of a row. It holds a copy of what the row said; the view's interface brings
// it up to date whenever a reader asks for the children.
class LaneItemAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    LaneItemAccessible(TimelineLanesView* view, LaneAccessibleItem item) : m_view(view), m_item(std::move(item)) {}

    void setItem(LaneAccessibleItem item) { m_item = std::move(item); }

    bool isValid() const override { return !m_view.isNull(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override
    {
        return m_view ? QAccessible::queryAccessibleInterface(m_view.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text kind) const override
    {
        switch (kind) {
        case QAccessible::Name: return m_item.name;
        case QAccessible::Value: return m_item.value;
        case QAccessible::Description:
        case QAccessible::Help: return m_item.description;
        default: return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!m_view)
            return {};
        const QRect local = m_item.rect.toAlignedRect();
        return QRect(m_view->mapToGlobal(local.topLeft()), local.size());
    }
    // A block the selection rests on is an item of the lanes' list; one that only acts, a button; the
    // playhead, a label that reads its time.
    QAccessible::Role role() const override
    {
        if (m_item.selectable)
            return QAccessible::ListItem;
        return m_item.press ? QAccessible::Button : QAccessible::StaticText;
    }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.invisible = !m_view || !m_view->isVisible();
        state.selectable = m_item.selectable;
        state.selected = m_item.selected;
        state.focusable = m_item.selectable;
        state.focused = m_item.selected && m_view && m_view->hasFocus();
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override { return m_item.press ? QStringList{pressAction()} : QStringList{}; }
    void doAction(const QString& action) override
    {
        if (action != pressAction() || !m_item.press)
            return;
        if (m_view)
            m_view->runBlockAction(m_item.press);
        else
            m_item.press();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<TimelineLanesView> m_view;
    LaneAccessibleItem m_item;
};

class LanesViewAccessible final : public QAccessibleWidget {
public:
    explicit LanesViewAccessible(TimelineLanesView* view) : QAccessibleWidget(view, QAccessible::List) {}
    ~LanesViewAccessible() override { release(); }

    int childCount() const override { return QAccessibleWidget::childCount() + int(items().size()); }
    QAccessibleInterface* child(int index) const override
    {
        const int own = QAccessibleWidget::childCount();
        if (index < own)
            return QAccessibleWidget::child(index);
        const auto& ids = items();
        const auto item = std::size_t(index - own);
        return item < ids.size() ? QAccessible::accessibleInterface(ids[item]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const auto& ids = items();
        for (std::size_t i = 0; i < ids.size(); ++i)
            if (QAccessible::accessibleInterface(ids[i]) == child)
                return QAccessibleWidget::childCount() + int(i);
        return QAccessibleWidget::indexOfChild(child);
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        if (QAccessibleInterface* own = QAccessibleWidget::childAt(x, y))
            return own;
        for (const QAccessible::Id id : items()) {
            QAccessibleInterface* item = QAccessible::accessibleInterface(id);
            if (item && item->rect().contains(x, y))
                return item;
        }
        return nullptr;
    }

private:
    TimelineLanesView* view() const { return static_cast<TimelineLanesView*>(widget()); }

    // The children as the rows announce them now: kept while their number stays, made anew when it
    // changes, so a reader holding one sees it follow its block.
    const std::vector<QAccessible::Id>& items() const
    {
        std::vector<LaneAccessibleItem> now = view()->accessibleItems();
        const bool allThere = std::ranges::all_of(m_items, [](QAccessible::Id id) { return QAccessible::accessibleInterface(id); });
        if (now.size() != m_items.size() || !allThere) {
            release();
            for (LaneAccessibleItem& item : now)
                m_items.push_back(QAccessible::registerAccessibleInterface(new LaneItemAccessible(view(), std::move(item))));
            return m_items;
        }
        for (std::size_t i = 0; i < now.size(); ++i)
            static_cast<LaneItemAccessible*>(QAccessible::accessibleInterface(m_items[i]))->setItem(std::move(now[i]));
        return m_items;
    }
    void release() const
    {
        for (const QAccessible::Id id : m_items)
            QAccessible::deleteAccessibleInterface(id);
        m_items.clear();
    }

    mutable std::vector<QAccessible::Id> m_items;
};

QAccessibleInterface* lanesAccessibleFactory(const QString& className, QObject* object)
{
    if (className != QLatin1String(AccessibleLanesWidget::staticMetaObject.className()) || !object)
        return nullptr;
    auto* view = dynamic_cast<TimelineLanesView*>(object);
    return view ? new LanesViewAccessible(view) : nullptr;
}

} // namespace

void AccessibleLanesWidget::announceSelectedItem()
{
    if (!QAccessible::isActive() || !hasFocus())
        return;
    QAccessibleInterface* lanes = QAccessible::queryAccessibleInterface(this);
    for (int i = 0; lanes && i < lanes->childCount(); ++i) {
        QAccessibleInterface* item = lanes->child(i);
        if (item && item->state().selected) {
            QAccessibleEvent focused(item, QAccessible::Focus);
            QAccessible::updateAccessibility(&focused);
            return;
        }
    }
}

AccessibleLanesWidget::AccessibleLanesWidget(QWidget* parent) : QWidget(parent)
{
    static const bool installed = [] {
        QAccessible::installFactory(lanesAccessibleFactory);
        return true;
    }();
    (void)installed;
}

} // namespace pal::timeline
