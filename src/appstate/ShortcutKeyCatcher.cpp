#include "appstate/ShortcutKeyCatcher.h"

#include "ui/controls/KeyboardOperable.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace pal {

namespace {

std::string utf8(char32_t scalar)
{
    return QString::fromUcs4(&scalar, 1).toStdString();
}

std::optional<std::string> specialKeyCharacters(int key)
{
    switch (key) {
    case Qt::Key_Space: return std::string(" ");
    case Qt::Key_Backspace: return std::string("\x7f");
    case Qt::Key_Delete: return utf8(0xF728);
    case Qt::Key_Left: return utf8(0xF702);
    case Qt::Key_Right: return utf8(0xF703);
    case Qt::Key_Up: return utf8(0xF700);
    case Qt::Key_Down: return utf8(0xF701);
    case Qt::Key_Home: return utf8(0xF729);
    case Qt::Key_End: return utf8(0xF72B);
    case Qt::Key_PageUp: return utf8(0xF72C);
    case Qt::Key_PageDown: return utf8(0xF72D);
    case Qt::Key_Insert: return utf8(0xF727);
    case Qt::Key_Clear: return utf8(0xF739);
    case Qt::Key_Escape: return std::string("\x1b");
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return std::string("\t");
    case Qt::Key_Return:
    case Qt::Key_Enter: return std::string("\r");
    default: break;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F20)
        return utf8(char32_t(0xF704 + (key - Qt::Key_F1)));
    return std::nullopt;
}

bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock: return true;
    default: return false;
    }
}

} // namespace

ShortcutModifiers shortcutModifiers(Qt::KeyboardModifiers flags)
{
    std::int64_t modifiers = 0;
    if (flags & Qt::ControlModifier)
        modifiers |= ShortcutModifiers::command;
    if (flags & Qt::AltModifier)
        modifiers |= ShortcutModifiers::option;
    if (flags & Qt::MetaModifier)
        modifiers |= ShortcutModifiers::control;
    if (flags & Qt::ShiftModifier)
        modifiers |= ShortcutModifiers::shift;
    return ShortcutModifiers{modifiers};
}

std::optional<std::int64_t> shortcutModifierOfKey(int key)
{
    switch (key) {
    case Qt::Key_Control: return ShortcutModifiers::command;
    case Qt::Key_Alt: return ShortcutModifiers::option;
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R: return ShortcutModifiers::control;
    case Qt::Key_Shift: return ShortcutModifiers::shift;
    default: return std::nullopt;
    }
}

std::optional<KeyboardShortcutBinding> bindingFromKeyEvent(const QKeyEvent& event)
{
    const int key = event.key();
    if (key == 0 || key == Qt::Key_unknown || isModifierKey(key))
        return std::nullopt;
    const ShortcutModifiers modifiers = shortcutModifiers(event.modifiers());

    std::string characters;
    if (auto special = specialKeyCharacters(key)) {
        characters = *special;
    } else if (key > 0 && key < 0x110000) {
        // Printable keys carry their character as the key code (letters in upper case).
        const char32_t scalar = char32_t(key);
        characters = QString::fromUcs4(&scalar, 1).toLower().toStdString();
    } else {
        return std::nullopt;
    }
    return KeyboardShortcutBinding(std::move(characters), modifiers);
}

ShortcutKeyCatcher::ShortcutKeyCatcher(QWidget* host, ShortcutSettingsStore* shortcuts, std::vector<Command> commands,
                                       std::function<void()> onCancel)
    : QObject(host)
    , m_host(host)
    , m_shortcuts(shortcuts)
    , m_commands(std::move(commands))
    , m_onCancel(std::move(onCancel))
{
    qApp->installEventFilter(this);
}

ShortcutKeyCatcher::~ShortcutKeyCatcher()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

bool ShortcutKeyCatcher::handle(const QKeyEvent& event, bool perform)
{
    if (!m_host || !m_host->isEnabled())
        return false;
    if (event.key() == Qt::Key_Escape) {
        if (!m_onCancel)
            return false;
        if (perform)
            m_onCancel();
        return true;
    }
    const auto pressed = bindingFromKeyEvent(event);
    if (!m_shortcuts || !pressed || m_commands.empty())
        return false;
    const auto lowered = QString::fromStdString(pressed->key).toLower();
    for (const auto& command : m_commands) {
        if (command.action == ShortcutAction::viewportZoomWithScroll)
            continue;
        const auto binding = m_shortcuts->keyboardBinding(command.action);
        if (binding.modifiers.known() != pressed->modifiers.known() || QString::fromStdString(binding.key).toLower() != lowered)
            continue;
        // The first command of the first matching action runs.
        if (perform) {
            for (const auto& first : m_commands)
                if (first.action == command.action) {
                    first.perform();
                    break;
                }
        }
        return true;
    }
    return false;
}

bool ShortcutKeyCatcher::eventFilter(QObject* watched, QEvent* event)
{
    const auto type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return false;
    auto* target = qobject_cast<QWidget*>(watched);
    if (!m_host || !target || target->window() != m_host->window() || !m_host->window()->isActiveWindow())
        return false;
    // Text input keeps its keys, Escape included.
    const QWidget* focus = QApplication::focusWidget();
    if (focus && focus->testAttribute(Qt::WA_InputMethodEnabled))
        return false;
    const auto& keyEvent = static_cast<const QKeyEvent&>(*event);
    // So do the controls that claimed keys for themselves (a slider's arrows).
    if (focus && claimsBeforeShortcuts(*focus, keyEvent))
        return false;
    if (type == QEvent::ShortcutOverride) {
        // Claim the key so a menu action on the same keys does not take it; the press follows.
        if (handle(keyEvent, false)) {
            event->accept();
            return true;
        }
        return false;
    }
    return handle(keyEvent, true);
}

} // namespace pal
