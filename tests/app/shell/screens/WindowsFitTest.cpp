// Every window of the program on a small screen (the sizes CMakeLists.txt gives, with and without a
// window manager, under a desktop panel along the top): each lies within the work area, asks for no
// more than it as its smallest size, and every control in it can be reached, either in sight or in a
// panel that scrolls to it.
#include "app/shell/ShellFixture.h"
#include "capture/screen/ScreenTestSupport.h"
#include "editor/screen/EditorView.h"
#include "export/ui/ExportButtonView.h"
#include "platform/media/MediaFixtures.h"
#include "recorder/RecordingIndicatorView.h"
#include "recorder/layout/CompactRecorderBar.h"
#include "recorder/layout/FullRecorderLayout.h"
#include "recorder/layout/RecorderView.h"
#include "recording/RecordingCoordinator.h"
#include "settings/SettingsView.h"
#include "support/EventLoopWait.h"
#include "support/KeyboardWalk.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include <functional>

namespace pal {
namespace {

using namespace std::chrono_literals;
using testing::waitFor;
using S = RecordingLifecycleState;

constexpr int panelHeight = 32;

bool hasWindowManager() { return qgetenv("PAL_WM") != "none"; }

QString describe(const QRect& r) { return QStringLiteral("%1x%2 at %3,%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y()); }

// Where a control can't be reached, or empty: cut off by a part around it that doesn't scroll, or
// off the work area. A part that scrolls reaches whatever lies in its content.
QString outOfReach(QWidget* control, const QRect& area)
{
    QRect rect = control->rect();
    QWidget* at = control;
    while (!at->isWindow()) {
        QWidget* parent = at->parentWidget();
        rect.translate(at->pos());
        auto* scrolling = qobject_cast<QAbstractScrollArea*>(parent->parentWidget());
        if (scrolling && parent == scrolling->viewport()) {
            rect = parent->rect();
        } else if (!parent->rect().contains(rect)) {
            return QStringLiteral("cut off by %1 (%2 of %3)")
                .arg(QString::fromLatin1(parent->metaObject()->className()), describe(rect), describe(parent->rect()));
        }
        at = parent;
    }
    const QRect onScreen(at->mapToGlobal(rect.topLeft()), rect.size());
    if (!area.contains(onScreen))
        return QStringLiteral("off the work area (%1)").arg(describe(onScreen));
    return {};
}

// What doesn't fit of a window, each as one line; empty when it all fits.
QStringList misfits(QWidget& window)
{
    const QRect area = window.screen()->availableGeometry();
    QStringList found;
    if (!window.isVisible())
        return {QStringLiteral("not shown")};
    if (!area.contains(window.frameGeometry()))
        found << QStringLiteral("frame %1 outside the work area %2").arg(describe(window.frameGeometry()), describe(area));
    const QSize smallest = window.minimumSize().expandedTo(window.minimumSizeHint());
    if (smallest.width() > area.width() || smallest.height() > area.height())
        found << QStringLiteral("smallest size %1x%2 larger than the work area %3")
                     .arg(smallest.width()).arg(smallest.height()).arg(describe(area));
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (!widget->isVisible() || !test::isOperableControl(widget))
            continue;
        if (const QString where = outOfReach(widget, area); !where.isEmpty())
            found << test::controlName(widget) + QStringLiteral(": ") + where;
    }
    return found;
}

class SmallScreen : public test::Shell {
protected:
    void SetUp() override
    {
        test::Shell::SetUp();
        m_panel.addTopPanel(panelHeight);
        if (hasWindowManager())
            ASSERT_TRUE(waitFor([] { return QGuiApplication::primaryScreen()->availableGeometry().top() == panelHeight; }, 20s))
                << "the work area never left room for the panel";
    }

    // Waits for the window manager to have placed the window, then reports what doesn't fit.
    void expectFits(QWidget* shown, const QString& name)
    {
        SCOPED_TRACE(name.toStdString());
        const QPointer<QWidget> window(shown);
        ASSERT_NE(window, nullptr);
        waitFor([&] { return !window || (window->isVisible() && window->windowHandle() && window->windowHandle()->isExposed()); }, 20s);
        waitFor([&] { return !window || misfits(*window).isEmpty(); }, 20s);
        ASSERT_TRUE(window) << "the window closed while it was looked at";
        EXPECT_EQ(misfits(*window).join(QLatin1Char('\n')).toStdString(), "");
    }

private:
    test::ServerWindows m_panel;
};

TEST_F(SmallScreen, EveryWindowFitsTheWorkAreaWithEveryControlWithinReach)
{
    launch();
    RootView& main = shell->mainWindow();
    ASSERT_TRUE(waitFor([&] { return recorderReady(); }, 20s));
    expectFits(&main, QStringLiteral("the full recorder"));

    services->appState.setRecorderPresentation(RecorderPresentation::compact);
    expectFits(&main, QStringLiteral("the compact bar"));

    // A countdown puts the recording indicator in the main window's place. It outlasts every wait
    // below however slow the machine, so the indicator stays while it is looked at.
    const int countdown = 600;
    setCountdown(countdown);
    services->session->startRecording(RecordingStartRequest{*main.recorderModels()->sources.selection(), 30, {},
                                                             services->appSettings.recordingDirectory(), countdown, false});
    ASSERT_TRUE(waitFor([&] { return shell->indicatorWindow() && shell->indicatorWindow()->isVisible(); }, 20s));
    expectFits(shell->indicatorWindow(), QStringLiteral("the recording indicator"));
    services->session->discardRecording();
    ASSERT_TRUE(waitFor([&] { return state().is<S::Idle>() && main.isVisible(); }, 20s)) << state().description();

    services->appState.setScreen(ProjectsScreen{});
    expectFits(&main, QStringLiteral("the projects"));

    services->appState.setScreen(SettingsScreen{});
    auto* settings = main.content()->findChild<SettingsView*>();
    ASSERT_NE(settings, nullptr);
    for (const SettingsCategory category : {SettingsCategory::general, SettingsCategory::recording, SettingsCategory::editor,
                                            SettingsCategory::exportSettings, SettingsCategory::shortcuts}) {
        if (!settings->offers(category))
            continue;
        settings->showCategory(category);
        expectFits(&main, QStringLiteral("the settings, page %1").arg(int(category)));
    }

    // An open project: the editor, its crop window, its export options and its full-screen preview.
    test::MediaFixtures fixtures;
    QCoro::waitFor(shell->importVideo(fixtures.patternVideo("Demo.mp4", 30, 2.0)));
    ASSERT_TRUE(waitFor([&] { return main.editor() && main.editor()->isVisible() && !main.isLoadingProject(); }, 60s));
    EditorView& editor = *main.editor();
    expectFits(&main, QStringLiteral("the editor"));

    editor.showCropWindow();
    ASSERT_TRUE(waitFor([&] { return editor.cropWindow() && editor.cropWindow()->isVisible(); }, 20s));
    expectFits(editor.cropWindow(), QStringLiteral("the crop window"));
    editor.cropWindow()->close();
    ASSERT_TRUE(waitFor([&] { return !editor.cropWindow(); }, 20s));

    main.activateWindow();
    editor.exportButton()->showOptions();
    ASSERT_TRUE(waitFor([&] { return editor.exportButton()->optionsPopover() && editor.exportButton()->optionsPopover()->isVisible(); }, 20s));
    expectFits(editor.exportButton()->optionsPopover(), QStringLiteral("the export options"));
    editor.exportButton()->hideOptions();

    editor.enterPreviewMode();
    ASSERT_TRUE(waitFor([&] { return editor.isPreviewFullScreen() && editor.previewModeView(); }, 20s));
    expectFits(&main, QStringLiteral("the full-screen preview"));
    editor.exitPreviewMode();
    ASSERT_TRUE(waitFor([&] { return !editor.isPreviewFullScreen(); }, 20s));
    expectFits(&main, QStringLiteral("the editor after the full-screen preview"));

    // The panel that opens once a recording has been made.
    const auto* opened = std::get_if<EditorScreen>(&services->appState.screen());
    ASSERT_NE(opened, nullptr);
    services->appState.showQuickExport(opened->packageURL, std::nullopt);
    ASSERT_TRUE(waitFor([&] { return shell->quickExportWindow() && shell->quickExportWindow()->isVisible(); }, 20s));
    expectFits(shell->quickExportWindow(), QStringLiteral("the quick-export window"));
}

} // namespace
} // namespace pal
