#pragma once
// The switch of the full-screen preview: whether the mode is on, and the editor window's full screen
// (the window manager's, _NET_WM_STATE_FULLSCREEN) that the mode puts on when it starts and takes
// off again when it ends, only if the mode itself put it on. The mode also ends by itself when the
// window leaves full screen by other means (the window manager's own key or menu) or closes.
// Nothing here touches the project. Main thread only.

#include <QObject>
#include <QPointer>

class QWidget;

namespace pal {

class PreviewModeController : public QObject {
    Q_OBJECT
public:
    explicit PreviewModeController(QObject* parent = nullptr);
    ~PreviewModeController() override;

    bool isActive() const { return m_isActive; }
    // Whether ending the mode owes the window a way back out of full screen.
    bool didEnterFullScreen() const { return m_didEnterFullScreen; }
    QWidget* window() const { return m_window; }

    // Starts the mode in `window` (none: the mode without full screen); nothing while it is on.
    void enter(QWidget* window);
    // Ends the mode; nothing while it is off.
    void exit();

signals:
    void isActiveChanged(bool active);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void stopWatching();
    void exitSoon();

    bool m_isActive = false;
    bool m_didEnterFullScreen = false;
    QPointer<QWidget> m_window;
};

} // namespace pal
