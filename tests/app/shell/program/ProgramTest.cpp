// The program as a person meets it on a desktop of its own (a private X display with openbox): started
// in a new home folder and recorded with the default hot key; launched again on this display and on
// another one; its main window growing and shrinking on the screen; a start that fails on a window
// closed meanwhile. The whole program runs as a process where only what it leaves on the display and
// on disk counts, and in this process where its windows are looked at.
#include "app/shell/ShellFixture.h"
#include "capture/screen/ScreenTestSupport.h"
#include "capture/sources/CaptureSourceListModel.h"
#include "platform/media/MediaProbe.h"
#include "project/CursorEvent.h"
#include "project/RecordedEventFiles.h"
#include "recorder/RecordControlView.h"
#include "recorder/ShutterButton.h"
#include "recorder/layout/CompactButtons.h"
#include "ui/controls/ButtonStyles.h"
#include "recorder/layout/CompactRecorderBar.h"
#include "recorder/layout/FullRecorderLayout.h"
#include "recorder/layout/RecorderView.h"
#include "recorder/screen/RecorderScreenModel.h"
#include "recorder/sources/CaptureSourcePickerView.h"
#include "recording/RecordingCoordinator.h"
#include "support/EventLoopWait.h"
#include "support/ProgramProcess.h"
#include "support/ShownWindows.h"
#include "support/StaleSocket.h"
#include "support/XTestInput.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>

#include <xkbcommon/xkbcommon-keysyms.h>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

