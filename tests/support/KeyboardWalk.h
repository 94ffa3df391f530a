#pragma once
// Using a screen with the keyboard alone, as a person who can't use a pointer does: Tab from control
// to control, look for the focus ring around each, and set each off with Space or Return.

#include "ui/controls/GlassMenu.h"
#include "ui/controls/GlassSlider.h"
#include "ui/controls/OptionPickers.h"
#include "ui/controls/ToggleRows.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace pal::test {

// A name to report a control by: what screen readers call it, else its class.
inline QString controlName(const QWidget* control)
{
    if (!control)
        return QStringLiteral("(nothing)");
    if (QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(control)))
        if (const QString name = heard->text(QAccessible::Name); !name.isEmpty())
            return name;
    return QString::fromLatin1(control->metaObject()->className());
}

// Whether a widget is something a person operates: one that screen readers hear as a control
// (a button, toggle, choice, field, slider, menu) or that takes focus from Tab.
inline bool isOperableControl(QWidget* widget)
{
    static const QAccessible::Role controlRoles[] = {
        QAccessible::Button,     QAccessible::CheckBox,   QAccessible::RadioButton,    QAccessible::PageTab,
        QAccessible::ButtonMenu, QAccessible::ComboBox,   QAccessible::EditableText,   QAccessible::Slider,
        QAccessible::SpinBox,    QAccessible::ButtonDropDown, QAccessible::Link};
    QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(widget);
    const bool heardAsControl =
        heard && std::find(std::begin(controlRoles), std::end(controlRoles), heard->role()) != std::end(controlRoles);
    return heardAsControl || (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
}

// Controls a keyboard user must be able to reach in `window`: the shown, enabled operable widgets.
inline std::vector<QWidget*> operableControls(QWidget& window)
{
    std::vector<QWidget*> controls;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (!widget->isVisible() || !widget->isEnabled() || widget->visibleRegion().isEmpty())
            continue;
        if (isOperableControl(widget))
            controls.push_back(widget);
    }
    return controls;
}

// Presses Tab in `window` until focus comes round again, and returns the controls it stopped on in
// order. `onStop` sees each stop with a picture of the window as the stop shows with focus, and one
// of the same moment without focus anywhere (what scrolled into view is in both).
inline std::vector<QWidget*> walkTabStops(QWidget& window,
                                          const std::function<void(QWidget*, const QImage&, const QImage&)>& onStop = {},
                                          int limit = 120)
{
    std::vector<QWidget*> stops;
    for (int i = 0; i < limit; ++i) {
        QWidget* from = QApplication::focusWidget();
        QTest::keyClick(from && from->window() == &window ? from : &window, Qt::Key_Tab);
        // The ring follows its control a turn of the event loop later.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QWidget* now = QApplication::focusWidget();
        if (!now || now->window() != &window || std::find(stops.begin(), stops.end(), now) != stops.end())
            break;
        stops.push_back(now);
        if (!onStop)
            continue;
        const QImage focused = window.grab().toImage();
        now->clearFocus();
        QCoreApplication::processEvents();
        const QImage unfocused = window.grab().toImage();
        now->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        onStop(now, unfocused, focused);
    }
    return stops;
}

inline bool isRingColour(QRgb p)
{
    return qBlue(p) > 150 && qBlue(p) > qRed(p) + 60 && qBlue(p) > qGreen(p) + 80;
}

// How many pixels round `control` are the ring's accent in a picture with focus on it and not in
// one without.
inline int newRingPixels(QWidget& window, QWidget* control, const QImage& before, const QImage& after)
{
    const qreal ratio = after.devicePixelRatio();
    const QRect local = QRect(control->mapTo(&window, QPoint(0, 0)), control->size()).adjusted(-8, -8, 8, 8);
    const QRect area = QRect((QPointF(local.topLeft()) * ratio).toPoint(), (QSizeF(local.size()) * ratio).toSize())
                           .intersected(after.rect());
    int turned = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (isRingColour(after.pixel(x, y)) && !isRingColour(before.pixel(x, y)))
                ++turned;
    return turned;
}

