#pragma once
// The whole editor, shown and loaded, over a project with a block of every kind on the timeline
// (camera, keys and device recording included): for the tests that walk all of its parts.

#include "editor/screen/EditorPlugInRegistry.h"
#include "editor/screen/EditorScreenFixture.h"
#include "editor/timeline/view/TimelineViewFixtures.h"
#include "project/Scheduler.h"
#include "support/EventLoopWait.h"

#include <QTest>

#include <memory>

namespace pal::testing {

inline std::unique_ptr<EditorView> openEveryRowEditor(EditorScreenFixture& fixture, const RecordingProject& project,
                                                      const std::string& name)
{
    using namespace std::chrono_literals;
    const auto package = fixture.package(name, project, 12);
    auto loaded = timeline::testing::withKeys(EditorScreenFixture::loaded(project, {true, false, true}), {1, 2.5, 7, 10});
    auto view = fixture.view(std::move(loaded), package, mainThreadScheduler(), editorPlugIns());
    view->resize(1600, 1000);
    view->show();
    view->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
    EXPECT_TRUE(waitFor([&] { return view->session().viewModel().duration() > 11; }, 60s));
    return view;
}

} // namespace pal::testing