namespace pal {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::waitFor;
using S = RecordingLifecycleState;

using test::FreshHome;

class Program : public test::Program {
public:
    explicit Program(const QProcessEnvironment& environment, const QStringList& arguments = {})
        : test::Program(PAL_APP_BINARY, environment, arguments)
    {
    }
};

bool shows(const QString& title, const char* display = nullptr) { return test::shownWindowTitles(display).contains(title); }

TEST(Program, ANewHomeRecordsTheDisplayWithTheDefaultHotKeyKeepingEveryPictureTimeClickAndPointerSample)
{
    FreshHome home;
    auto environment = home.environment();
    // The program logs the time it took each picture when asked to.
    environment.insert("QT_LOGGING_RULES", test::pictureTimesRule);
    test::FrameCounterClient counter(300, 300, std::chrono::nanoseconds(1'000'000'000 / 60));
    counter.start();
    test::XTestInput input;
    input.movePointer(900, 600);
    Program program(environment);
    ASSERT_TRUE(waitFor([&] { return shows("Pallastrome"); }, 60s)) << "no main window: " << program.log().toStdString();

    // The compact bar of a new home, as it opens: the hot key records the display.
    test::pressDefaultHotKey(input);
    ASSERT_TRUE(waitFor([&] { return !test::loggedPictureTimes(program.log()).empty(); }, 60s))
        << "the hot key started no recording: " << program.log().toStdString();
    ASSERT_EQ(home.packages().size(), 1u);
    const fs::path package = home.packages().front();

    // Ten quick clicks here and there, as a tap on a touchpad gives them.
    for (int i = 0; i < 10; ++i) {
        input.movePointer(400 + i * 60, 700 - i * 20);
        testing::runEventsFor(120ms);
        input.pressButton();
        input.releaseButton();
        testing::runEventsFor(120ms);
    }
    const std::int64_t stopPressedNs = monotonicNow().nanoseconds;
    test::pressDefaultHotKey(input);
    ASSERT_TRUE(waitFor([&] { return fs::is_regular_file(package / "project.json") && !fs::exists(package / "recovery.json"); }, 120s))
        << program.log().toStdString();
    const std::int64_t finishedSeenNs = monotonicNow().nanoseconds;
    counter.stop();

    EXPECT_EQ(home.packages().size(), 1u);

    // Every picture sits at the time it was taken, within a millisecond.
    const auto grabs = test::loggedPictureTimes(program.log());
    ASSERT_FALSE(grabs.empty());
    const std::int64_t firstGrab = grabs.front();
    const auto pictures = test::moviePictureTimes(package / "screen.mov");
    ASSERT_GE(pictures.size(), 3u) << "at least one a second";
    EXPECT_EQ(pictures.front(), 0.0);
    const auto errors = test::pictureTimeErrors(pictures, grabs);
    for (std::size_t i = 0; i < errors.size(); ++i)
        EXPECT_LE(errors[i], 0.001) << "picture " << i << " at " << pictures[i] << " s";

    // The movie ends when the recording was stopped: after the key went down, before it was saved.
    const auto movie = probeMedia(package / "screen.mov");
    ASSERT_TRUE(movie && movie->duration);
    const double duration = movie->duration->seconds();
    EXPECT_GE(duration, double(stopPressedNs - firstGrab) / 1e9 - 0.001);
    EXPECT_LE(duration, double(finishedSeenNs - firstGrab) / 1e9);

    // Every click, and pointer samples from the start to the end.
    const auto events = readCursorEventsFile(package / "cursor-events.json");
    ASSERT_TRUE(events.has_value());
    std::vector<CursorEvent> moves;
    std::ranges::copy_if(*events, std::back_inserter(moves), [](const CursorEvent& e) { return e.event == CursorEventKind::move; });
    EXPECT_EQ(std::ranges::count(*events, CursorEventKind::leftClick, &CursorEvent::event), 10);
    ASSERT_FALSE(moves.empty());
    EXPECT_LE(moves.front().timestamp, 1.0);
    EXPECT_GE(moves.back().timestamp, duration - 1.0);
    EXPECT_TRUE(std::ranges::all_of(*events, [&](const CursorEvent& e) { return e.timestamp >= 0 && e.timestamp <= duration + 0.001; }));
}

// A private X server of its own, as a second session of the same user has.
class SecondDisplay {
public:
    SecondDisplay()
    {
        int pipe[2];
        if (::pipe(pipe) != 0)
            return;
        // -noreset: without it the server resets when its last client leaves (the check below), and a
        // launch that connects during the reset is turned away.
        m_server.setStandardOutputFile(QProcess::nullDevice());
        m_server.setStandardErrorFile(m_log.filePath("xvfb.log"));
        m_server.start("Xvfb", {"-displayfd", QString::number(pipe[1]), "-noreset", "-nolisten", "tcp", "-screen", "0", "1280x800x24"});
        m_server.waitForStarted(10000);
        ::close(pipe[1]);
        char number[32] = {};
        std::size_t length = 0;
        // The server writes its display number when it is ready.
        while (length < sizeof number - 1) {
            const ssize_t got = ::read(pipe[0], number + length, 1);
            if (got <= 0 || number[length] == '\n')
                break;
            ++length;
        }
        ::close(pipe[0]);
        if (length == 0)
            return;
        const QString name = QStringLiteral(":") + QString::fromLatin1(number, qsizetype(length));
        // Ready once it takes connections.
        if (waitFor([&] { return X11Connection::open(name.toLatin1().constData()).has_value(); }, 30s))
            m_name = name;
    }
    ~SecondDisplay()
    {
        m_server.terminate();
        m_server.waitForFinished(10000);
    }
    const QString& name() const { return m_name; }
    std::string log() const
    {
        std::ifstream file(m_log.filePath("xvfb.log").toStdString());
        return {std::istreambuf_iterator<char>(file), {}};
    }

private:
    QTemporaryDir m_log;
    QProcess m_server;
    QString m_name;
};

TEST(Program, LaterLaunchesReachOnlyTheProgramOfTheirOwnSession)
{
    FreshHome home;
    // Another user's program listening where the socket used to be, for every user of the machine.
    QLocalServer stranger;
    ASSERT_TRUE(stranger.listen(QString::fromStdString((home.path() / "app.pallastrome").string())));
    int strangerConnections = 0;
    QObject::connect(&stranger, &QLocalServer::newConnection, [&] {
        while (QLocalSocket* socket = stranger.nextPendingConnection()) {
            ++strangerConnections;
            socket->deleteLater();
        }
    });
    // And the socket a crashed launch left behind on this display.
    const QString display = qEnvironmentVariable("DISPLAY");
    ASSERT_TRUE(test::leaveStaleSocket(home.runtime() / ("app.pallastrome." + display.mid(1).prepend('_').toStdString())));

    Program first(home.environment());
    ASSERT_TRUE(waitFor([&] { return shows("Pallastrome"); }, 60s)) << "no main window: " << first.log().toStdString();
    // A later launch on this display hands its folder over (not a project: the running one says so).
    fs::create_directories(home.path() / "Not a project");
    QProcess second;
    second.setProcessEnvironment(home.environment());
    second.start(PAL_APP_BINARY, {QString::fromStdString((home.path() / "Not a project").string())});
    ASSERT_TRUE(second.waitForFinished(120000)) << second.readAllStandardError().toStdString();
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(waitFor([&] { return shows("Couldn't Open Project"); }, 60s)) << test::shownWindowTitles().join(", ").toStdString();
    EXPECT_EQ(first.process().state(), QProcess::Running);

    // The same user on another display gets a program of its own there.
    SecondDisplay other;
    ASSERT_FALSE(other.name().isEmpty()) << other.log();
    Program elsewhere(home.environment(other.name()));
    EXPECT_TRUE(waitFor([&] { return shows("Pallastrome", other.name().toLatin1().constData()); }, 60s))
        << "exit code " << elsewhere.process().exitCode() << ": " << elsewhere.log().toStdString() << "\nXvfb: " << other.log();
    EXPECT_EQ(elsewhere.process().state(), QProcess::Running);
    testing::runEventsFor(200ms);
    EXPECT_EQ(strangerConnections, 0) << "a launch's request went to another user's socket";

    // Nobody else may even reach the sockets.
    struct stat status {};
    ASSERT_EQ(::stat(home.runtime().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 077, 0u);
}

// SIGTERM and SIGINT end the program while an alert that can't simply be closed is up, as a session
// that ends or a kill expects: the program goes, cleanly, and what it keeps is kept.
TEST(Program, TheEndSignalsEndItWhileAnAlertIsUp)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        FreshHome home;
        const fs::path package = home.path() / "Damaged.pallastrome";
        fs::create_directories(package);
        const std::string damaged = R"({"schemaVersion":3,"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","media":{"scr)";
        std::ofstream(package / "project.json") << damaged;
        Program program(home.environment(), {QString::fromStdString(package.string())});
        ASSERT_TRUE(waitFor([&] { return shows("Couldn't Open Project"); }, 60s))
            << test::shownWindowTitles().join(", ").toStdString() << program.log().toStdString();

        ::kill(pid_t(program.process().processId()), signal);
        // Ended by itself: no second signal, no kill.
        ASSERT_TRUE(program.process().waitForFinished(60000)) << "still running after the signal " << signal;
        EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit) << signal;
        EXPECT_EQ(program.process().exitCode(), 0) << signal;
        std::ifstream kept(package / "project.json");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), damaged) << "the package is left as it was";
    }
}

