#pragma once

class QAccessibleInterface;
class QObject;
class QWidget;

namespace pal {

// Teaches assistive technology (screen readers) the kit's own painted controls: the slider as a
// slider with its range and value, the segmented control as a group of choices whose chosen one
// is checked, the glass menu as a menu button and the painted labels as text. Installed once;
// the controls install it with their own interface when they are made, before anything they do
// reports to assistive technology (the first report fixes which interface a control keeps). The
// application's own interface counts its shown popovers among its windows, so what is focused in
// one is heard.
void installKitAccessibility();

// A kit control's own interface for assistive technology, made for one control of its class. Each
// control brings its own, so that the kit's accessibility knows none of them.
using KitAccessibleMaker = QAccessibleInterface* (*)(QObject* control);
void registerKitAccessible(const char* className, KitAccessibleMaker make);

// Installs the kit's accessibility with Interface(Control*) as the interface of every Control.
template <class Control, class Interface>
void installKitAccessible()
{
    registerKitAccessible(Control::staticMetaObject.className(), [](QObject* control) -> QAccessibleInterface* {
        return new Interface(static_cast<Control*>(control));
    });
}

// What a screen's own control is to a screen reader when its class doesn't say it: a button
// that acts (even if it keeps a checked look), an on/off toggle, one choice of a group (checked
// while chosen), a destination of a navigation list (selected while current), or the list
// itself, or the bar between two panes that drags to share the room between them. Called when the
// control is made, before anything reports it.
enum class AnnouncedRole { button, toggle, choice, navigationItem, navigationList, separator };
void announceAs(QWidget& control, AnnouncedRole role);

}  // namespace pal
