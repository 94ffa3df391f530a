// The inspector column: the tabs a recording offers, each inspector made the first time its tab
// shows and kept, placeholders for tabs whose inspector isn't registered, and the fall back to
// Canvas.
#include "editor/inspectors/support/InspectorChrome.h"
#include "editor/screen/InspectorSwitcher.h"
#include "editor/screen/EditorScreenFixture.h"
#include "support/ManualScheduler.h"
#include "ui/controls/ButtonStyles.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace pal {
namespace {

using T = InspectorTab;

class InspectorSwitcherTest : public ::testing::Test {
protected:
    std::unique_ptr<InspectorPanel> panel(testing::RecordingExtras extras, const EditorPlugIns& plugIns = {})
    {
        auto project = testing::EditorScreenFixture::recordingProject(3);
        session = fixture.session(testing::EditorScreenFixture::loaded(project, extras),
                                  fixture.package("Panel", project, 0), clock);
        return std::make_unique<InspectorPanel>(session->context(), plugIns);
    }

    static std::vector<T> visibleTabs(const InspectorPanel& panel)
    {
        std::vector<T> tabs;
        for (const T tab : allInspectorTabs)
            if (panel.tabButton(tab))
                tabs.push_back(tab);
        return tabs;
    }

    testing::EditorScreenFixture fixture;
    testing::ManualScheduler clock;
    std::unique_ptr<EditorSession> session;
};

TEST_F(InspectorSwitcherTest, TheStripOffersTheTabsTheRecordingAllows)
{
    auto plain = panel({});
    EXPECT_EQ(visibleTabs(*plain),
              (std::vector{T::canvas, T::zoom, T::motion3D, T::camera, T::overlays, T::audio, T::pieces}));
    EXPECT_EQ(plain->offeredTabs(), visibleTabs(*plain));
    plain.reset();

    auto full = panel({.pointerMovement = true, .keyEvents = true, .device = true});
    EXPECT_EQ(visibleTabs(*full), std::vector<T>(allInspectorTabs.begin(), allInspectorTabs.end()));
    EXPECT_EQ(full->tabButton(T::motion3D)->accessibleName(), QStringLiteral("3D Motion"));
}

TEST_F(InspectorSwitcherTest, EachInspectorIsMadeTheFirstTimeItsTabShowsAndKept)
{
    std::map<T, int> made;
    EditorPlugIns plugIns;
    EditorContext* given = nullptr;
    for (const T tab : {T::canvas, T::zoom})
        plugIns.inspector(tab) = [&, tab](EditorContext& context) -> QWidget* {
            ++made[tab];
            given = &context;
            return new QLabel(inspectorTabTitle(tab) + QStringLiteral(" inspector"));
        };
    auto shown = panel({}, plugIns);
    EXPECT_EQ(made, (std::map<T, int>{{T::canvas, 1}}));
    EXPECT_EQ(given, &session->context());
    QWidget* canvas = shown->inspector(T::canvas);
    EXPECT_EQ(shown->inspector(T::zoom), nullptr);

    // A click on a tab shows it through the shared selection.
    shown->tabButton(T::zoom)->click();
    EXPECT_EQ(session->selection().inspectorTab(), T::zoom);
    EXPECT_EQ(shown->shownTab(), T::zoom);
    EXPECT_TRUE(shown->tabButton(T::zoom)->isActive());
    EXPECT_FALSE(shown->tabButton(T::canvas)->isActive());

    session->selection().setInspectorTab(T::canvas);
    session->selection().setInspectorTab(T::zoom);
    session->selection().setInspectorTab(T::canvas);
    EXPECT_EQ(made, (std::map<T, int>{{T::canvas, 1}, {T::zoom, 1}}));
    EXPECT_EQ(shown->inspector(T::canvas), canvas);
    // Edits of the project leave the inspectors as they are.
    session->document().modify([](RecordingProject& p) { p.canvas.padding = 12; });
    EXPECT_EQ(shown->inspector(T::canvas), canvas);
    EXPECT_EQ(made[T::canvas], 1);
}

TEST_F(InspectorSwitcherTest, ATabWithoutItsInspectorSaysWhatWillBeThere)
{
    auto shown = panel({});
    session->selection().setInspectorTab(T::audio);
    auto* placeholder = qobject_cast<InspectorEmptyState*>(shown->inspector(T::audio));
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->message(), inspectorPlaceholderText(T::audio));
    EXPECT_EQ(placeholder->icon(), inspectorTabSymbol(T::audio));
}

TEST_F(InspectorSwitcherTest, ATabTheRecordingDoesNotOfferFallsBackToCanvas)
{
    auto shown = panel({.pointerMovement = true});
    session->selection().setInspectorTab(T::cursor);
    EXPECT_EQ(shown->shownTab(), T::cursor);
    for (const T missing : {T::keyboard, T::device}) {
        session->selection().setInspectorTab(missing);
        EXPECT_EQ(shown->shownTab(), T::canvas);
        EXPECT_EQ(session->selection().inspectorTab(), T::canvas) << "everyone sharing the tab sees the fallback";
    }
}

} // namespace
} // namespace pal