// --- In this process: the windows themselves ------------------------------------------------------

class Desktop : public test::Shell {};

RecorderView* recorder(ApplicationShell& shell) { return shell.mainWindow().recorderView(); }

TEST_F(Desktop, TheCompactBarOfANewHomeIsReadyToRecordAndTheHotKeyNeverFailsSilently)
{
    launch(&ShellServices::makeDefaultCoordinator, /*compact=*/true);
    setCountdown(3);
    ASSERT_NE(recorder(*shell), nullptr);
    CompactRecorderBar* bar = recorder(*shell)->compactBar();
    ASSERT_NE(bar, nullptr);
    RecordControlView* control = recorder(*shell)->recordControl();
    ASSERT_NE(control, nullptr);
    // Display, the kind the bar shows, is chosen without a press: Record can be clicked.
    ASSERT_TRUE(waitFor([&] { return control->configuration().source.has_value(); }, 20s));
    EXPECT_EQ(control->configuration().source->kind(), CaptureSourceKind::display);
    EXPECT_TRUE(control->compactButton()->isEnabled());

    // The Window kind with no window chosen: the hot key records nothing, opens the list of windows and
    // says why (this desktop has no window of another program).
    bar->sourceButton(CaptureSourceKind::window)->click();
    ASSERT_EQ(bar->sourcePickerKind(), CaptureSourceKind::window);
    bar->setSourcePickerKind(std::nullopt);
    EXPECT_FALSE(control->configuration().source.has_value()) << "the display chosen before is not what to record now";
    shell->toggleRecording();
    ASSERT_TRUE(waitFor([&] { return !control->shownReason().isEmpty(); }, 20s));
    EXPECT_EQ(control->shownReason(), QStringLiteral("There's no window to record. Open one, then choose it."));
    EXPECT_EQ(bar->sourcePickerKind(), CaptureSourceKind::window);
    EXPECT_TRUE(state().is<S::Idle>()) << state().description();
    EXPECT_TRUE(shell->mainWindow().isVisible());

    // From another screen the hot key brings the recorder forward, which starts with what it can record.
    bar->sourceButton(CaptureSourceKind::display)->click();
    services->appState.setScreen(ProjectsScreen{});
    ASSERT_FALSE(shell->mainWindow().showsRecorder());
    shell->toggleRecording();
    ASSERT_TRUE(waitFor([&] { return state().is<S::Countdown>(); }, 20s)) << state().description();
    EXPECT_TRUE(shell->mainWindow().showsRecorder());
    QCoro::waitFor(services->coordinator->discardRecording());
}

