#include "appstate/DesktopIntegration.h"
#include "appstate/ShellMetrics.h"
#include "appstate/WindowChrome.h"
#include "platform/system/Paths.h"
#include "platform/system/SingleInstance.h"
#include "support/StaleSocket.h"

#include <QCoreApplication>
#include <QLocalSocket>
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

// Sets an environment variable for the life of the object.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const QByteArray& value) : m_name(name), m_saved(qgetenv(name)), m_had(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnvironment()
    {
        if (m_had)
            qputenv(m_name, m_saved);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    QByteArray m_saved;
    bool m_had;
};

TEST(SingleInstance, TheSocketLivesInAPrivateFolderOfTheUserNamedAfterTheDisplay)
{
    QTemporaryDir dir;
    const std::filesystem::path base = dir.path().toStdString();
    const std::filesystem::path runtime = base / "runtime";
    ::mkdir(runtime.c_str(), 0700);
    ScopedEnvironment tmp("TMPDIR", dir.path().toUtf8());
    ScopedEnvironment display("DISPLAY", ":7.0");
    {
        ScopedEnvironment session("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime.string()));
        EXPECT_EQ(SingleInstance::defaultName(), QStringLiteral("app.pallastrome._7.0"));
        EXPECT_EQ(SingleInstance().socketPath(), runtime / "app.pallastrome._7.0");
    }
    // A runtime folder others may enter is no place for it, nor a missing one: a folder of the user's
    // own in the temporary folder takes its place.
    const std::filesystem::path open = base / "open";
    ::mkdir(open.c_str(), 0777);
    ::chmod(open.c_str(), 0777);
    const std::filesystem::path own = base / ("pallastrome-" + std::to_string(::getuid()));
    for (const QByteArray& given : {QByteArray::fromStdString(open.string()), QByteArray("relative/runtime"), QByteArray()}) {
        SCOPED_TRACE(given.toStdString());
        ScopedEnvironment session("XDG_RUNTIME_DIR", given);
        EXPECT_EQ(SingleInstance::runtimeFolder(), own);
        struct stat status {};
        ASSERT_EQ(::stat(own.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0700u);
    }
    // Another user's folder in its place, made before us, is not taken either.
    ::chmod(own.c_str(), 0755);
    ScopedEnvironment none("XDG_RUNTIME_DIR", QByteArray());
    EXPECT_EQ(SingleInstance::runtimeFolder(), std::filesystem::path());
    EXPECT_FALSE(SingleInstance().listen());
    EXPECT_FALSE(SingleInstance().forward(InstanceRequest{}, 200));
}

TEST(PrivateFolders, AFolderIsTakenOnlyWhenItIsTheUsersAlone)
{
    QTemporaryDir dir;
    const std::filesystem::path base = dir.path().toStdString();
    const auto made = [&](const char* name, mode_t mode) {
        ::mkdir((base / name).c_str(), mode);
        ::chmod((base / name).c_str(), mode);
    };
    made("kept", 0700);
    made("open", 0777);
    made("readable", 0750);
    ::symlink((base / "kept").c_str(), (base / "link").c_str());
    std::ofstream(base / "file") << "x";
    struct Case {
        std::string name;
        bool taken;
    };
    for (const Case& c : {Case{"new", true}, Case{"kept", true}, Case{"open", false}, Case{"readable", false},
                          Case{"link", false}, Case{"file", false}, Case{"..", false}, Case{"a/b", false},
                          Case{"", false}}) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path folder = privateSubfolder(base, c.name);
        EXPECT_EQ(folder, c.taken ? base / c.name : std::filesystem::path());
        if (c.taken) {
            struct stat status {};
            ASSERT_EQ(::lstat(folder.c_str(), &status), 0);
            EXPECT_EQ(status.st_mode & 0777, 0700u);
        }
    }
    // What was there is left as it was.
    struct stat open {};
    ASSERT_EQ(::stat((base / "open").c_str(), &open), 0);
    EXPECT_EQ(open.st_mode & 0777, 0777u);
    EXPECT_FALSE(std::filesystem::exists(base / "a"));
    EXPECT_EQ(privateSubfolder({}, "x"), std::filesystem::path());
}

TEST(SingleInstance, AStaleSocketIsReplacedAndWhatIsNoRequestIsRefused)
{
    QTemporaryDir dir;
    const std::filesystem::path runtime = std::filesystem::path(dir.path().toStdString()) / "runtime";
    ::mkdir(runtime.c_str(), 0700);
    ScopedEnvironment session("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime.string()));
    const QString name = QStringLiteral("pallastrome-test");
    SingleInstance running(name);
    ASSERT_TRUE(test::leaveStaleSocket(running.socketPath()));
    ASSERT_TRUE(running.listen());
    std::vector<InstanceRequest> received;
    QObject::connect(&running, &SingleInstance::requestReceived, [&](const InstanceRequest& r) { received.push_back(r); });

    const auto send = [&](const QByteArray& bytes) {
        QLocalSocket socket;
        socket.connectToServer(QString::fromStdString(running.socketPath().string()));
        if (!socket.waitForConnected(2000))
            return false;
        socket.write(bytes);
        socket.waitForBytesWritten(2000);
        for (int i = 0; i < 50 && socket.state() == QLocalSocket::ConnectedState; ++i)
            QTest::qWait(10);
        return true;
    };
    ASSERT_TRUE(send(QByteArray(20000, 'x')));                       // too long to be a request
    ASSERT_TRUE(send("open relative/Demo.pallastrome\n"));           // not a full path
    ASSERT_TRUE(send("remove /home/me/Demo.pallastrome\n"));         // no such request
    ASSERT_TRUE(send("open /home/me/Demo.pallastrome\n"));
    QTest::qWait(50);
    EXPECT_EQ(received, (std::vector<InstanceRequest>{{InstanceRequest::Kind::open, "/home/me/Demo.pallastrome"}}));

    // Something that is no socket where the socket goes is left alone, and nobody listens there.
    SingleInstance other(QStringLiteral("pallastrome-file"));
    std::ofstream(other.socketPath()) << "a user's file";
    EXPECT_FALSE(other.listen());
    std::ifstream kept(other.socketPath());
    std::string text;
    std::getline(kept, text);
    EXPECT_EQ(text, "a user's file");
}

} // namespace
} // namespace pal
