#pragma once
// The private Wayland desktop of a test (scripts/test-session-wayland): a headless mutter with one
// monitor, its screen-cast portal and PipeWire. What a person would do there, a test does through
// mutter's remote-desktop interface: move the pointer, click, and look at the screen. The share
// dialog that the portal puts up is answered that way too, by looking for its buttons and clicking
// them, as a person would.

#include "platform/capture/PipeWireScreenStream.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

namespace pal::test {

// Mutter's own remote-desktop session over its one monitor: input into the desktop and pictures of it.
class RemoteDesktop : public QObject {
    Q_OBJECT
public:
    RemoteDesktop();
    ~RemoteDesktop() override;

    // False when mutter's remote-desktop session couldn't be opened (the reason is in error()).
    bool isOpen() const { return m_screen != nullptr; }
    const QString& error() const { return m_error; }

    // Positions in the monitor's pixels.
    void movePointer(double x, double y);
    void click(double x, double y);
    // Presses the left button at the start, moves there in steps, releases it.
    void drag(QPointF from, QPointF to);
    // A stream of the window that has the focus, through mutter's own screen cast: the kind of stream
    // the portal hands out for a window picked in its dialog. The descriptor is the caller's.
    struct WindowStream {
        std::uint32_t nodeID = 0;
        int pipeWireFd = -1;
    };
    std::optional<WindowStream> recordFocusedWindow();

    // The screen as it looks now (the pointer not drawn): none before the first picture came.
    std::optional<QImage> screenshot() const;
    QImage waitForScreenshot();

public slots:
    void streamAdded(uint nodeID);
    void windowStreamAdded(uint nodeID);

private:
    QString m_session;
    QString m_stream;
    QString m_error;
    std::optional<std::uint32_t> m_node;
    std::optional<std::uint32_t> m_windowNode;
    QString m_windowSession;
    std::unique_ptr<PipeWireScreenStream> m_screen;
    mutable std::mutex m_lock;
    std::shared_ptr<const MediaTrackWriterPayload> m_latest;
};

// The buttons of the portal's share dialog where a screenshot shows them.
struct ShareDialog {
    QPoint share;
    bool shareEnabled = false;
    QPoint cancel;
    std::optional<QPoint> firstChoice; // the first monitor or window listed, while none is chosen
};
std::optional<ShareDialog> findShareDialog(const QImage& screen);

// Answers every share dialog that shows up while it lives: picks the first choice and shares it, or
// cancels. Checks the screen a few times a second on the main thread's event loop. With
// PAL_DEBUG_SHOTS naming a PNG file, each screen it looked at is saved there and each dialog it
// found is logged.
class ShareDialogAnswerer : public QObject {
    Q_OBJECT
public:
    enum class Answer { share, cancel };
    ShareDialogAnswerer(RemoteDesktop& desktop, Answer answer);

    // How many times it clicked the dialog's last button (Share or Cancel).
    int answered() const { return m_answered; }
    // Whether a dialog was on screen at any look.
    bool sawDialog() const { return m_sawDialog; }
    // Where it clicked last (the pointer stays there).
    const std::optional<QPoint>& lastClick() const { return m_lastClick; }

private:
    void look();

    RemoteDesktop& m_desktop;
    Answer m_answer;
    QTimer m_timer;
    int m_answered = 0;
    bool m_sawDialog = false;
    std::optional<QPoint> m_lastClick;
    std::optional<QPoint> m_choice;
};

// A YUV 4:2:0 frame of the screen streams as an RGB image (BT.709, limited range).
QImage imageOfFrame(const MediaTrackWriterPayload& payload);

} // namespace pal::test
