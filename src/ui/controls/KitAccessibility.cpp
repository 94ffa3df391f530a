#include "ui/controls/KitAccessibility.h"

#include <QAbstractButton>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QApplication>
#include <QMenu>
#include <QPointer>

#include <map>
#include <mutex>

namespace pal {
namespace {

constexpr const char* announcedRoleProperty = "palAnnouncedRole";

// A button whose role its owner named: the press and toggle actions of a button, the states its
// role implies (a choice is checked while chosen, a destination selected while current).
class AnnouncedButtonAccessible : public QAccessibleWidget {
public:
    AnnouncedButtonAccessible(QAbstractButton* button, AnnouncedRole role)
        : QAccessibleWidget(button, roleFor(role))
        , announced_(role)
    {
    }

    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }

    static QAccessible::Role roleFor(AnnouncedRole role)
    {
        switch (role) {
        case AnnouncedRole::button: return QAccessible::Button;
        case AnnouncedRole::toggle: return QAccessible::CheckBox;
        case AnnouncedRole::choice: return QAccessible::RadioButton;
        case AnnouncedRole::navigationItem: return QAccessible::PageTab;
        case AnnouncedRole::navigationList: return QAccessible::PageTabList;
        case AnnouncedRole::separator: return QAccessible::Separator;
        }
        return QAccessible::Button;
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
            return button()->text();
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        const bool on = button()->isChecked();
        switch (announced_) {
        case AnnouncedRole::toggle:
        case AnnouncedRole::choice:
            state.checkable = true;
            state.checked = on;
            break;
        case AnnouncedRole::navigationItem:
            state.selectable = true;
            state.selected = on;
            break;
        case AnnouncedRole::button:
        case AnnouncedRole::navigationList:
        case AnnouncedRole::separator: break;
        }
        state.pressed = button()->isDown();
        return state;
    }

    QStringList actionNames() const override
    {
        if (!widget()->isEnabled())
            return {};
        return {announced_ == AnnouncedRole::toggle ? toggleAction() : pressAction()};
    }

    void doAction(const QString& action) override
    {
        if (!widget()->isEnabled())
            return;
        if (action == pressAction() || action == toggleAction())
            button()->click();
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    AnnouncedRole announced_;
};

// The application as a screen reader walks it: its windows, the shown popovers among them. The
// stock interface leaves popup windows out, so a control focused in a popover was nowhere in the
// tree and its focus reached no reader; menus stay out, as the platform reports them on its own.
class ApplicationAccessible final : public QAccessibleApplication {
public:
    int childCount() const override { return QAccessibleApplication::childCount() + int(popovers().size()); }
    QAccessibleInterface* child(int index) const override
    {
        const int own = QAccessibleApplication::childCount();
        if (index < own)
            return QAccessibleApplication::child(index);
        const QList<QWidget*> shown = popovers();
        return index - own < shown.size() ? QAccessible::queryAccessibleInterface(shown[index - own]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (const int own = QAccessibleApplication::indexOfChild(child); own >= 0)
            return own;
        const int index = child ? int(popovers().indexOf(qobject_cast<QWidget*>(child->object()))) : -1;
        return index < 0 ? -1 : QAccessibleApplication::childCount() + index;
    }

private:
    static QList<QWidget*> popovers()
    {
        QList<QWidget*> shown;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible() && window->windowType() == Qt::Popup && !qobject_cast<QMenu*>(window))
                shown << window;
        return shown;
    }
};

// The kit's controls that brought an interface of their own, by class name.
std::map<QString, KitAccessibleMaker>& controlInterfaces()
{
    static std::map<QString, KitAccessibleMaker> interfaces;
    return interfaces;
}

std::mutex& controlsMutex()
{
    static std::mutex mutex;
    return mutex;
}

QAccessibleInterface* kitAccessibleFactory(const QString& className, QObject* object)
{
    if (object && object == qApp)
        return new ApplicationAccessible;
    if (!object || !object->isWidgetType())
        return nullptr;
    if (const QVariant announced = object->property(announcedRoleProperty); announced.isValid()) {
        const auto role = AnnouncedRole(announced.toInt());
        if (auto* button = qobject_cast<QAbstractButton*>(object))
            return new AnnouncedButtonAccessible(button, role);
        return new QAccessibleWidget(static_cast<QWidget*>(object), AnnouncedButtonAccessible::roleFor(role));
    }
    const std::scoped_lock lock(controlsMutex());
    const auto found = controlInterfaces().find(className);
    return found != controlInterfaces().end() ? found->second(object) : nullptr;
}

}  // namespace

void installKitAccessibility()
{
    static std::once_flag once;
    std::call_once(once, [] {
        QAccessible::installFactory(kitAccessibleFactory);
        // The application's stock interface, if anything asked for it before, makes way for ours.
        if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(qApp);
            made && !dynamic_cast<ApplicationAccessible*>(made))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    });
}

void registerKitAccessible(const char* className, KitAccessibleMaker make)
{
    installKitAccessibility();
    const std::scoped_lock lock(controlsMutex());
    controlInterfaces().try_emplace(QString::fromLatin1(className), make);
}

void announceAs(QWidget& control, AnnouncedRole role)
{
    installKitAccessibility();
    control.setProperty(announcedRoleProperty, int(role));
    // Setting a text while the control was being made may already have given it the stock
    // interface; nothing has been told about it yet, so it makes way for the announced one.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(&control);
        made && !dynamic_cast<AnnouncedButtonAccessible*>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

}  // namespace pal
