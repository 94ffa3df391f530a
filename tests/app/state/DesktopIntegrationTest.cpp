#include "app/state/DesktopIntegration.h"
#include "app/state/ShellMetrics.h"
#include "app/state/WindowChrome.h"
#include "platform/system/SingleInstance.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pal {
namespace {

TEST(Autostart, EnablingWritesAValidEntryWhoseExecSurvivesSpacesAndSwitchingOffRemovesIt)
{
    QTemporaryDir dir;
    const std::filesystem::path base = dir.path().toStdString();
    AutostartEntry entry{base / "config dir" / "autostart", "app.pallastrome.desktop", base / "My Apps/pallastrome $dev"};
    LaunchAtLoginController controller(entry);
    EXPECT_FALSE(controller.isEnabled());
    controller.setEnabled(true);
    EXPECT_TRUE(controller.isEnabled());
    EXPECT_EQ(controller.errorMessage(), std::nullopt);
    EXPECT_EQ(QProcess::execute("desktop-file-validate", {QString::fromStdString(entry.filePath().string())}), 0);

    // The Exec line, unescaped as a desktop file is read and then split as the launcher does, gives the path back.
    std::ifstream file(entry.filePath());
    std::string line;
    while (std::getline(file, line) && !line.starts_with("Exec="))
        ;
    EXPECT_EQ(line, "Exec=\"" + (base / "My Apps/pallastrome \\\\$dev").string() + "\"");

    std::ofstream(entry.filePath(), std::ios::app) << "Hidden=true\n";
    controller.refresh();
    EXPECT_FALSE(controller.isEnabled());
    controller.setEnabled(false);
    EXPECT_FALSE(std::filesystem::exists(entry.filePath()));
}

TEST(Autostart, AFolderThatCannotBeWrittenGivesTheFailureText)
{
    QTemporaryDir dir;
    const std::filesystem::path base = dir.path().toStdString();
    std::filesystem::create_directories(base / "autostart");
    ::chmod(dir.path().toUtf8().constData(), 0755);
    ::chmod((base / "autostart").c_str(), 0555);
    // Root may write anywhere: the check runs in a child that has dropped to an unprivileged user.
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0)
            ::_exit(2);
        LaunchAtLoginController controller({base / "autostart", "app.pallastrome.desktop", "/usr/bin/pallastrome"});
        controller.setEnabled(true);
        const bool ok = !controller.isEnabled() && controller.errorMessage() == LaunchAtLoginController::failureMessage();
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(DockIconPolicy, TheTaskbarEntryFollowsTheConditions)
{
    struct Case {
        DockIconConditions conditions;
        ActivationPolicy wanted;
    };
    const Case cases[] = {
        {{true, false, false, false}, ActivationPolicy::accessory},
        {{true, false, false, true}, ActivationPolicy::regular},
        {{true, false, true, false}, ActivationPolicy::regular},
        {{false, true, false, false}, ActivationPolicy::accessory},
        {{false, false, false, false}, ActivationPolicy::regular},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DockIconPolicy::wanted(c.conditions), c.wanted);
    // Without a tray the window keeps its entry, or nothing would bring it back.
    EXPECT_EQ(DockIconPolicy::apply({true, false, false, false}, nullptr, false, std::nullopt), ActivationPolicy::regular);
    EXPECT_FALSE(makeUpdateChecker()->presentsUpdateCommand());
}

TEST(ShellMetrics, OnlyRealChangesOfPositiveSizesArePublished)
{
    QWidget content;
    ShellMetricsReader reader(&content);
    EXPECT_EQ(reader.metrics(), ShellMetrics::defaultMetrics());
    EXPECT_FALSE(reader.metrics().isCompactWidth() || reader.metrics().isCompactHeight());
    int published = 0;
    QObject::connect(&reader, &ShellMetricsReader::metricsChanged, [&] { ++published; });
    reader.report({0, 700});
    reader.report({900, 0});
    EXPECT_EQ(published, 0);
    reader.report({1279, 900});
    EXPECT_TRUE(reader.metrics().isCompactWidth() && !reader.metrics().isCompactHeight());
    reader.report({1279, 900});
    EXPECT_EQ(published, 1);
    reader.report({1280, 859});
    EXPECT_TRUE(!reader.metrics().isCompactWidth() && reader.metrics().isCompactHeight());
    content.resize(1280, 860);
    content.show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(reader.metrics().isCompactWidth() || reader.metrics().isCompactHeight());
}

TEST(WindowChrome, ButtonsStayInsideTheirStripAndDoubleClicksFollowTheDesktop)
{
    EXPECT_DOUBLE_EQ(windowButtonTop(52, 14), 24); // centre 31 below the top
    EXPECT_DOUBLE_EQ(windowButtonTop(28, 14), 14); // centre limited to 21 below the top
    const std::pair<const char*, TitleBarDoubleClickAction> settings[] = {
        {"'minimize'\n", TitleBarDoubleClickAction::minimize}, {"'none'", TitleBarDoubleClickAction::none},
        {"'toggle-maximize'", TitleBarDoubleClickAction::toggleMaximize}, {"'Minimize'", TitleBarDoubleClickAction::toggleMaximize},
        {"", TitleBarDoubleClickAction::toggleMaximize}};
    for (const auto& [text, action] : settings)
        EXPECT_EQ(titleBarDoubleClickActionFromSetting(text), action) << text;

    QWidget window;
    window.resize(800, 400);
    auto* button = new QPushButton("Share", &window);
    button->setGeometry(300, 10, 80, 30);
    WindowTitleBar bar(&window);
    EXPECT_TRUE(bar.isDragPoint({100, 20}));
    EXPECT_FALSE(bar.isDragPoint({320, 20})); // over a control
    EXPECT_FALSE(bar.isDragPoint({100, 60})); // below the strip
}

TEST(SingleInstance, ALaterLaunchHandsItsRequestToTheRunningOne)
{
    const auto name = QStringLiteral("pallastrome-test-%1").arg(::getpid());
    SingleInstance first(name);
    ASSERT_FALSE(first.forward(InstanceRequest{}, 200)); // nobody runs yet
    ASSERT_TRUE(first.listen());
    std::vector<InstanceRequest> received;
    QObject::connect(&first, &SingleInstance::requestReceived, [&](const InstanceRequest& r) { received.push_back(r); });

    // The second launch is another process: it blocks while the first answers on its event loop.
    const pid_t child = ::fork();
    if (child == 0) {
        SingleInstance second(name);
        const bool sent = second.forward(InstanceRequest{}) &&
                          second.forward(InstanceRequest{InstanceRequest::Kind::open, "/home/me/Demo.pallastrome"});
        ::_exit(sent ? 0 : 1);
    }
    int status = -1;
    for (int i = 0; i < 500 && ::waitpid(child, &status, WNOHANG) == 0; ++i)
        QTest::qWait(10);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    QTest::qWait(50);
    EXPECT_EQ(received, (std::vector<InstanceRequest>{{}, {InstanceRequest::Kind::open, "/home/me/Demo.pallastrome"}}));

    EXPECT_EQ(InstanceRequest::decode("open relative/path"), std::nullopt);
    EXPECT_EQ(InstanceRequest::decode("delete /"), std::nullopt);
    EXPECT_EQ(InstanceRequest::decode("open /a/../b.pallastrome\n"), (InstanceRequest{InstanceRequest::Kind::open, "/b.pallastrome"}));
}

} // namespace
} // namespace pal