bool isManaged(const X11Connection& x, xcb_window_t window)
{
    const XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        x.get(), xcb_get_property(x.get(), 0, x.root(), x.atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 0, 4096), nullptr));
    if (!reply)
        return false;
    const auto* clients = static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / int(sizeof(xcb_window_t));
    return std::find(clients, clients + count, window) != clients + count;
}

// Another program's window: painted by the server, named and classed as applications name theirs,
// and taken in by the window manager.
xcb_window_t otherProgramsWindow(test::ServerWindows& windows, const PixelRect& rect, std::string_view title)
{
    const xcb_window_t window = windows.make(rect, 0x336699, test::WindowOptions::ownedBy(1));
    const X11Connection& x = windows.x();
    const char wmClass[] = "notes\0Notes";
    xcb_change_property(x.get(), XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof wmClass, wmClass);
    xcb_change_property(x.get(), XCB_PROP_MODE_REPLACE, window, x.atom("_NET_WM_NAME"), x.atom("UTF8_STRING"), 8,
                        std::uint32_t(title.size()), title.data());
    windows.sync();
    EXPECT_TRUE(waitFor([&] { return isManaged(x, window); }, 20s)) << "the window manager never took the window in";
    return window;
}

TEST_F(Desktop, AStartThatFailsOnAClosedWindowLeavesTheRecorderFreeToChooseAgain)
{
    test::ServerWindows windows;
    launch(); // the full recorder
    setCountdown(0);
    ASSERT_TRUE(waitFor([&] { return recorderReady(); }, 20s));
    FullRecorderLayout* full = recorder(*shell)->fullLayout();
    ASSERT_NE(full, nullptr);
    auto* picker = full->findChild<CaptureSourcePickerView*>();
    ASSERT_NE(picker, nullptr);
    CaptureSourceListModel& sources = shell->mainWindow().recorderModels()->sources;
    RecordControlView* control = recorder(*shell)->recordControl();

    // A window opened after the recorder listed the sources: choosing the Window kind lists it; with
    // no window chosen yet, the display chosen before is not recorded.
    const xcb_window_t notes = otherProgramsWindow(windows, {300, 200, 500, 400}, "Shopping list");
    const auto listed = [&] { return std::ranges::any_of(sources.windows(), [&](const WindowSource& w) { return w.id == notes; }); };
    ASSERT_FALSE(listed());
    picker->tile(CaptureSourceKind::window)->click();
    EXPECT_FALSE(control->configuration().source.has_value());
    EXPECT_FALSE(control->shutterButton()->isEnabled());
    ASSERT_TRUE(waitFor(listed, 20s)) << "choosing Window didn't list the windows again";

    // The window is chosen, then closed before the start.
    const auto row = std::ranges::find_if(sources.windows(), [&](const WindowSource& w) { return w.id == notes; });
    sources.setSelection(CaptureSource{*row});
    ASSERT_TRUE(control->configuration().source.has_value());
    windows.destroy(notes);
    control->shutterButton()->click();
    ASSERT_TRUE(waitFor([&] { return state().is<S::Failed>(); }, 20s)) << state().description();
    EXPECT_EQ(state().as<S::Failed>()->message, RecordingCoordinator::windowGoneMessage);
    EXPECT_EQ(control->statusLabel()->text().toStdString(), RecordingCoordinator::windowGoneMessage);

    // The closed window is gone from the list and the selection; nothing retries it; the panels are
    // there to choose again.
    ASSERT_TRUE(waitFor([&] { return !listed() && sources.loadState().kind == CaptureSourceLoadState::Kind::loaded; }, 20s));
    EXPECT_FALSE(control->configuration().source.has_value());
    EXPECT_FALSE(control->shutterButton()->isEnabled());
    EXPECT_TRUE(picker->isEnabled());
    EXPECT_TRUE(picker->tile(CaptureSourceKind::display)->isEnabled());

    picker->tile(CaptureSourceKind::display)->click();
    ASSERT_TRUE(waitFor([&] { return control->configuration().source.has_value(); }, 20s));
    control->shutterButton()->click();
    ASSERT_TRUE(waitFor([&] { return state().is<S::Recording>(); }, 20s)) << state().description();
    QCoro::waitFor(services->coordinator->discardRecording());
}

