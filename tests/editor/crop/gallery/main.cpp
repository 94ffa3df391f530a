// Writes pictures of the crop window in its states into the folder given on the command line: the
// recording's crop as it opens, a dragged crop under a 1:1 lock, a piece following the recording's
// crop, and the preview zoomed in. The picture is a real recording played by the editor's player.
// "--scale 2" draws them at twice the pixel density. Exits non-zero when a picture is missing.

#include "editor/crop/CropEditorView.h"
#include "editor/crop/CropRegionOverlay.h"
#include "editor/crop/CropWindowController.h"
#include "editor/screen/EditorScreenFixture.h"
#include "support/GalleryArguments.h"
#include "support/ManualScheduler.h"
#include "ui/tokens/DarkLook.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QWheelEvent>

namespace {

using namespace pal;
using pal::testing::EditorScreenFixture;

bool waitUntil(const std::function<bool()>& condition)
{
    for (int i = 0; i < 300 && !condition(); ++i)
        QTest::qWait(50);
    return condition();
}

} // namespace

int main(int argc, char** argv)
{
    const auto arguments = test::readGalleryArguments(argc, argv);
    if (!arguments)
        return 2;
    QApplication app(argc, argv);
    applyDarkLook(app);
    QDir().mkpath(arguments->folder);

    EditorScreenFixture fixture;
    RecordingProject project = EditorScreenFixture::recordingProject(2);
    project.source = {1280, 720, 30};
    const auto package = fixture.folder() / "Gallery.pallastrome";
    std::filesystem::create_directories(package);
    std::filesystem::copy_file(fixture.media.patternVideo("pattern.mp4", 30, 2.0, {1280, 720}),
                               package / *project.media.screen);
    pal::testing::ManualScheduler clock;
    auto session = fixture.session(EditorScreenFixture::loaded(project), package, clock);
    EditorViewModel& model = session->viewModel();
    waitUntil([&] { return model.duration() > 1.9; });
    model.seek(1.0);

    int missing = 0;
    const auto shoot = [&](const QString& name, const Uuid* piece, CropRegion recordingCrop,
                           const std::function<void(CropDraftSession&, CropEditorView&)>& arrange) {
        CropDraftSession draft(QSizeF(1280, 720), 16.0 / 9.0, recordingCrop,
                               piece ? std::optional<Uuid>(*piece) : std::nullopt, std::nullopt,
                               piece ? CropTarget::selectedPiece : CropTarget::recording);
        CropWindowController controller;
        CropWindow* window = controller.prepare(model.sharedPlayer(), draft, &fixture.shortcuts, {}, {});
        window->resize(1100, 717);
        window->show();
        waitUntil([&] { return !model.player().currentFrame().image.isNull(); });
        QTest::qWait(300);
        arrange(draft, window->editor());
        QTest::qWait(200);
        const QString path = QDir(arguments->folder).filePath(name + arguments->suffix + ".png");
        if (!window->grab().toImage().save(path)) {
            std::fprintf(stderr, "couldn't write %s\n", qPrintable(path));
            ++missing;
        }
        controller.finish(std::nullopt);
        QTest::qWait(50);
    };

    shoot("crop-recording-opened", nullptr, CropRegion::fullFrame(), [](auto&, auto&) {});
    shoot("crop-square-lock-after-drag", nullptr, {0.1, 0.1, 0.6, 0.6}, [](CropDraftSession& draft, auto&) {
        draft.move(0.1, 0.05, draft.cropRegion());
        draft.setAspectConstraint(CropAspectConstraint::square);
    });
    const Uuid piece = project.clipSegments[0].id;
    shoot("crop-piece-following-recording", &piece, {0.05, 0.1, 0.7, 0.8}, [](auto&, auto&) {});
    shoot("crop-preview-zoomed", nullptr, {0.3, 0.3, 0.4, 0.4}, [](auto&, CropEditorView& editor) {
        CropPreviewArea& preview = editor.previewArea();
        const QPointF at = preview.rect().center();
        QWheelEvent zoom(at, preview.mapToGlobal(at), {}, QPoint(0, 360), Qt::NoButton, Qt::ControlModifier,
                         Qt::NoScrollPhase, false);
        QApplication::sendEvent(&preview, &zoom);
    });
    session->tearDown();
    return missing == 0 ? 0 : 1;
}
