#include "app/state/GlobalHotKeyManager.h"

#include "platform/input/GlobalKeyGrabs.h"
#include "platform/log/AppLog.h"

#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

namespace pal {

GlobalHotKeyManager::GlobalHotKeyManager(QObject* parent)
    : QObject(parent)
{
    auto grabs = GlobalKeyGrabs::open();
    if (!grabs) {
        AppLog::error(LogCategory::app, "Global shortcuts are unavailable: %{public}s", {grabs.error()});
        return;
    }
    m_grabs = std::move(*grabs);
    m_notifier = new QSocketNotifier(m_grabs->fd(), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &GlobalHotKeyManager::dispatchPressed);
}

GlobalHotKeyManager::~GlobalHotKeyManager() = default;

std::optional<std::uint32_t> GlobalHotKeyManager::hotKeySymbol(const std::string& key)
{
    const auto lowered = QString::fromStdString(key).toLower();
    if (lowered.size() != 1)
        return std::nullopt;
    const char16_t c = lowered.at(0).unicode();
    // Letters, digits, space and the punctuation of the US layout: their key symbols are their code points.
    const bool letter = c >= u'a' && c <= u'z';
    const bool digit = c >= u'0' && c <= u'9';
    const bool punctuation = std::u16string_view(u" -=[];',./\\`").find(c) != std::u16string_view::npos;
    if (!letter && !digit && !punctuation)
        return std::nullopt;
    return std::uint32_t(c);
}

std::uint16_t GlobalHotKeyManager::grabModifiers(ShortcutModifiers modifiers)
{
    std::uint16_t mask = 0;
    if (modifiers.contains(ShortcutModifiers::command))
        mask |= KeyGrabModifiers::control;
    if (modifiers.contains(ShortcutModifiers::shift))
        mask |= KeyGrabModifiers::shift;
    if (modifiers.contains(ShortcutModifiers::option))
        mask |= KeyGrabModifiers::alt;
    if (modifiers.contains(ShortcutModifiers::control))
        mask |= KeyGrabModifiers::super;
    return mask;
}

void GlobalHotKeyManager::setRegistrationError(std::optional<QString> error)
{
    m_registrationError = std::move(error);
    emit registrationErrorChanged();
}

void GlobalHotKeyManager::registerBinding(const KeyboardShortcutBinding& binding)
{
    if (m_grabs)
        m_grabs->release(toggleRecordingID);
    m_currentBinding.reset();
    const auto symbol = hotKeySymbol(binding.key);
    if (!symbol) {
        setRegistrationError(unregistrableKeyMessage());
        return;
    }
    if (!m_grabs || !m_grabs->grab(toggleRecordingID, *symbol, grabModifiers(binding.modifiers))) {
        setRegistrationError(reservedMessage());
        return;
    }
    m_currentBinding = binding;
    setRegistrationError(std::nullopt);
}

void GlobalHotKeyManager::registerSupplementalHotKeys(const KeyboardShortcutBinding& pause, const KeyboardShortcutBinding& flag)
{
    if (!m_grabs)
        return;
    m_grabs->release(pauseResumeID);
    m_grabs->release(addFlagID);
    for (const auto& [id, binding] : {std::pair{pauseResumeID, pause}, std::pair{addFlagID, flag}})
        if (const auto symbol = hotKeySymbol(binding.key))
            [[maybe_unused]] auto grabbed = m_grabs->grab(id, *symbol, grabModifiers(binding.modifiers));
}

std::optional<QString> GlobalHotKeyManager::validationMessage(const std::string& key, ShortcutModifiers modifiers)
{
    if (m_currentBinding && m_currentBinding->key == key && m_currentBinding->modifiers == modifiers)
        return std::nullopt;
    if (modifiers.isEmpty())
        return needsModifierMessage();
    const auto symbol = hotKeySymbol(key);
    if (!symbol)
        return printableKeyMessage();
    if (!m_grabs || !m_grabs->grab(probeID, *symbol, grabModifiers(modifiers)))
        return reservedMessage();
    m_grabs->release(probeID);
    return std::nullopt;
}

void GlobalHotKeyManager::dispatchPressed()
{
    if (!m_grabs)
        return;
    for (const int id : m_grabs->takePressed()) {
        // Run after the socket's handling returns, never inside it.
        QTimer::singleShot(0, this, [this, id] {
            const auto& handler = id == toggleRecordingID ? onToggleRecording
                                  : id == pauseResumeID   ? onPauseResume
                                  : id == addFlagID       ? onAddFlag
                                                          : std::function<void()>{};
            if (handler)
                handler();
        });
    }
}

} // namespace pal
