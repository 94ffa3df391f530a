// The editor screen walked with Tab, as a person who can't use a pointer does: the top bar, the
// inspector's tab strip and the shown inspector's controls, then the timeline, whichever inspector was
// made last; every stop shows the focus ring and every control of the shown inspector is reached.
#include "editor/screen/EditorScreenFixture.h"

#include "editor/context/EditorSelection.h"
#include "editor/screen/EditorPlugInRegistry.h"
#include "editor/screen/InspectorSwitcher.h"
#include "editor/model/EditorViewModel.h"
#include "editor/timeline/TimelineLanesView.h"
#include "editor/timeline/TimelinePanel.h"
#include "editor/screen/EveryRowEditor.h"
#include "project/Scheduler.h"
#include "support/EventLoopWait.h"
#include "support/KeyboardWalk.h"
#include "ui/controls/ButtonStyles.h"
#include "ui/tokens/DarkLook.h"

#include <QAbstractButton>
#include <QTest>

#include <gtest/gtest.h>

namespace pal {
namespace {

using namespace std::chrono_literals;
using testing::EditorScreenFixture;

// Where a stop lies on the screen, in the order Tab must take them.
enum class Region { topBar, inspectorTabs, inspector, timeline, elsewhere };

const char* regionName(Region region)
{
    switch (region) {
    case Region::topBar: return "top bar";
    case Region::inspectorTabs: return "inspector tabs";
    case Region::inspector: return "inspector";
    case Region::timeline: return "timeline";
    case Region::elsewhere: return "elsewhere";
    }
    return "";
}

Region regionOf(EditorView& view, QWidget* stop)
{
    const auto inside = [stop](const QWidget* part) { return part && (part == stop || part->isAncestorOf(stop)); };
    if (inside(view.findChild<QWidget*>(QStringLiteral("editorTopBar"))))
        return Region::topBar;
    InspectorPanel& panel = view.inspectorPanel();
    for (const InspectorTab tab : allInspectorTabs)
        if (static_cast<QWidget*>(panel.tabButton(tab)) == stop)
            return Region::inspectorTabs;
    if (inside(panel.inspector(panel.shownTab())))
        return Region::inspector;
    if (inside(view.timelinePanel()))
        return Region::timeline;
    return Region::elsewhere;
}

// The first pair of the shown inspector's stops, in the order Tab took them, that is not in the order
// they show on its page (on one line left to right, else top to bottom); empty when all are.
std::string stopOutOfPlace(EditorView& view, const std::vector<QWidget*>& stops)
{
    InspectorPanel& panel = view.inspectorPanel();
    QWidget* page = panel.inspector(panel.shownTab());
    QWidget* previous = nullptr;
    QRect previousPlace;
    for (QWidget* stop : stops) {
        if (regionOf(view, stop) != Region::inspector)
            continue;
        const QRect place(stop->mapTo(page, QPoint(0, 0)), stop->size());
        if (previous) {
            const bool oneLine = previousPlace.top() <= place.bottom() && place.top() <= previousPlace.bottom();
            if (oneLine ? previousPlace.left() >= place.left() : previousPlace.top() >= place.top())
                return (test::controlName(previous) + QStringLiteral(" then ") + test::controlName(stop)).toStdString();
        }
        previous = stop;
        previousPlace = place;
    }
    return {};
}

// The whole editor with every inspector, on 4 s of a recording with pointer and key events, shown in
// an active window with the recording loaded; null (with the failure reported) where it didn't come up.
std::unique_ptr<EditorView> shownEditor(EditorScreenFixture& fixture, const std::string& name)
{
    applyDarkLook(*qApp);
    const RecordingProject project = EditorScreenFixture::recordingProject(4);
    const auto package = fixture.package(name, project, 4);
    auto view = fixture.view(EditorScreenFixture::loaded(project, {true, true, false}), package, mainThreadScheduler(),
                             editorPlugIns());
    view->resize(1280, 820);
    view->show();
    view->activateWindow();
    const bool shown = QTest::qWaitForWindowActive(view.get())
                       && testing::waitFor([&] { return view->session().viewModel().duration() > 3.9; }, 60s);
    EXPECT_TRUE(shown) << "the editor came up with its recording";
    return shown ? std::move(view) : nullptr;
}

TEST(EditorKeyboard, TabGoesTopBarInspectorTabsInspectorThenTimelineInEveryInspectorWithTheRingAtEachStop)
{
    EditorScreenFixture fixture;
    const auto view = shownEditor(fixture, "Keys");
    ASSERT_NE(view, nullptr);

    // Canvas first, made with the screen; the others are made as they first show, after the timeline.
    const std::vector<InspectorTab> offered = view->inspectorPanel().offeredTabs();
    ASSERT_GE(offered.size(), 8u);
    for (const InspectorTab tab : offered) {
        SCOPED_TRACE(inspectorTabTitle(tab).toStdString());
        view->session().selection().setInspectorTab(tab);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        test::startWithoutFocus(*view);
        std::vector<Region> regions;
        QStringList path;
        QStringList withoutRing;
        const std::vector<QWidget*> stops =
            test::walkTabStops(*view, [&](QWidget* stop, const QImage& before, const QImage& after) {
                const Region region = regionOf(*view, stop);
                regions.push_back(region);
                path << QStringLiteral("%1 (%2)").arg(test::controlName(stop), QLatin1String(regionName(region)));
                if (test::newRingPixels(*view, stop, before, after) < test::minimumRingPixels)
                    withoutRing << test::controlName(stop);
            });
        // Tab goes round: read the round from the top bar's first stop.
        const auto first = std::ranges::find(regions, Region::topBar);
        ASSERT_NE(first, regions.end()) << path.join(", ").toStdString();
        std::ranges::rotate(regions, first);
        EXPECT_TRUE(std::ranges::is_sorted(regions)) << path.join(", ").toStdString();
        EXPECT_TRUE(std::ranges::find(regions, Region::elsewhere) == regions.end()) << path.join(", ").toStdString();
        EXPECT_TRUE(withoutRing.isEmpty()) << withoutRing.join(", ").toStdString();
        EXPECT_EQ(stopOutOfPlace(*view, stops), "") << path.join(", ").toStdString();

        // Every control of the shown inspector is one of the stops.
        QStringList unreached;
        for (QWidget* control : test::operableControls(*view))
            if (regionOf(*view, control) == Region::inspector && std::ranges::find(stops, control) == stops.end())
                unreached << test::controlName(control);
        EXPECT_TRUE(unreached.isEmpty()) << unreached.join(", ").toStdString();
    }
}

// An inspector makes parts of itself again as the project and the selection change (the Overlays
// page its layer list, and the selected overlay's sections); Tab still takes the shown inspector's
// controls in their order on screen, not in the order they were made.
TEST(EditorKeyboard, TabTakesTheInspectorsControlsInTheirOrderOnScreenThoughSomeWereMadeLater)
{
    applyDarkLook(*qApp);
    EditorScreenFixture fixture;
    const RecordingProject project = timeline::testing::everyRowProject();
    auto view = testing::openEveryRowEditor(fixture, project, "Order");
    EditorSelection& selection = view->session().selection();
    selection.setInspectorTab(InspectorTab::overlays);
    QCoreApplication::processEvents();
    // The text layer picked, then its words edited: the list is made again (its row shows the words)
    // after the layer's sections were made.
    const MediaOverlay& text = *std::next(project.mediaOverlays.begin());
    ASSERT_TRUE(text.effect && std::holds_alternative<OverlayEffect::Text>(text.effect->value));
    selection.setSelected(EditorSelection::Slot::overlay, text.id);
    QCoreApplication::processEvents();
    view->session().document().modify([&](RecordingProject& edited) {
        std::vector<MediaOverlay> overlays(edited.mediaOverlays.begin(), edited.mediaOverlays.end());
        for (MediaOverlay& overlay : overlays)
            if (overlay.id == text.id)
                std::get<OverlayEffect::Text>(overlay.effect->value).style.text = "Welcome back";
        edited.mediaOverlays = overlays;
    });
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    test::startWithoutFocus(*view);
    QStringList path;
    const std::vector<QWidget*> stops = test::walkTabStops(
        *view, [&](QWidget* stop, const QImage&, const QImage&) { path << test::controlName(stop); });
    EXPECT_GE(std::ranges::count_if(stops, [&](QWidget* stop) { return regionOf(*view, stop) == Region::inspector; }), 6);
    EXPECT_EQ(stopOutOfPlace(*view, stops), "") << path.join(", ").toStdString();
}

// The arrows walk the timeline's blocks on every row of a full editor, down to the last row and back
// up, selecting a block of each kind in turn: each selection rebuilds the inspector and rows, and the
// next arrow must act on the rows as they are now.
TEST(EditorKeyboard, TheArrowsWalkEveryRowOfTheTimelineDownAndBackUp)
{
    applyDarkLook(*qApp);
    EditorScreenFixture fixture;
    auto view = testing::openEveryRowEditor(fixture, timeline::testing::everyRowProject(), "Rows");
    ASSERT_GT(view->session().viewModel().duration(), 11);
    auto* panel = dynamic_cast<timeline::TimelinePanel*>(view->timelinePanel());
    ASSERT_NE(panel, nullptr);
    timeline::TimelineLanesView& lanes = panel->lanes();
    lanes.setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(lanes.hasFocus());

    std::vector<std::size_t> rows;
    const auto press = [&](Qt::Key key) {
        QTest::keyClick(&lanes, key);
        QCoreApplication::processEvents();
        if (const auto selected = lanes.keyboardSelection())
            rows.push_back(selected->row);
    };
    for (int i = 0; i < 12; ++i) {
        press(Qt::Key_Down);
        press(Qt::Key_Right);
        press(Qt::Key_Left);
    }
    ASSERT_FALSE(rows.empty());
    const std::size_t lowest = std::ranges::max(rows);
    EXPECT_GE(lowest, 5u) << "the walk reaches the lower rows";
    rows.clear();
    for (int i = 0; i < 12; ++i) {
        press(Qt::Key_Up);
        press(Qt::Key_Right);
    }
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(std::ranges::min(rows), 0u) << "and comes back to the top one";
}

// A click on a piece of the timeline turns the inspector to the piece's page. When a control of the
// page that goes had the keys (a button the pointer pressed last), they must not pass to the first
// control of the page that comes: that is the piece's Speed slider, which would take the playhead's
// Shift+Right and speed the piece up instead.
TEST(EditorKeyboard, AClickOnAPieceLeavesTheArrowsToThePlayheadWhicheverControlOfTheOldPageHadTheKeys)
{
    EditorScreenFixture fixture;
    const auto view = shownEditor(fixture, "Click");
    ASSERT_NE(view, nullptr);
    EditorViewModel& model = view->session().viewModel();

    InspectorPanel& panel = view->inspectorPanel();
    ASSERT_EQ(panel.shownTab(), InspectorTab::canvas);
    QAbstractButton* pressed = nullptr;
    for (auto* button : panel.inspector(InspectorTab::canvas)->findChildren<QAbstractButton*>())
        if (button->isVisible() && button->isEnabled() && button->focusPolicy() == Qt::StrongFocus) {
            pressed = button;
            break;
        }
    ASSERT_NE(pressed, nullptr);
    pressed->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(pressed->hasFocus());

    auto* timeline = dynamic_cast<timeline::TimelinePanel*>(view->timelinePanel());
    ASSERT_NE(timeline, nullptr);
    timeline::TimelineLanesView& lanes = timeline->lanes();
    std::optional<QPoint> piece;
    for (const timeline::LaneAccessibleItem& item : lanes.accessibleItems())
        if (item.name.startsWith(QStringLiteral("Clip piece")))
            piece = item.rect.center().toPoint();
    ASSERT_TRUE(piece.has_value());
    QTest::mouseClick(&lanes, Qt::LeftButton, {}, *piece);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    ASSERT_EQ(panel.shownTab(), InspectorTab::pieces);
    QWidget* holder = QApplication::focusWidget();
    EXPECT_EQ(holder, view->stage()) << (holder ? test::controlName(holder).toStdString() : "nobody");

    const double before = model.currentTime();
    QTest::keyClick(holder ? holder : view.get(), Qt::Key_Right, Qt::ShiftModifier);
    QCoreApplication::processEvents();
    EXPECT_TRUE(testing::waitFor([&] { return model.currentTime() > before + 0.5; }, 10s)) << model.currentTime();
    ASSERT_FALSE(view->session().document().project().clipSegments.empty());
    for (const ClipSegment& segment : view->session().document().project().clipSegments)
        EXPECT_EQ(segment.speed, 1.0);
}

} // namespace
} // namespace pal
