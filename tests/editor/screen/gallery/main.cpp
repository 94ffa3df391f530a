// Writes pictures of the editor screen in its states into the folder given on the command line, as
// the main window shows it (rail, backdrop, screen, with the program's own stage, timeline and
// inspectors): an empty project, its "couldn't play" alert, a recording whose video ends early, a
// recording with camera, pointer, keys and a phone (all ten tabs) on two of its tabs, the crop
// window and a save that failed. "--scale 2" draws them at twice the pixel density. Exits non-zero
// when a picture is missing.

#include "editor/screen/EditorScreenFixture.h"

#include "appstate/NavigationRail.h"
#include "editor/screen/EditorPlugInRegistry.h"
#include "editor/screen/InspectorSwitcher.h"
#include "support/FileSizeLimit.h"
#include "ui/surfaces/AmbientBackdrop.h"
#include "ui/tokens/DarkLook.h"
#include "support/GalleryArguments.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPainter>
#include <QTest>

#include <cstring>

namespace {

using namespace pal;
using namespace std::chrono_literals;
using pal::testing::EditorScreenFixture;

constexpr QSize windowSize{1280, 820};

// The window's content as the shell lays it out: the rail beside the screen on the backdrop.
class Window : public QWidget {
public:
    explicit Window(std::unique_ptr<EditorView> view) : m_view(view.get())
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        row->addWidget(new NavigationRail(RailDestination::editor, true));
        row->addWidget(view.release(), 1);
        resize(windowSize);
    }
    EditorView& view() const { return *m_view; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        paintAmbientBackdrop(painter, rect());
    }

private:
    EditorView* m_view;
};

void settle(std::chrono::milliseconds span = 400ms)
{
    QTest::qWait(int(span.count()));
}

QImage grab(QWidget& widget) { return widget.grab().toImage(); }

// The window with a dialog of it drawn in the middle, as the desktop would place it.
QImage withDialog(Window& window, QWidget& dialog)
{
    QImage picture = grab(window);
    if (qobject_cast<QMessageBox*>(&dialog))
        dialog.adjustSize();
    const QImage dialogPicture = grab(dialog);
    QPainter painter(&picture);
    painter.fillRect(QRectF(0, 0, window.width(), window.height()), QColor(0, 0, 0, 70));
    const QSizeF size = QSizeF(dialogPicture.size()) / dialogPicture.devicePixelRatio();
    painter.drawImage(QRectF(QPointF((window.width() - size.width()) / 2, (window.height() - size.height()) / 3), size),
                      dialogPicture);
    return picture;
}

bool save(const QImage& picture, const QString& path)
{
    if (picture.isNull() || !picture.save(path)) {
        qWarning("could not write %s", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const auto arguments = test::readGalleryArguments(argc, argv);
    if (!arguments)
        return 2;
    const QString folder = arguments->folder;
    const QString suffix = arguments->suffix;
    QApplication app(argc, argv);
    applyDarkLook(app);
    QDir().mkpath(folder);
    const auto path = [&](const char* name) { return folder + "/" + name + suffix + ".png"; };
    int failures = 0;
    const auto write = [&](const QImage& picture, const char* name) { failures += save(picture, path(name)) ? 0 : 1; };

    {
        // An empty project: nothing recorded that can be played, nothing edited.
        EditorScreenFixture fixture;
        RecordingProject project = EditorScreenFixture::recordingProject(3);
        project.clipSegments = {};
        project.trimRange = {0, 0};
        const auto package = fixture.package("Empty Project", project, 0);
        Window window(
            fixture.view(EditorScreenFixture::loaded(project), package, mainThreadScheduler(), editorPlugIns()));
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qWarning("the window was not shown");
        for (int i = 0; i < 100 && !window.view().alert(); ++i)
            settle(50ms);
        settle();
        if (QMessageBox* alert = window.view().alert()) {
            write(withDialog(window, *alert), "editor-empty-alert");
            alert->close();
        } else {
            qWarning("the empty project's alert did not come");
            ++failures;
        }
        settle();
        write(grab(window), "editor-empty");
    }
    {
        // A recording whose video ends before the project does (a crash left two of its 2-s
        // fragments), paused past its end: a black screen on the canvas, and under the stage where
        // the video ends.
        EditorScreenFixture fixture;
        RecordingProject project = EditorScreenFixture::recordingProject(6);
        project.source = {640, 360, 30};
        project.canvas.background.value = CanvasBackground::Gradient{ColorComponents{0.16, 0.12, 0.42, 1},
                                                                     ColorComponents{0.85, 0.42, 0.36, 1}};
        const auto package = fixture.package("Cut Short", project, 0);
        const auto recorded = fixture.media.make("recorded.mov", {"-f", "lavfi", "-i", "testsrc2=s=640x360:r=30:d=6",
                                                                  "-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "60",
                                                                  "-movflags", "frag_keyframe+empty_moov"});
        std::filesystem::copy_file(fixture.media.beforeFragment(recorded, "cut.mov", 3), package / *project.media.screen);
        Window window(
            fixture.view(EditorScreenFixture::loaded(project), package, mainThreadScheduler(), editorPlugIns()));
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qWarning("the window was not shown");
        for (int i = 0; i < 200 && window.view().shownMediaWarning().isEmpty(); ++i)
            settle(50ms);
        window.view().session().viewModel().seek(5);
        settle();
        if (window.view().shownMediaWarning().isEmpty()) {
            qWarning("the note of the video's end did not come");
            ++failures;
        }
        write(grab(window), "editor-video-ends-early");
    }
    {
        // A recording with everything: camera, pointer, keys, a phone.
        EditorScreenFixture fixture;
        RecordingProject project = EditorScreenFixture::recordingProject(4);
        project.media.camera = "camera.mov";
        const auto package = fixture.package("Product Tour", project, 4);
        std::filesystem::copy_file(fixture.media.patternVideo("camera.mov", 30, 4.0, {64, 64}), package / "camera.mov");
        Window window(fixture.view(
            EditorScreenFixture::loaded(project, {.pointerMovement = true, .keyEvents = true, .device = true}), package,
            mainThreadScheduler(), editorPlugIns()));
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qWarning("the window was not shown");
        EditorViewModel& model = window.view().session().viewModel();
        for (int i = 0; i < 200 && model.duration() < 3.9; ++i)
            settle(50ms);
        model.seek(1.5);
        settle();
        write(grab(window), "editor-recording");
        window.view().session().selection().setInspectorTab(InspectorTab::device);
        settle();
        write(grab(window), "editor-recording-device-tab");

        window.view().showCropWindow();
        settle();
        if (QWidget* crop = window.view().cropWindow())
            write(withDialog(window, *crop), "editor-crop-window");
        else
            ++failures;
        window.view().cropWindow()->close();
        settle();

        window.view().session().document().modify([](RecordingProject& p) { p.canvas.padding = 80; });
        {
            test::ScopedFileSizeLimit full(16);
            window.view().requestClose();
        }
        settle();
        if (QMessageBox* alert = window.view().alert())
            write(withDialog(window, *alert), "editor-save-failed");
        else
            ++failures;
    }
    return failures == 0 ? 0 : 1;
}