// What pressing `key` on a focused control did, if anything a person would notice: a click, a menu,
// popover or sheet that opened, or a signal of the control's own (a new value or choice, an open).
struct KeyResponse {
    bool responded = false;
    QString what;
};

inline int openPopupsAndSheets()
{
    int shown = 0;
    for (QWidget* window : QApplication::topLevelWidgets())
        shown += window->isVisible() && (window->windowType() == Qt::Popup || window->isModal()) ? 1 : 0;
    return shown;
}

inline KeyResponse pressOn(QWidget* control, Qt::Key key)
{
    QPointer<QWidget> watched(control);
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        spies.push_back(std::make_unique<QSignalSpy>(button, &QAbstractButton::clicked));
    } else {
        // The control's own signals, beyond those every widget has.
        const QMetaObject* meta = control->metaObject();
        for (int i = QWidget::staticMetaObject.methodCount(); i < meta->methodCount(); ++i)
            if (meta->method(i).methodType() == QMetaMethod::Signal)
                spies.push_back(std::make_unique<QSignalSpy>(control, meta->method(i)));
    }
    const QString textBefore = qobject_cast<QLineEdit*>(control) ? static_cast<QLineEdit*>(control)->text() : QString();
    const int popups = openPopupsAndSheets();
    QTest::keyClick(control, key);
    KeyResponse response;
    const auto responded = [&] {
        if (openPopupsAndSheets() > popups)
            response = {true, QStringLiteral("opened")};
        else if (!watched)
            response = {true, QStringLiteral("went away")};
        else if (auto* field = qobject_cast<QLineEdit*>(control); field && field->text() != textBefore)
            response = {true, QStringLiteral("typed")};
        for (const auto& spy : spies)
            if (!response.responded && !spy->isEmpty())
                response = {true, QString::fromLatin1(spy->signal())};
        return response.responded;
    };
    // A button shows its press before it clicks (Return and Enter), so the answer may come a moment later.
    (void)QTest::qWaitFor(responded, 2000);
    return response;
}

// The keys a control answers to: a button to Space and to Return, a switch to Space, a text field
// to typing, sliders and segmented controls to an arrow key (one way or the other).
struct Activation {
    std::vector<Qt::Key> keys;
    bool everyKey = true;
};

inline Activation activationKeys(const QWidget* control)
{
    if (qobject_cast<const ToggleSwitch*>(control))
        return {{Qt::Key_Space}};
    if (qobject_cast<const QAbstractButton*>(control))
        return {{Qt::Key_Space, Qt::Key_Return}};
    if (qobject_cast<const QLineEdit*>(control))
        return {{Qt::Key_A}};
    if (qobject_cast<const GlassSlider*>(control) || qobject_cast<const SegmentedGlass*>(control))
        return {{Qt::Key_Right, Qt::Key_Left}, false};
    return {{Qt::Key_Space, Qt::Key_Return}};
}

// Closes what a key opened (a menu, a popover, a sheet, a dialog) with Escape, as a person would;
// says whether Escape closed everything.
inline bool escapeCloses()
{
    for (int i = 0; i < 4; ++i) {
        QWidget* open = QApplication::activePopupWidget();
        if (!open)
            open = QApplication::activeModalWidget();
        if (!open)
            return true;
        QTest::keyClick(open->focusWidget() ? open->focusWidget() : open, Qt::Key_Escape);
        QTest::qWait(50);
    }
    return !QApplication::activePopupWidget() && !QApplication::activeModalWidget();
}

// A screen made afresh for one step of a walk, shown and active; `keep` holds what it is made of.
struct OpenScreen {
    std::shared_ptr<void> keep;
    QWidget* window = nullptr;
};

