#pragma once
// The pill that shows one action's shortcut and records a new one. A click (or Space or Enter)
// starts recording; the next key with its modifiers is offered to the shortcut store, which keeps
// it or refuses it. The zoom-with-scroll action records modifier keys alone: held, then let go.
// Escape, a click elsewhere or leaving the window cancels. While recording the control holds the
// keyboard, so the program's own global hot keys and menu shortcuts don't fire on what is typed.
// For the start/stop action the hot-key manager is asked first whether the combination can be a
// global shortcut. Main thread only.

#include "appstate/ShortcutSettings.h"

#include <QAbstractButton>
#include <QPointer>

#include <optional>

namespace pal {

class GlobalHotKeyManager;

class ShortcutRecorderControl : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int controlWidth = 160;

    ShortcutRecorderControl(ShortcutAction action, ShortcutSettingsStore& shortcuts, GlobalHotKeyManager* hotKeys,
                            QWidget* parent = nullptr);
    ~ShortcutRecorderControl() override;

    ShortcutAction action() const { return m_action; }
    bool isRecording() const { return m_recording; }
    // The binding as this desktop writes it, or what is held while recording.
    QString shownText() const;
    // Why the last change was refused; for the start/stop action, else why its hot key could not be
    // registered. None when all is well.
    std::optional<QString> message() const;

    void startRecording();
    void cancelRecording();
    // Puts the default back; refused (with a message) while another action uses it.
    bool restoreDefault();
    void clearMessage();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void messageChanged();
    void recordingChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool recordsScrollModifiers() const { return m_action == ShortcutAction::viewportZoomWithScroll; }
    void stopRecording();
    void recordPress(const QKeyEvent& event);
    void recordRelease(const QKeyEvent& event);
    void offerKeyboardBinding(const KeyboardShortcutBinding& binding);
    void offerScrollModifiers(ShortcutModifiers modifiers);
    std::optional<ShortcutAction> actionUsing(const ShortcutBinding& binding) const;
    void setMessage(std::optional<QString> message);
    void showState();

    ShortcutAction m_action;
    ShortcutSettingsStore& m_shortcuts;
    QPointer<GlobalHotKeyManager> m_hotKeys;
    bool m_recording = false;
    // Modifiers held down since recording started.
    std::int64_t m_held = 0;
    std::optional<QString> m_message;
};

} // namespace pal
