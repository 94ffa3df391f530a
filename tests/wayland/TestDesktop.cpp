#include "wayland/TestDesktop.h"

#include "support/EventLoopWait.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <vector>

namespace pal::test {
namespace {

constexpr const char* remoteDesktopService = "org.gnome.Mutter.RemoteDesktop";
constexpr const char* screenCastService = "org.gnome.Mutter.ScreenCast";
constexpr int linuxLeftButton = 0x110; // BTN_LEFT

// A connection of our own to the desktop's PipeWire daemon, as the portal would hand one out.
int connectToPipeWire()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray path = runtime + "/pipewire-0";
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

std::uint8_t clampByte(double value)
{
    return std::uint8_t(std::clamp(value, 0.0, 255.0) + 0.5);
}

} // namespace

QImage imageOfFrame(const MediaTrackWriterPayload& payload)
{
    const auto& yuv = std::get<MediaTrackWriterYuvFrame>(payload);
    QImage image(yuv.width, yuv.height, QImage::Format_RGB32);
    const std::uint8_t* luma = yuv.planes.data();
    const std::uint8_t* blue = luma + yuv.lumaBytes();
    const std::uint8_t* red = blue + yuv.chromaBytes();
    for (int y = 0; y < yuv.height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < yuv.width; ++x) {
            const double l = 1.164 * (luma[y * yuv.lumaStride + x] - 16);
            const int chroma = (y / 2) * yuv.chromaStride + x / 2;
            const double cb = blue[chroma] - 128.0;
            const double cr = red[chroma] - 128.0;
            row[x] = qRgb(clampByte(l + 1.793 * cr), clampByte(l - 0.213 * cb - 0.533 * cr), clampByte(l + 2.112 * cb));
        }
    }
    return image;
}

RemoteDesktop::RemoteDesktop()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusInterface remote(remoteDesktopService, "/org/gnome/Mutter/RemoteDesktop", "org.gnome.Mutter.RemoteDesktop", bus);
    const QDBusReply<QDBusObjectPath> session = remote.call("CreateSession");
    if (!session.isValid()) {
        m_error = "No remote-desktop session: " + session.error().message();
        return;
    }
    m_session = session.value().path();
    QDBusInterface properties(remoteDesktopService, m_session, "org.freedesktop.DBus.Properties", bus);
    const QDBusReply<QDBusVariant> sessionID = properties.call("Get", "org.gnome.Mutter.RemoteDesktop.Session", "SessionId");
    QDBusInterface cast(screenCastService, "/org/gnome/Mutter/ScreenCast", "org.gnome.Mutter.ScreenCast", bus);
    const QDBusReply<QDBusObjectPath> castSession =
        cast.call("CreateSession", QVariantMap{{"remote-desktop-session-id", sessionID.value().variant().toString()}});
    if (!castSession.isValid()) {
        m_error = "No screen-cast session: " + castSession.error().message();
        return;
    }
    QDBusInterface castControl(screenCastService, castSession.value().path(), "org.gnome.Mutter.ScreenCast.Session", bus);
    const QDBusReply<QDBusObjectPath> stream =
        castControl.call("RecordMonitor", QString(), QVariantMap{{"cursor-mode", QVariant::fromValue(std::uint32_t(0))}});
    if (!stream.isValid()) {
        m_error = "No monitor stream: " + stream.error().message();
        return;
    }
    m_stream = stream.value().path();
    bus.connect(screenCastService, m_stream, "org.gnome.Mutter.ScreenCast.Stream", "PipeWireStreamAdded", this,
                SLOT(streamAdded(uint)));
    QDBusInterface control(remoteDesktopService, m_session, "org.gnome.Mutter.RemoteDesktop.Session", bus);
    const QDBusMessage started = control.call("Start");
    if (started.type() == QDBusMessage::ErrorMessage) {
        m_error = "The remote-desktop session didn't start: " + started.errorMessage();
        return;
    }
    if (!testing::waitFor([this] { return m_node.has_value(); }, std::chrono::seconds(60))) {
        m_error = "Mutter announced no monitor stream.";
        return;
    }

    PipeWireScreenStreamConfiguration configuration;
    configuration.pipeWireFd = connectToPipeWire();
    configuration.nodeID = *m_node;
    configuration.frameRate = 10;
    configuration.picturesOnlyOnChange = false;
    auto opened = PipeWireScreenStream::open(configuration);
    if (!opened) {
        m_error = QString::fromStdString("The monitor stream didn't open: " + opened.error().description);
        return;
    }
    const PictureSize size = (*opened)->pictureSize();
    if (auto set = (*opened)->setOutput(std::nullopt, size.width, size.height, PictureFit::stretch); !set) {
        m_error = QString::fromStdString(set.error().description);
        return;
    }
    auto started2 = (*opened)->start(
        [this](ScreenStreamFrame frame) {
            const std::scoped_lock guard(m_lock);
            m_latest = std::move(frame.picture);
        },
        [](const ScreenStreamError&) {});
    if (!started2) {
        m_error = QString::fromStdString(started2.error().description);
        return;
    }
    m_screen = std::move(*opened);
}

