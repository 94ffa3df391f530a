#pragma once
// The three recording shortcuts (start/stop, pause/resume, flag) as global hot keys: they work
// while another application has the focus. Registers the current bindings, checks a proposed
// start/stop binding before the settings window stores it, and turns a press into a handler call
// on the main thread. Main thread only.

#include "app/state/ShortcutSettings.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class QSocketNotifier;

namespace pal {

class GlobalKeyGrabs;

class GlobalHotKeyManager : public QObject {
    Q_OBJECT
public:
    static constexpr int toggleRecordingID = 1;
    static constexpr int pauseResumeID = 2;
    static constexpr int addFlagID = 3;
    static constexpr int probeID = 99;

    static QString unregistrableKeyMessage() { return QStringLiteral("This key can't be registered as a global shortcut."); }
    static QString reservedMessage() { return QStringLiteral("This shortcut is already reserved by the desktop or another app."); }
    static QString needsModifierMessage() { return QStringLiteral("The global recording shortcut needs at least one modifier."); }
    static QString printableKeyMessage() { return QStringLiteral("Choose a printable key or Space."); }

    explicit GlobalHotKeyManager(QObject* parent = nullptr);
    ~GlobalHotKeyManager() override;

    std::function<void()> onToggleRecording;
    std::function<void()> onPauseResume;
    std::function<void()> onAddFlag;

    const std::optional<QString>& registrationError() const { return m_registrationError; }
    const std::optional<KeyboardShortcutBinding>& currentBinding() const { return m_currentBinding; }

    // (Re)registers the start/stop hot key; a failure leaves none registered and says why.
    void registerBinding(const KeyboardShortcutBinding& binding);
    // (Re)registers pause/resume and flag; failures are silent.
    void registerSupplementalHotKeys(const KeyboardShortcutBinding& pause, const KeyboardShortcutBinding& flag);
    // Why the combination can't serve as the start/stop hot key, or none. Registers nothing.
    std::optional<QString> validationMessage(const std::string& key, ShortcutModifiers modifiers);

    // The X key symbol of one of the 48 keys that can be global hot keys, after lower-casing.
    static std::optional<std::uint32_t> hotKeySymbol(const std::string& key);
    static std::uint16_t grabModifiers(ShortcutModifiers modifiers);

signals:
    void registrationErrorChanged();

private:
    void setRegistrationError(std::optional<QString> error);
    void dispatchPressed();

    std::unique_ptr<GlobalKeyGrabs> m_grabs;
    QSocketNotifier* m_notifier = nullptr;
    std::optional<QString> m_registrationError;
    std::optional<KeyboardShortcutBinding> m_currentBinding;
};

} // namespace pal