TEST_F(Desktop, TheMainWindowStaysOnTheWorkAreaWhenTheRecorderGrowsOrShrinks)
{
    test::ServerWindows windows;
    windows.addTopPanel(40);
    launch(&ShellServices::makeDefaultCoordinator, /*compact=*/true);
    RootView& window = shell->mainWindow();
    ASSERT_TRUE(waitFor([&] { return window.isVisible() && window.screen()->availableGeometry().top() == 40; }, 20s))
        << "the work area never left room for the panel";
    const QRect area = window.screen()->availableGeometry();
    const QSize bar(620, 78);

    // The bar dragged to the top, to the bottom right and left in the middle, then made the full
    // recorder and the bar again.
    const QPoint places[] = {area.topLeft(), area.bottomRight() - QPoint(bar.width() - 1, bar.height() - 1),
                             area.center() - QPoint(bar.width() / 2, bar.height() / 2)};
    for (const QPoint& place : places) {
        SCOPED_TRACE(place.x());
        SCOPED_TRACE(place.y());
        window.move(place);
        ASSERT_TRUE(waitFor([&] { return window.frameGeometry().topLeft() == place; }, 10s)) << "the window manager kept it";
        const QPoint barCentre = window.frameGeometry().center();

        RecorderView* view = recorder(*shell);
        ASSERT_NE(view->compactBar(), nullptr);
        static_cast<QAbstractButton*>(view->compactBar()->reviewButton())->click();
        ASSERT_TRUE(waitFor([&] { return window.size().width() > bar.width(); }, 10s));
        // Its middle where the bar's was, as far as the work area allows, once the window manager
        // has answered the move (a busy machine answers late).
        const bool centredFits = area.contains(QRect(barCentre - QPoint(window.width() / 2, window.height() / 2), window.size()));
        const auto fullPlaced = [&] {
            return area.contains(window.frameGeometry()) &&
                   (!centredFits || (window.frameGeometry().center() - barCentre).manhattanLength() <= 2);
        };
        waitFor(fullPlaced, 10s);
        EXPECT_TRUE(area.contains(window.frameGeometry())) << "full window at " << window.frameGeometry().y();
        if (centredFits) {
            EXPECT_LE((window.frameGeometry().center() - barCentre).manhattanLength(), 2);
        }
        const QPoint fullCentre = window.frameGeometry().center();

        view = recorder(*shell);
        ASSERT_NE(view->fullLayout(), nullptr);
        static_cast<QAbstractButton*>(view->fullLayout()->compactButton())->click();
        ASSERT_TRUE(waitFor([&] { return window.size() == bar; }, 10s));
        waitFor([&] {
            return area.contains(window.frameGeometry()) && (window.frameGeometry().center() - fullCentre).manhattanLength() <= 2;
        }, 10s);
        EXPECT_TRUE(area.contains(window.frameGeometry()));
        EXPECT_LE((window.frameGeometry().center() - fullCentre).manhattanLength(), 2) << "the bar keeps the full window's middle";
    }
}

} // namespace
} // namespace pal
