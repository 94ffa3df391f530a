#include "settings/ShortcutRecorderControl.h"

#include "appstate/GlobalHotKeyManager.h"
#include "appstate/ShortcutKeyCatcher.h"
#include "ui/controls/ControlStates.h"
#include "ui/controls/FocusRing.h"
#include "ui/controls/TextAndSymbol.h"
#include "ui/surfaces/GlassSurfaces.h"
#include "ui/surfaces/Layer.h"
#include "ui/tokens/Theme.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>

#include <cmath>

namespace pal {
namespace {

constexpr int controlHeight = 30;
constexpr qreal textPadding = 12;

QFont pillFont()
{
    return Theme::font(12, QFont::Medium, Theme::FontDesign::rounded);
}

QString modifiersOnlyMessage()
{
    return QStringLiteral("Hold one or more modifier keys, then let go.");
}

QString alreadyUsedMessage(ShortcutAction other)
{
    return QStringLiteral("Already used by “%1”.").arg(shortcutTitle(other));
}

} // namespace

ShortcutRecorderControl::ShortcutRecorderControl(ShortcutAction action, ShortcutSettingsStore& shortcuts,
                                                 GlobalHotKeyManager* hotKeys, QWidget* parent)
    : QAbstractButton(parent)
    , m_action(action)
    , m_shortcuts(shortcuts)
    , m_hotKeys(action == ShortcutAction::toggleRecording ? hotKeys : nullptr)
{
    setFont(pillFont());
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Shortcut for %1").arg(shortcutTitle(action)));
    enableFocusRing(*this, [this] { return FocusRingShape{QRectF(rect()), height() / 2.0}; });
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_recording)
            cancelRecording();
        else
            startRecording();
    });
    connect(&shortcuts, &ShortcutSettingsStore::bindingsChanged, this, &ShortcutRecorderControl::showState);
    if (m_hotKeys)
        connect(m_hotKeys, &GlobalHotKeyManager::registrationErrorChanged, this,
                &ShortcutRecorderControl::messageChanged);
    showState();
}

ShortcutRecorderControl::~ShortcutRecorderControl()
{
    if (m_recording && qApp)
        qApp->removeEventFilter(this);
}

QString ShortcutRecorderControl::shownText() const
{
    const ShortcutModifiers held{m_held};
    if (recordsScrollModifiers()) {
        if (m_recording)
            return held.isEmpty() ? QStringLiteral("Hold Modifier Keys") : held.linuxText() + QStringLiteral("Scroll");
        return m_shortcuts.scrollModifiers(m_action).linuxText() + QStringLiteral("Scroll");
    }
    if (m_recording)
        return held.isEmpty() ? QStringLiteral("Type Shortcut") : held.linuxText() + QStringLiteral("…");
    return m_shortcuts.keyboardBinding(m_action).linuxDisplayText();
}

std::optional<QString> ShortcutRecorderControl::message() const
{
    if (m_message)
        return m_message;
    if (m_hotKeys)
        return m_hotKeys->registrationError();
    return std::nullopt;
}

void ShortcutRecorderControl::setMessage(std::optional<QString> message)
{
    if (m_message == message)
        return;
    m_message = std::move(message);
    emit messageChanged();
}

void ShortcutRecorderControl::clearMessage()
{
    setMessage(std::nullopt);
}

void ShortcutRecorderControl::showState()
{
    setText(shownText());
    setAccessibleDescription(shownText());
    update();
}

void ShortcutRecorderControl::startRecording()
{
    if (m_recording)
        return;
    m_recording = true;
    m_held = 0;
    clearMessage();
    setFocus(Qt::OtherFocusReason);
    // Installed last, so it sees key events before any other filter (the in-window shortcut catchers).
    qApp->installEventFilter(this);
    // An active keyboard grab keeps the server from handing our own global hot keys to their grab.
    grabKeyboard();
    showState();
    emit recordingChanged();
}

void ShortcutRecorderControl::stopRecording()
{
    if (!m_recording)
        return;
    m_recording = false;
    m_held = 0;
    qApp->removeEventFilter(this);
    releaseKeyboard();
    showState();
    emit recordingChanged();
}

void ShortcutRecorderControl::cancelRecording()
{
    stopRecording();
}

bool ShortcutRecorderControl::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_recording)
        return false;
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Nothing typed now may trigger a menu or window shortcut.
        event->accept();
        return true;
    case QEvent::KeyPress:
        recordPress(static_cast<const QKeyEvent&>(*event));
        return true;
    case QEvent::KeyRelease:
        recordRelease(static_cast<const QKeyEvent&>(*event));
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        // Presses reach the window before the widget under the pointer; the widget decides. A press on
        // the pill itself is its click, which ends recording.
        const auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget != this)
            cancelRecording();
        return false;
    }
    case QEvent::ApplicationDeactivate:
        cancelRecording();
        return false;
    default:
        return false;
    }
}