RemoteDesktop::~RemoteDesktop()
{
    if (m_screen)
        m_screen->stop();
    if (!m_windowSession.isEmpty()) {
        QDBusInterface control(screenCastService, m_windowSession, "org.gnome.Mutter.ScreenCast.Session", QDBusConnection::sessionBus());
        control.call("Stop");
    }
    if (!m_session.isEmpty()) {
        QDBusInterface control(remoteDesktopService, m_session, "org.gnome.Mutter.RemoteDesktop.Session",
                               QDBusConnection::sessionBus());
        control.call("Stop");
    }
}

void RemoteDesktop::streamAdded(uint nodeID)
{
    m_node = nodeID;
}

void RemoteDesktop::windowStreamAdded(uint nodeID)
{
    m_windowNode = nodeID;
}

std::optional<RemoteDesktop::WindowStream> RemoteDesktop::recordFocusedWindow()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusInterface cast(screenCastService, "/org/gnome/Mutter/ScreenCast", "org.gnome.Mutter.ScreenCast", bus);
    const QDBusReply<QDBusObjectPath> session = cast.call("CreateSession", QVariantMap{});
    if (!session.isValid())
        return std::nullopt;
    m_windowSession = session.value().path();
    QDBusInterface control(screenCastService, m_windowSession, "org.gnome.Mutter.ScreenCast.Session", bus);
    // No window named: mutter records the one with the focus. The pointer comes beside the pictures.
    const QDBusReply<QDBusObjectPath> stream =
        control.call("RecordWindow", QVariantMap{{"cursor-mode", QVariant::fromValue(std::uint32_t(2))}});
    if (!stream.isValid())
        return std::nullopt;
    bus.connect(screenCastService, stream.value().path(), "org.gnome.Mutter.ScreenCast.Stream", "PipeWireStreamAdded", this,
                SLOT(windowStreamAdded(uint)));
    if (control.call("Start").type() == QDBusMessage::ErrorMessage)
        return std::nullopt;
    if (!testing::waitFor([this] { return m_windowNode.has_value(); }, std::chrono::seconds(60)))
        return std::nullopt;
    return WindowStream{*m_windowNode, connectToPipeWire()};
}

void RemoteDesktop::movePointer(double x, double y)
{
    QDBusInterface control(remoteDesktopService, m_session, "org.gnome.Mutter.RemoteDesktop.Session", QDBusConnection::sessionBus());
    control.call("NotifyPointerMotionAbsolute", m_stream, x, y);
}

void RemoteDesktop::click(double x, double y)
{
    movePointer(x, y);
    QDBusInterface control(remoteDesktopService, m_session, "org.gnome.Mutter.RemoteDesktop.Session", QDBusConnection::sessionBus());
    // A pause between the steps, as a hand makes: toolkits ignore a press that comes with the move.
    testing::runEventsFor(std::chrono::milliseconds(150));
    control.call("NotifyPointerButton", linuxLeftButton, true);
    testing::runEventsFor(std::chrono::milliseconds(50));
    control.call("NotifyPointerButton", linuxLeftButton, false);
}

void RemoteDesktop::drag(QPointF from, QPointF to)
{
    movePointer(from.x(), from.y());
    QDBusInterface control(remoteDesktopService, m_session, "org.gnome.Mutter.RemoteDesktop.Session", QDBusConnection::sessionBus());
    testing::runEventsFor(std::chrono::milliseconds(150));
    control.call("NotifyPointerButton", linuxLeftButton, true);
    constexpr int steps = 10;
    for (int step = 1; step <= steps; ++step) {
        const QPointF at = from + (to - from) * (double(step) / steps);
        testing::runEventsFor(std::chrono::milliseconds(30));
        movePointer(at.x(), at.y());
    }
    testing::runEventsFor(std::chrono::milliseconds(150));
    control.call("NotifyPointerButton", linuxLeftButton, false);
}

std::optional<QImage> RemoteDesktop::screenshot() const
{
    std::shared_ptr<const MediaTrackWriterPayload> latest;
    {
        const std::scoped_lock guard(m_lock);
        latest = m_latest;
    }
    if (!latest)
        return std::nullopt;
    return imageOfFrame(*latest);
}

QImage RemoteDesktop::waitForScreenshot()
{
    std::optional<QImage> image;
    testing::waitFor([&] { return (image = screenshot()).has_value(); }, std::chrono::seconds(30));
    return image.value_or(QImage());
}

