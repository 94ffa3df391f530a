#include "app/shell/ApplicationShell.h"
#include "app/shell/DesktopRegistration.h"
#include "app/shell/QuitSignals.h"
#include "app/shell/ShellServices.h"
#include "appstate/AppLinks.h"
#include "platform/log/AppLog.h"
#include "platform/system/NotificationCenter.h"
#include "platform/system/PictureMemory.h"
#include "platform/system/SingleInstance.h"
#include "recording/RecordingCoordinator.h"
#include "ui/tokens/DarkLook.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>

#include <QCoroTask>

#include <cstdio>
#include <memory>

#include <unistd.h>

int main(int argc, char** argv)
{
    pal::keepPictureMemoryMapped();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pallastrome"));
    QApplication::setOrganizationDomain(QStringLiteral("pallastrome.app"));
    QApplication::setDesktopFileName(QStringLiteral("app.pallastrome"));
    QApplication::setApplicationVersion(pal::appVersionText());
    // The tray keeps the program running when the main window closes; without a tray, closing quits.
    QApplication::setQuitOnLastWindowClosed(false);

    QCommandLineParser arguments;
    arguments.setApplicationDescription(QStringLiteral("Records the screen and turns the recording into a video."));
    arguments.addHelpOption();
    arguments.addVersionOption();
    arguments.addPositionalArgument(QStringLiteral("project"), QStringLiteral("A project package to open."),
                                    QStringLiteral("[project]"));
    arguments.process(app);

    pal::InstanceRequest request;
    if (const QStringList given = arguments.positionalArguments(); !given.isEmpty()) {
        request.kind = pal::InstanceRequest::Kind::open;
        request.package = QDir::current().absoluteFilePath(given.first()).toStdString();
    }
    // A running Pallastrome takes the request, and this launch ends.
    pal::SingleInstance instance;
    if (instance.forward(request))
        return 0;
    if (!instance.listen())
        pal::AppLog::error(pal::LogCategory::app, "Later launches can't reach this one: %{public}s",
                           {"the instance socket couldn't be opened"});

    pal::applyDarkLook(app);
    pal::ShellServices services(pal::SettingsStore::standardFilePath(), pal::NotificationCenter::shared(),
                                &pal::ShellServices::makeDefaultCoordinator);
    auto shell = std::make_unique<pal::ApplicationShell>(services, pal::ApplicationShell::Options{});
    QObject::connect(&instance, &pal::SingleInstance::requestReceived, shell.get(), &pal::ApplicationShell::handleInstanceRequest);
    pal::QuitSignals quitSignals(
        [&shell] { QCoro::connect(shell->requestQuit(pal::ApplicationShell::QuitAskedBy::system), shell.get(), [] {}); },
        [] { QCoreApplication::exit(0); });

    if (const auto registered = pal::registerDesktopIntegration(pal::DesktopRegistrationPlaces::current()); !registered)
        pal::AppLog::error(pal::LogCategory::app, "Desktop registration failed: %{public}s",
                           {registered.error().toStdString()});

    shell->start();
    if (request.kind == pal::InstanceRequest::Kind::open)
        shell->handleInstanceRequest(request);
    pal::AppLog::info(pal::LogCategory::app, "Main window shown");
    const int code = app.exec();
    // The windows go first: an open project is saved as its editor closes. What still runs in the
    // background is not waited for: a picture or project being read is of no use now, and a recording
    // whose finishing an overdue quit cut short is recovered from its package at the next launch.
    shell.reset();
    std::fflush(nullptr);
    ::_exit(code);
}