// What a walk through a screen with the keyboard found wrong, each as "control" or "control: key".
struct WalkFindings {
    QStringList stops;
    QStringList unreachable;
    QStringList withoutRing;
    QStringList unanswered;
    QStringList leftOpen;
    // Names that two controls share: a screen reader can't tell them apart.
    QStringList sharedNames;
};

// No control of `window` has focus: the next Tab goes to the first of its Tab stops.
inline void startWithoutFocus(QWidget& window)
{
    if (QWidget* focused = QApplication::focusWidget(); focused && focused->window() == &window)
        focused->clearFocus();
    QCoreApplication::processEvents();
}

// Pixels of accent that must appear round a control as it takes focus: a ring round the smallest
// control has well over this many.
inline constexpr int minimumRingPixels = 40;

// Walks a screen with the keyboard: every control must be a Tab stop and show the ring when Tab
// reaches it, and each stop, on a screen made afresh for it, must answer its keys; whatever a key
// opens must close on Escape. Each control must have a name of its own for screen readers.
inline WalkFindings walkScreen(const std::function<OpenScreen()>& open)
{
    WalkFindings findings;
    std::vector<Activation> activations;
    {
        OpenScreen screen = open();
        QWidget& window = *screen.window;
        const std::vector<QWidget*> controls = operableControls(window);
        QStringList names;
        for (QWidget* control : controls) {
            const QString name = controlName(control);
            if (names.contains(name) && !findings.sharedNames.contains(name))
                findings.sharedNames << name;
            names << name;
        }
        startWithoutFocus(window);
        const std::vector<QWidget*> stops = walkTabStops(window, [&](QWidget* stop, const QImage& before, const QImage& after) {
            findings.stops << controlName(stop);
            if (newRingPixels(window, stop, before, after) < minimumRingPixels)
                findings.withoutRing << controlName(stop);
        });
        for (QWidget* control : controls)
            if (std::find(stops.begin(), stops.end(), control) == stops.end())
                findings.unreachable << controlName(control);
        for (QWidget* stop : stops)
            activations.push_back(activationKeys(stop));
    }
    for (std::size_t index = 0; index < activations.size(); ++index) {
        int answered = 0;
        for (const Qt::Key key : activations[index].keys) {
            const QString step = findings.stops.value(int(index)) + QStringLiteral(": ") + QTest::toString(key);
            OpenScreen screen = open();
            startWithoutFocus(*screen.window);
            for (std::size_t tab = 0; tab <= index; ++tab) {
                QWidget* from = QApplication::focusWidget();
                QTest::keyClick(from && from->window() == screen.window ? from : screen.window, Qt::Key_Tab);
            }
            QWidget* control = QApplication::focusWidget();
            if (!control || controlName(control) != findings.stops.value(int(index))) {
                findings.unanswered << step + QStringLiteral(" (Tab reached ") + controlName(control) + QStringLiteral(")");
                continue;
            }
            const KeyResponse response = pressOn(control, key);
            if (response.responded) {
                ++answered;
            } else if (activations[index].everyKey) {
                findings.unanswered << step;
            }
            if (!escapeCloses())
                findings.leftOpen << step;
        }
        if (!activations[index].everyKey && answered == 0)
            findings.unanswered << findings.stops.value(int(index));
    }
    return findings;
}

// The findings as one readable message, empty when the walk found nothing wrong.
inline std::string walkProblems(const WalkFindings& found)
{
    QStringList lines;
    const auto add = [&](const char* what, const QStringList& items) {
        if (!items.isEmpty())
            lines << QString::fromLatin1(what) + QStringLiteral(": ") + items.join(QStringLiteral(", "));
    };
    add("controls Tab never reaches", found.unreachable);
    add("stops that show no focus ring", found.withoutRing);
    add("stops that ignore their keys", found.unanswered);
    add("left open after Escape", found.leftOpen);
    add("names two controls share", found.sharedNames);
    return lines.join(QLatin1Char('\n')).toStdString();
}

} // namespace pal::test
