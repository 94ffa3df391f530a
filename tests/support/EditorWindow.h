#pragma once
// What the editor's end-to-end tests share: the editor window opened on a package with a real
// recording, shown with all its panels and loaded, and the export of a saved project to a movie.

#include "editor/model/EditorViewModel.h"
#include "editor/screen/EditorPlugInRegistry.h"
#include "editor/screen/EditorScreenFixture.h"
#include "export/ExportCoordinator.h"
#include "export/ExportFrameRenderers.h"
#include "export/ExportPipelines.h"
#include "project/Scheduler.h"
#include "support/EventLoopWait.h"

#include <QDeadlineTimer>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

namespace pal::testing {

// The editor window on `project`, saved with a `seconds` long recording as the package `name`,
// 1280 x 820 and shown, once the recording is loaded, with the playhead at `playhead`.
struct OpenEditorWindow {
    OpenEditorWindow(EditorScreenFixture& fixture, const std::string& name, const RecordingProject& project,
                     double seconds, double playhead = 0)
        : package(fixture.package(name, project, seconds))
        , view(fixture.view(EditorScreenFixture::loaded(project), package, mainThreadScheduler(), editorPlugIns()))
    {
        using namespace std::chrono_literals;
        view->resize(1280, 820);
        view->show();
        EditorViewModel& model = session().viewModel();
        EXPECT_TRUE(waitFor([&] { return model.duration() > seconds - 0.1; }, 60s)) << "the recording was not loaded";
        model.seek(playhead);
        EXPECT_TRUE(waitFor([&] { return model.currentTime() == playhead; }, 60s));
    }

    EditorSession& session() const { return view->session(); }

    std::filesystem::path package;
    std::unique_ptr<EditorView> view;
};

// Exports the project as it is saved in `package` to an MP4 at `output` with the program's own
// pipeline; says whether the export finished.
inline bool exportSavedProject(const std::filesystem::path& package, const std::filesystem::path& output)
{
    const auto saved = ProjectStore::load(package);
    EXPECT_TRUE(saved.has_value());
    if (!saved)
        return false;
    ExportCoordinator coordinator([](const RecordingProject& p, const std::filesystem::path& pkg,
                                     const ExportConfiguration& c, const ExportProgressCallback& progress,
                                     std::stop_token stop) {
        return runExportPipeline(p, pkg, c, progress, stop, standardExportServices(frameRendererFactory()));
    });
    coordinator.start(*saved, package,
                      ExportConfiguration{ExportFormat::mp4, ExportResolutionPreset::native, 30, ExportQuality::balanced,
                                          output});
    const QDeadlineTimer deadline(300'000);
    while (coordinator.state().is<ExportState::Exporting>() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    coordinator.waitForWorker();
    QCoreApplication::processEvents();
    return bool(coordinator.state().as<ExportState::Finished>());
}

} // namespace pal::testing