void ShortcutRecorderControl::recordPress(const QKeyEvent& event)
{
    const auto modifierKey = shortcutModifierOfKey(event.key());
    if (modifierKey) {
        m_held |= shortcutModifiers(event.modifiers()).rawValue | *modifierKey;
        showState();
        return;
    }
    if (event.isAutoRepeat())
        return;
    if (event.key() == Qt::Key_Escape && event.modifiers() == Qt::NoModifier) {
        cancelRecording();
        return;
    }
    if (recordsScrollModifiers()) {
        setMessage(modifiersOnlyMessage());
        return;
    }
    const auto binding = bindingFromKeyEvent(event);
    if (!binding)
        return;
    stopRecording();
    offerKeyboardBinding(*binding);
}

void ShortcutRecorderControl::recordRelease(const QKeyEvent& event)
{
    const auto modifierKey = shortcutModifierOfKey(event.key());
    if (!modifierKey || event.isAutoRepeat())
        return;
    if (recordsScrollModifiers()) {
        // Letting go of the first key ends the combination; everything held until then counts.
        const ShortcutModifiers combination{m_held | *modifierKey};
        stopRecording();
        offerScrollModifiers(combination);
        return;
    }
    m_held = shortcutModifiers(event.modifiers()).rawValue & ~*modifierKey;
    showState();
}

std::optional<ShortcutAction> ShortcutRecorderControl::actionUsing(const ShortcutBinding& binding) const
{
    for (const auto& [other, otherBinding] : m_shortcuts.bindings())
        if (ShortcutSettingsStore::bindingsConflict(m_action, binding, other, otherBinding))
            return other;
    return std::nullopt;
}

void ShortcutRecorderControl::offerKeyboardBinding(const KeyboardShortcutBinding& binding)
{
    const auto taken = actionUsing(binding);
    if (m_hotKeys) {
        // A combination another of our actions holds is reported as taken without asking the hot-key
        // manager: its probe grabs and then releases the combination, which would end our own grab.
        const bool couldBeHotKey = !binding.modifiers.isEmpty() && GlobalHotKeyManager::hotKeySymbol(binding.key);
        if (!(taken && couldBeHotKey)) {
            if (auto refusal = m_hotKeys->validationMessage(binding.key, binding.modifiers)) {
                setMessage(std::move(refusal));
                return;
            }
        }
    }
    if (m_shortcuts.setKeyboardBinding(binding, m_action)) {
        clearMessage();
        return;
    }
    if (taken)
        setMessage(alreadyUsedMessage(*taken));
    else if (m_action == ShortcutAction::toggleRecording && binding.modifiers.isEmpty())
        setMessage(GlobalHotKeyManager::needsModifierMessage());
    else
        setMessage(QStringLiteral("This key can't be used as a shortcut."));
}

void ShortcutRecorderControl::offerScrollModifiers(ShortcutModifiers modifiers)
{
    if (m_shortcuts.setScrollModifiers(modifiers, m_action)) {
        clearMessage();
        return;
    }
    if (const auto taken = actionUsing(ModifierScrollShortcutBinding{modifiers}))
        setMessage(alreadyUsedMessage(*taken));
    else
        setMessage(modifiersOnlyMessage());
}

bool ShortcutRecorderControl::restoreDefault()
{
    cancelRecording();
    if (m_shortcuts.restoreDefault(m_action)) {
        clearMessage();
        return true;
    }
    const ShortcutBinding fallback = ShortcutSettingsStore::defaultBindings().at(m_action);
    if (const auto taken = actionUsing(fallback))
        setMessage(QStringLiteral("The default shortcut is used by “%1”.").arg(shortcutTitle(*taken)));
    return false;
}

void ShortcutRecorderControl::keyPressEvent(QKeyEvent* event)
{
    if (clickOnEnter(*this, *event))
        return;
    QAbstractButton::keyPressEvent(event);
}

void ShortcutRecorderControl::focusOutEvent(QFocusEvent* event)
{
    // The keyboard grab keeps focus here; losing it means the window or a popup took it.
    if (event->reason() != Qt::PopupFocusReason || !QApplication::activePopupWidget())
        cancelRecording();
    QAbstractButton::focusOutEvent(event);
}

void ShortcutRecorderControl::hideEvent(QHideEvent* event)
{
    cancelRecording();
    QAbstractButton::hideEvent(event);
}

QSize ShortcutRecorderControl::sizeHint() const
{
    return {controlWidth, controlHeight};
}

QSize ShortcutRecorderControl::minimumSizeHint() const
{
    return sizeHint();
}

void ShortcutRecorderControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = area.height() / 2;
    paintGroup(painter, rect(), stateOpacity(*this), 1.0, [&](QPainter& p) {
        if (m_recording)
            paintGlassChip(p, area, radius, 1.0);
        else
            paintGlassInset(p, area, radius, Theme::surfaceRaised());
        p.setFont(font());
        p.setPen(m_recording ? Theme::accentHighlight() : Theme::textPrimary());
        const QRectF textArea = area.adjusted(textPadding, 0, -textPadding, 0);
        const QString shown = fitText(text(), font(), textArea.width(), 1.0, Qt::ElideMiddle).text;
        drawTextLine(p, textArea, shown, Qt::AlignCenter, layoutDirection());
    });
}

} // namespace pal