std::optional<ShareDialog> findShareDialog(const QImage& screen)
{
    // The dialog's suggested button is the desktop's accent blue (pale while nothing is chosen);
    // its "remember" check box is blue too, but small.
    const int width = screen.width();
    const int height = screen.height();
    const auto isAccent = [&](int x, int y) {
        const QRgb pixel = screen.pixel(x, y);
        const int r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel);
        return b >= 200 && b - r >= 60 && b - g >= 30;
    };
    std::vector<bool> seen(std::size_t(width) * std::size_t(height), false);
    std::optional<QRect> button;
    for (int y = 0; y < height; y += 2)
        for (int x = 0; x < width; x += 2) {
            if (seen[std::size_t(y) * width + x] || !isAccent(x, y))
                continue;
            // One blob, walked on the same two-pixel grid.
            QRect bounds(x, y, 1, 1);
            std::deque<QPoint> todo{QPoint(x, y)};
            seen[std::size_t(y) * width + x] = true;
            while (!todo.empty()) {
                const QPoint p = todo.front();
                todo.pop_front();
                bounds = bounds.united(QRect(p, QSize(1, 1)));
                for (const QPoint step : {QPoint(2, 0), QPoint(-2, 0), QPoint(0, 2), QPoint(0, -2)}) {
                    const QPoint next = p + step;
                    if (next.x() < 0 || next.y() < 0 || next.x() >= width || next.y() >= height)
                        continue;
                    auto&& mark = seen[std::size_t(next.y()) * width + next.x()];
                    if (mark || !isAccent(next.x(), next.y()))
                        continue;
                    mark = true;
                    todo.push_back(next);
                }
            }
            if (bounds.width() >= 40 && bounds.height() >= 20 && (!button || bounds.center().x() > button->center().x()))
                button = bounds;
        }
    if (!button)
        return std::nullopt;
    ShareDialog dialog;
    dialog.share = button->center();
    const QRgb middle = screen.pixel(dialog.share);
    dialog.shareEnabled = qRed(middle) < 110;
    // The dialog stands in the middle of the monitor: Cancel mirrors Share.
    dialog.cancel = QPoint(width - dialog.share.x(), dialog.share.y());
    // The list of choices is the first white box under the header (a chosen row turns grey); it
    // starts well within the dialog's 300 pixels. Below that is whatever the dialog covers, where a
    // click would bring another window over the dialog.
    const int listLimit = std::min(height - 10, button->bottom() + 220);
    for (int y = button->bottom() + 10; y < listLimit; ++y) {
        const auto white = [&](int row) {
            const QRgb pixel = screen.pixel(width / 2, row);
            return qRed(pixel) >= 253 && qGreen(pixel) >= 253 && qBlue(pixel) >= 253;
        };
        if (white(y) && white(y + 8)) {
            dialog.firstChoice = QPoint(width / 2, y + 20);
            break;
        }
    }
    return dialog;
}

ShareDialogAnswerer::ShareDialogAnswerer(RemoteDesktop& desktop, Answer answer) : m_desktop(desktop), m_answer(answer)
{
    connect(&m_timer, &QTimer::timeout, this, &ShareDialogAnswerer::look);
    m_timer.start(300);
}

void ShareDialogAnswerer::look()
{
    // Clicking runs the event loop: no second look may start meanwhile.
    m_timer.stop();
    const auto screen = m_desktop.screenshot();
    if (screen && qEnvironmentVariableIsSet("PAL_DEBUG_SHOTS"))
        screen->save(qEnvironmentVariable("PAL_DEBUG_SHOTS"));
    const auto dialog = screen ? findShareDialog(*screen) : std::nullopt;
    if (!dialog) {
        m_timer.start(300);
        return;
    }
    m_sawDialog = true;
    if (qEnvironmentVariableIsSet("PAL_DEBUG_SHOTS"))
        qWarning("dialog: share %d,%d enabled %d cancel %d,%d choice %d,%d", dialog->share.x(), dialog->share.y(),
                 int(dialog->shareEnabled), dialog->cancel.x(), dialog->cancel.y(), dialog->firstChoice.value_or(QPoint()).x(),
                 dialog->firstChoice.value_or(QPoint()).y());
    const auto click = [this](QPoint point) {
        m_desktop.click(point.x(), point.y());
        m_lastClick = point;
    };
    if (m_answer == Answer::cancel) {
        click(dialog->cancel);
        ++m_answered;
    } else if (!dialog->shareEnabled) {
        // A click that came too early leaves the row lit by the pointer over it, no longer white:
        // it is clicked again where it was found.
        if (dialog->firstChoice)
            m_choice = dialog->firstChoice;
        if (m_choice)
            click(*m_choice);
    } else {
        click(dialog->share);
        ++m_answered;
    }
    // The next look comes after the dialog had time to react.
    m_timer.start(600);
}

} // namespace pal::test
