#include "ui/controls/KitAccessibility.h"

#include "ui/controls/GlassMenu.h"
#include "ui/controls/GlassSlider.h"
#include "ui/controls/OptionPickers.h"
#include "ui/controls/TextAndSymbol.h"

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

class SliderAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit SliderAccessible(GlassSlider* slider)
        : QAccessibleWidget(slider, QAccessible::Slider)
    {
    }

    GlassSlider* slider() const { return static_cast<GlassSlider*>(widget()); }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return slider()->valueText();
        return QAccessibleWidget::text(kind);
    }

    QVariant currentValue() const override { return slider()->value(); }
    void setCurrentValue(const QVariant& value) override { slider()->setValueFromAssistant(value.toDouble()); }
    QVariant maximumValue() const override { return slider()->range().upper; }
    QVariant minimumValue() const override { return slider()->range().lower; }
    QVariant minimumStepSize() const override { return (slider()->range().upper - slider()->range().lower) / 20.0; }

    QStringList actionNames() const override
    {
        return QAccessibleWidget::actionNames() << increaseAction() << decreaseAction();
    }

    void doAction(const QString& action) override
    {
        if (action == increaseAction())
            slider()->increment();
        else if (action == decreaseAction())
            slider()->decrement();
        else
            QAccessibleWidget::doAction(action);
    }
};

// One segment of a segmented control: a radio button that is checked while it is the choice.
class SegmentAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    SegmentAccessible(SegmentedGlass* control, std::size_t index)
        : control_(control)
        , index_(index)
    {
    }

    bool isValid() const override { return control_ && index_ < control_->options().size(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return parent() ? parent()->window() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(control_); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override {}
    QAccessible::Role role() const override { return QAccessible::RadioButton; }

    QString text(QAccessible::Text kind) const override
    {
        if (!isValid() || kind != QAccessible::Name)
            return {};
        return control_->options()[index_].title;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid())
            return state;
        const bool chosen = control_->chosenIndex() == index_;
        state.checkable = true;
        state.checked = chosen;
        state.selectable = true;
        state.selected = chosen;
        state.focusable = control_->focusPolicy() != Qt::NoFocus;
        state.focused = chosen && control_->hasFocus();
        state.disabled = !control_->isEnabled();
        state.invisible = !control_->isVisible();
        return state;
    }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect local = control_->segmentRect(index_).toAlignedRect();
        return QRect(control_->mapToGlobal(local.topLeft()), local.size());
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    void doAction(const QString& action) override
    {
        if (action == pressAction() && isValid() && control_->isEnabled())
            control_->chooseOption(index_);
    }

private:
    QPointer<SegmentedGlass> control_;
    std::size_t index_;
};

class SegmentedAccessible : public QAccessibleWidget {
public:
    explicit SegmentedAccessible(SegmentedGlass* control)
        : QAccessibleWidget(control, QAccessible::Grouping)
    {
    }

    ~SegmentedAccessible() override
    {
        for (const auto& [index, id] : children_)
            QAccessible::deleteAccessibleInterface(id);
    }

    SegmentedGlass* control() const { return static_cast<SegmentedGlass*>(widget()); }

    int childCount() const override { return static_cast<int>(control()->options().size()); }

    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        const auto found = children_.find(index);
        if (found != children_.end())
            return QAccessible::accessibleInterface(found->second);
        auto* segment = new SegmentAccessible(control(), static_cast<std::size_t>(index));
        children_.emplace(index, QAccessible::registerAccessibleInterface(segment));
        return segment;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (const auto& [index, id] : children_)
            if (QAccessible::accessibleInterface(id) == child)
                return index;
        return -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QPointF local = control()->mapFromGlobal(QPoint(x, y));
        for (int i = 0; i < childCount(); ++i)
            if (control()->segmentRect(static_cast<std::size_t>(i)).contains(local))
                return child(i);
        return nullptr;
    }

    QAccessibleInterface* focusChild() const override
    {
        const std::optional<std::size_t> chosen = control()->chosenIndex();
        return (control()->hasFocus() && chosen) ? child(static_cast<int>(*chosen)) : nullptr;
    }

private:
    mutable std::map<int, QAccessible::Id> children_;
};

class MenuButtonAccessible : public QAccessibleWidget {
public:
    explicit MenuButtonAccessible(GlassMenu* menu)
        : QAccessibleWidget(menu, QAccessible::ButtonMenu)
    {
    }

    GlassMenu* menu() const { return static_cast<GlassMenu*>(widget()); }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
            return menu()->text();
        return QAccessibleWidget::text(kind);
    }

    QStringList actionNames() const override { return QAccessibleWidget::actionNames() << showMenuAction(); }

    void doAction(const QString& action) override
    {
        if (action == showMenuAction() || action == pressAction())
            menu()->openMenu(GlassMenu::Opening::keyboard);
        else
            QAccessibleWidget::doAction(action);
    }
};

class LabelAccessible : public QAccessibleWidget {
public:
    explicit LabelAccessible(ElidedLabel* label)
        : QAccessibleWidget(label, QAccessible::StaticText)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<ElidedLabel*>(widget())->text();
        return QAccessibleWidget::text(kind);
    }
};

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
        case AnnouncedRole::navigationList: break;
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
    if (className == QLatin1String("pal::GlassSlider"))
        return new SliderAccessible(static_cast<GlassSlider*>(object));
    if (className == QLatin1String("pal::SegmentedGlass"))
        return new SegmentedAccessible(static_cast<SegmentedGlass*>(object));
    if (className == QLatin1String("pal::GlassMenu"))
        return new MenuButtonAccessible(static_cast<GlassMenu*>(object));
    if (className == QLatin1String("pal::ElidedLabel"))
        return new LabelAccessible(static_cast<ElidedLabel*>(object));
    return nullptr;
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
