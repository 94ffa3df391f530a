#include "app/shell/DesktopRegistration.h"
#include "app/shell/ShellRules.h"
#include "appstate/RecentProjectsModel.h"
#include "platform/system/NotificationCenter.h"
#include "platform/system/SettingsStore.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

namespace pal {
namespace {

using S = RecordingLifecycleState;

const std::vector<std::pair<const char*, S>> everyState{
    {"idle", {S::Idle{}}},           {"preparing", {S::Preparing{}}}, {"countdown", {S::Countdown{2}}},
    {"recording", {S::Recording{1}}}, {"paused", {S::Paused{1}}},       {"stopping", {S::Stopping{}}},
    {"finalizing", {S::Finalizing{}}}, {"finished", {S::Finished{"/p", std::nullopt}}}, {"failed", {S::Failed{"x"}}},
};

TEST(ShellRules, EachRecordingStateDecidesTheMenuTitleTheHotKeysAndTheWindows)
{
    const KeyboardShortcutBinding binding("r", ShortcutModifiers{ShortcutModifiers::control | ShortcutModifiers::shift});
    struct Expected {
        const char* title;
        ToggleRecordingAction onRecorder, elsewhere;
        PauseResumeAction pauseResume;
        bool indicator;
    };
    using T = ToggleRecordingAction;
    using P = PauseResumeAction;
    const std::map<std::string, Expected> expected{
        {"idle", {"New Recording  (Super+Shift+R)", T::requestStart, T::showRecorderAndRequestStart, P::resume, false}},
        {"preparing", {"New Recording  (Super+Shift+R)", T::discard, T::discard, P::resume, true}},
        {"countdown", {"New Recording  (Super+Shift+R)", T::discard, T::discard, P::resume, true}},
        {"recording", {"Stop Recording  (Super+Shift+R)", T::stop, T::stop, P::pause, true}},
        {"paused", {"Stop Recording  (Super+Shift+R)", T::stop, T::stop, P::resume, true}},
        {"stopping", {"New Recording  (Super+Shift+R)", T::nothing, T::nothing, P::resume, true}},
        {"finalizing", {"New Recording  (Super+Shift+R)", T::nothing, T::nothing, P::resume, true}},
        {"finished", {"New Recording  (Super+Shift+R)", T::nothing, T::nothing, P::resume, false}},
        {"failed", {"New Recording  (Super+Shift+R)", T::requestStart, T::showRecorderAndRequestStart, P::resume, false}},
    };
    for (const auto& [name, state] : everyState) {
        SCOPED_TRACE(name);
        const Expected& e = expected.at(name);
        EXPECT_EQ(recordingMenuTitle(state, binding), QString::fromUtf8(e.title));
        EXPECT_EQ(toggleRecordingAction(state, true), e.onRecorder);
        EXPECT_EQ(toggleRecordingAction(state, false), e.elsewhere);
        EXPECT_EQ(pauseResumeAction(state), e.pauseResume);
        EXPECT_EQ(recordingWindowsShowIndicator(state), e.indicator);
    }
}

TEST(ShellRules, TheCompactBarIsExactlyItsSizeAndEverythingElseHasAFloorOnly)
{
    const QSize unbounded(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const QSize large(1920, 1050);
    EXPECT_EQ(mainWindowSizeLimits(RecorderPresentation::compact, true, large), (WindowSizeLimits{{620, 78}, {620, 78}}));
    EXPECT_EQ(mainWindowSizeLimits(RecorderPresentation::full, true, large), (WindowSizeLimits{{1080, 720}, unbounded}));
    // The presentation stays compact while another screen shows; that screen still gets the full window.
    EXPECT_EQ(mainWindowSizeLimits(RecorderPresentation::compact, false, large), (WindowSizeLimits{{1080, 720}, unbounded}));
    EXPECT_EQ(mainWindowSizeLimits(RecorderPresentation::full, true, QSize()), (WindowSizeLimits{{1080, 720}, unbounded}));
}

TEST(ShellRules, TheWindowNeverAsksForMoreThanTheWorkArea)
{
    struct Case {
        const char* name;
        RecorderPresentation presentation;
        QSize workArea;
        QSize wanted;
        QSize minimum;
        QSize fitted;
    };
    const Case cases[] = {
        {"a large screen keeps the wanted size", RecorderPresentation::full, {1920, 1050}, {1280, 800}, {1080, 720}, {1280, 800}},
        {"a size below the floor grows to it", RecorderPresentation::full, {1920, 1050}, {900, 500}, {1080, 720}, {1080, 720}},
        {"1280 x 720 under a panel", RecorderPresentation::full, {1280, 688}, {1280, 800}, {1080, 688}, {1280, 688}},
        {"1366 x 768 under a panel", RecorderPresentation::full, {1366, 736}, {1280, 800}, {1080, 720}, {1280, 736}},
        {"a screen narrower than the floor", RecorderPresentation::full, {1024, 568}, {1280, 800}, {1024, 568}, {1024, 568}},
        {"the compact bar on a small screen", RecorderPresentation::compact, {1024, 568}, {1280, 800}, {620, 78}, {620, 78}},
        {"no known work area", RecorderPresentation::full, {}, {1280, 800}, {1080, 720}, {1280, 800}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WindowSizeLimits limits = mainWindowSizeLimits(c.presentation, true, c.workArea);
        EXPECT_EQ(limits.minimum, c.minimum);
        EXPECT_EQ(fittedWindowSize(c.wanted, limits, c.workArea), c.fitted);
    }
}

TEST(ShellRules, AWindowThatSwapsBetweenTwoSizesKeepsItsMiddleAndComesBackWhereItWas)
{
    // Every recording swaps the main window between the bar and the full window; a half pixel lost
    // each way made it creep towards the screen's top-left corner.
    struct Case {
        const char* name;
        QRect start;
        QSize other;
        QRect workArea;
    };
    const QRect screen(0, 0, 1920, 1080);
    const Case cases[] = {
        {"the full window and the bar, centred", {320, 140, 1280, 800}, {620, 78}, screen},
        {"odd sizes", {301, 117, 1081, 721}, {620, 78}, screen},
        {"the bar growing to the full window", {650, 501, 620, 78}, {1280, 800}, screen},
        {"off the middle under a panel", {40, 90, 1280, 800}, {620, 78}, QRect(0, 40, 1920, 1040)},
    };
    const auto doubledMiddle = [](const QRect& r) { return QPoint(2 * r.x() + r.width(), 2 * r.y() + r.height()); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QRect at = c.start;
        for (int swap = 0; swap < 10; ++swap) {
            const QRect next = placedWithinWorkArea(at, swap % 2 == 0 ? c.other : c.start.size(), c.workArea);
            EXPECT_TRUE(c.workArea.contains(next));
            const QPoint moved = doubledMiddle(next) - doubledMiddle(at);
            EXPECT_LE(std::abs(moved.x()), 1) << "swap " << swap;
            EXPECT_LE(std::abs(moved.y()), 1) << "swap " << swap;
            at = next;
        }
        EXPECT_EQ(at, c.start);
    }
    // A window that can't keep its middle stays on the work area, its top-left first when too large.
    EXPECT_EQ(placedWithinWorkArea({0, 0, 620, 78}, {1280, 800}, screen), QRect(0, 0, 1280, 800));
    EXPECT_EQ(placedWithinWorkArea({1300, 1000, 620, 78}, {1280, 800}, screen), QRect(640, 280, 1280, 800));
    EXPECT_EQ(placedWithinWorkArea({100, 100, 620, 78}, {2000, 1200}, screen), QRect(0, 0, 2000, 1200));
}

TEST(ShellRules, TheTaskbarConditionsCountOnlyRecordingsInFlight)
{
    QTemporaryDir dir;
    SettingsStore defaults(std::filesystem::path(dir.path().toStdString()) / "settings.json");
    NotificationCenter center;
    RecentProjectsModel recent{RecentProjectStore(defaults, center)};
    AppState appState(recent, false);
    for (const auto& [name, state] : everyState) {
        const bool inFlight = name == std::string("preparing") || name == std::string("countdown")
            || name == std::string("recording") || name == std::string("paused");
        EXPECT_EQ(dockIconConditions(true, state, appState), (DockIconConditions{true, inFlight, false, false})) << name;
    }
    appState.showQuickExport("/r/A.pallastrome", std::nullopt);
    appState.setOpenEditorPackageURL(std::filesystem::path("/r/B.pallastrome"));
    EXPECT_EQ(dockIconConditions(false, {S::Idle{}}, appState), (DockIconConditions{false, false, true, true}));
}

TEST(ShellRules, TheLaunchScanCoversTheChosenFolderAndTheDefaultOneOnce)
{
    QTemporaryDir dir;
    const std::filesystem::path root = dir.path().toStdString();
    std::filesystem::create_directories(root / "Videos" / "Pallastrome");
    std::filesystem::create_directory_symlink(root / "Videos", root / "link");
    const auto defaultFolder = root / "Videos" / "Pallastrome";
    EXPECT_EQ(recoveryScanFolders(root / "Elsewhere", defaultFolder), (std::vector{root / "Elsewhere", defaultFolder}));
    EXPECT_EQ(recoveryScanFolders(defaultFolder, defaultFolder), (std::vector{defaultFolder}));
    // The same folder spelled through a link or with a trailing separator counts once.
    EXPECT_EQ(recoveryScanFolders(root / "link" / "Pallastrome" / "", defaultFolder).size(), 1u);
    EXPECT_EQ(recoveryScanFolders({}, defaultFolder), (std::vector{defaultFolder}));
}

TEST(DesktopRegistration, TheExecLineQuotesAndEscapesWhatTheDesktopWouldReadOtherwise)
{
    const std::vector<std::pair<std::string, std::string>> cases{
        {"/usr/bin/pallastrome", "/usr/bin/pallastrome %F"},
        {"/home/a b/pallastrome", "\"/home/a b/pallastrome\" %F"},
        // Inside quotes ", `, $ and \ take a backslash, which the entry's own escaping doubles.
        {"/opt/$HOME/p", "\"/opt/\\\\$HOME/p\" %F"},
        {"/opt/a\"b`c/p", "\"/opt/a\\\\\"b\\\\`c/p\" %F"},
        {"/opt/back\\slash/p", "\"/opt/back\\\\\\\\slash/p\" %F"},
        // A field code in the path would be expanded: % is doubled.
        {"/opt/100%f/p", "/opt/100%%f/p %F"},
        {"/opt/x;rm -rf ~/p", "\"/opt/x;rm -rf ~/p\" %F"},
    };
    for (const auto& [path, line] : cases)
        EXPECT_EQ(desktopExecLine(path), QString::fromStdString(line)) << path;
    EXPECT_FALSE(desktopExecLine("/opt/line\nbreak/p").has_value());
    EXPECT_FALSE(desktopExecLine(std::string("/opt/\xff/p")).has_value());
}

TEST(DesktopRegistration, TheUserEntryRunsThisExecutableAndRegistersOnlyWhenNothingServesAlready)
{
    QTemporaryDir dir;
    const std::filesystem::path root = dir.path().toStdString();
    const auto entry = userDesktopEntry(QStringLiteral("[Desktop Entry]\nName=P\nExec=pallastrome %F\nTryExec=pallastrome\n"),
                                        "/build dir/pallastrome");
    ASSERT_TRUE(entry.has_value());
    EXPECT_TRUE(entry->contains(QStringLiteral("\nExec=\"/build dir/pallastrome\" %F\n")));
    EXPECT_FALSE(entry->contains(QStringLiteral("TryExec")));
    EXPECT_FALSE(userDesktopEntry(QStringLiteral("[Desktop Entry]\nName=P\n"), "/p").has_value());

    DesktopRegistrationPlaces places{root / "user", {root / "system"}, "/build dir/pallastrome"};
    EXPECT_EQ(registerDesktopIntegration(places), DesktopRegistrationResult::registered);
    EXPECT_TRUE(std::filesystem::is_regular_file(root / "user/applications/app.pallastrome.desktop"));
    EXPECT_TRUE(std::filesystem::is_regular_file(root / "user/mime/packages/app.pallastrome.xml"));
    EXPECT_TRUE(std::filesystem::is_regular_file(root / "user/icons/hicolor/scalable/apps/app.pallastrome.svg"));
    // The desktop's file-type database now knows a package by its name.
    std::ifstream globs(root / "user/mime/globs2");
    const std::string text((std::istreambuf_iterator<char>(globs)), {});
    EXPECT_NE(text.find("application/x-pallastrome-project:*.pallastrome"), std::string::npos) << text;
    EXPECT_EQ(registerDesktopIntegration(places), DesktopRegistrationResult::unchanged);
    // The desktop's own checker accepts the entry with its quoted program path.
    QProcess validate;
    validate.setProcessChannelMode(QProcess::MergedChannels);
    validate.start(QStringLiteral("desktop-file-validate"),
                   {QString::fromStdString((root / "user/applications/app.pallastrome.desktop").string())});
    ASSERT_TRUE(validate.waitForFinished(10000));
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAll().toStdString();

    // A moved build rewrites the entry; an installed entry leaves the user's folder alone.
    places.executable = "/elsewhere/pallastrome";
    EXPECT_EQ(registerDesktopIntegration(places), DesktopRegistrationResult::registered);
    std::filesystem::create_directories(root / "system/applications");
    std::ofstream(root / "system/applications/app.pallastrome.desktop") << "[Desktop Entry]\n";
    places.executable = "/third/pallastrome";
    EXPECT_EQ(registerDesktopIntegration(places), DesktopRegistrationResult::installedSystemWide);
    std::ifstream kept(root / "user/applications/app.pallastrome.desktop");
    const std::string keptText((std::istreambuf_iterator<char>(kept)), {});
    EXPECT_NE(keptText.find("Exec=/elsewhere/pallastrome %F"), std::string::npos);

    // A data folder that can't take the files says so.
    std::filesystem::create_directories(root / "blocked");
    std::ofstream(root / "blocked/applications") << "a file where the folder belongs";
    const auto blocked = registerDesktopIntegration({root / "blocked", {}, "/p"});
    ASSERT_FALSE(blocked.has_value());
    EXPECT_TRUE(blocked.error().startsWith(QStringLiteral("Couldn't write"))) << blocked.error().toStdString();
}

} // namespace
} // namespace pal
