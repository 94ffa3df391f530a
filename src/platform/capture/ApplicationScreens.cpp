#include "platform/capture/ApplicationScreens.h"

#include <QGuiApplication>
#include <QMetaObject>
#include <QScreen>
#include <QThread>

namespace pal {
namespace {

std::vector<MonitorSnapshot> readScreens()
{
    std::vector<MonitorSnapshot> monitors;
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect geometry = screen->geometry();
        MonitorSnapshot monitor{screen->name().toStdString(), screen == primary,
                                {geometry.x(), geometry.y(), geometry.width(), geometry.height()}};
        if (monitor.primary)
            monitors.insert(monitors.begin(), std::move(monitor));
        else
            monitors.push_back(std::move(monitor));
    }
    return monitors;
}

} // namespace

std::vector<MonitorSnapshot> applicationScreens()
{
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!application)
        return {};
    if (QThread::currentThread() == application->thread())
        return readScreens();
    std::vector<MonitorSnapshot> monitors;
    QMetaObject::invokeMethod(application, [&monitors] { monitors = readScreens(); }, Qt::BlockingQueuedConnection);
    return monitors;
}

ScreenContentSnapshot applicationScreenContent()
{
    return {applicationScreens(), {}, 1.0};
}

} // namespace pal
