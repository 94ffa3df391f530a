#pragma once
// The three recording shortcuts (start/stop, pause/resume, flag) as global hot keys: they work
// while another application has the focus. Registers the current bindings, checks a proposed
// start/stop binding before the settings window stores it, and turns a press into a handler call
// on the main thread. Main thread only.
//
// On X11 the keys are grabbed on the root window. A Wayland desktop gives no application the keys of
// others: there the desktop's global-shortcuts portal binds them where it has one; where it hasn't,
// the shortcuts work only while this application has the focus, and registrationError says so.

#include "appstate/ShortcutSettings.h"
#include "platform/input/KeyMonitor.h"

#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QSocketNotifier;
class QKeyEvent;

namespace pal {

class GlobalKeyGrabs;
class GlobalShortcutsPortal;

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
    static QString focusOnlyMessage()
    {
        return QStringLiteral("This desktop offers no global shortcuts: the recording shortcuts work only while Pallastrome "
                              "has the focus. The tray menu and the recording indicator start and stop a recording from anywhere.");
    }

    // How the shortcuts are reached: the desktop's own choice of backend, or a given one.
    enum class Backend { x11Grabs, shortcutsPortal, focusOnly };
    explicit GlobalHotKeyManager(QObject* parent = nullptr);
    // focusOnly, or shortcutsPortal over the portal of that bus name (tests point it elsewhere).
    GlobalHotKeyManager(Backend backend, const QString& portalService, QObject* parent = nullptr);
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
    // The combination a key monitor reports when the binding is pressed; none for a key outside the 48.
    static std::optional<KeyCombination> keyCombination(const KeyboardShortcutBinding& binding);
    // Those of the shortcuts registered now: a key recording leaves their presses out.
    std::vector<KeyCombination> registeredCombinations() const;
    // The portal's trigger of a binding ("CTRL+SHIFT+r"); empty for a key outside the 48.
    static QString portalTrigger(const KeyboardShortcutBinding& binding);

    Backend backend() const { return m_backend; }
    // Whether the shortcuts reach this application only while it has the focus.
    bool worksOnlyWithFocus() const { return m_backend == Backend::focusOnly; }

signals:
    void registrationErrorChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setRegistrationError(std::optional<QString> error);
    void dispatchPressed();
    void dispatch(int id);
    void bindOnPortal();
    std::optional<int> matchingID(const QKeyEvent& event) const;

    Backend m_backend = Backend::x11Grabs;
    std::unique_ptr<GlobalKeyGrabs> m_grabs;
    QSocketNotifier* m_notifier = nullptr;
    GlobalShortcutsPortal* m_portal = nullptr;
    std::optional<QString> m_registrationError;
    std::optional<KeyboardShortcutBinding> m_currentBinding;
    // The registered bindings, by id: what the portal or the focus-only filter answers to, or what is grabbed.
    std::map<int, KeyboardShortcutBinding> m_bindings;
    int m_portalGeneration = 0;
};

} // namespace pal
