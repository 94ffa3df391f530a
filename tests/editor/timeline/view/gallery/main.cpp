// Writes pictures of the timeline panel into the folder given on the command line: the editor screen
// with the panel holding a row of every kind (Typing, Clip, Camera, two audio tracks with their waveforms, Zoom,
// Shortcuts, Key Sound, three overlays) and a selected piece; the panel alone, zoomed in and
// scrolled with the cut tool following the pointer; a piece's context menu; and a short project
// whose rows hold one piece each. "--scale 2" draws them at twice the pixel density. Exits non-zero
// when a picture is missing.

#include "editor/timeline/view/TimelineViewFixtures.h"

#include "appstate/NavigationRail.h"
#include "editor/audio/AudioTrackPlayer.h"
#include "editor/model/EditorFollowers.h"
#include "editor/model/EditorViewModel.h"
#include "editor/timeline/PieceLaneLayers.h"
#include "editor/timeline/PieceMenuBuilder.h"
#include "editor/timeline/TimelineLanesView.h"
#include "ui/surfaces/AmbientBackdrop.h"
#include "ui/tokens/DarkLook.h"
#include "support/GalleryArguments.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <cstring>

namespace {

using namespace pal;
using namespace pal::timeline;
using namespace pal::timeline::testing;

constexpr QSize windowSize{1280, 860};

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

void settle(std::chrono::milliseconds span = 400ms) { QTest::qWait(int(span.count())); }

// The panel as it sits in the window, on the window's backdrop.
QImage grabPanel(Window& window, QWidget& panel)
{
    const QImage whole = window.grab().toImage();
    const QRect area(panel.mapTo(&window, QPoint(0, 0)), panel.size());
    const qreal ratio = whole.devicePixelRatio();
    QImage part = whole.copy(QRect((area.topLeft() * ratio), area.size() * ratio));
    part.setDevicePixelRatio(ratio);
    return part;
}

bool save(const QImage& picture, const QString& path)
{
    if (picture.isNull() || !picture.save(path)) {
        qWarning("could not write %s", qPrintable(path));
        return false;
    }
    return true;
}

TimelinePanel* panelOf(EditorView& view) { return dynamic_cast<TimelinePanel*>(view.timelinePanel()); }

void moveOver(QWidget& widget, QPoint at)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(at), widget.mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&widget, &move);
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
    EditorPlugIns plugIns;
    plugIns.timelinePanel = makeTimelinePanel;

    {
        EditorScreenFixture fixture;
        // The program's own followers, which analyse the audio files: their lanes draw the waveforms.
        fixture.followers =
            editorPlaybackFollowers(soundOutputTrackPlayers(), [](const std::filesystem::path&) { return nullptr; });
        RecordingProject project = everyRowProject();
        const auto package = fixture.package("Every Row", project, 12);
        std::filesystem::copy_file(fixture.media.patternVideo("camera.mov", 30, 12.0, {64, 64}), package / "camera.mov");
        // A voice that swells and fades twice a second, and a steady tune.
        std::filesystem::create_directories(package / "audio");
        std::filesystem::copy_file(
            fixture.media.make("voice.m4a", {"-f", "lavfi", "-i",
                                             "aevalsrc=0.9*abs(sin(2*PI*t))*sin(2*PI*220*t):s=48000:d=12", "-c:a", "aac"}),
            package / project.audioTracks[0].mediaPath);
        std::filesystem::copy_file(fixture.media.sineTone("tune.m4a", 8, 48000, 440, 0.7, 0.7),
                                   package / project.audioTracks[1].mediaPath);
        LoadedEditorProject loaded = withKeys(EditorScreenFixture::loaded(project), {0.8, 1.9, 2.4, 2.6, 3.1, 6.4, 7.7, 10.2});
        Window window(fixture.view(std::move(loaded), package, mainThreadScheduler(), plugIns));
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qWarning("the window was not shown");
        EditorView& view = window.view();
        EditorViewModel& model = view.session().viewModel();
        for (int i = 0; i < 200 && (model.duration() < 11.9 || !model.cameraPlayer() || model.audioWaveformPeaks().size() < 2);
             ++i)
            settle(50ms);
        TimelinePanel* panel = panelOf(view);
        if (!panel) {
            qWarning("the editor has no timeline panel");
            return 1;
        }
        panel->resizePanel(-400);
        panel->endPanelResize();
        model.seek(6.8);
        EditorSelection& selection = view.session().selection();
        selection.setSelected(EditorSelection::Slot::clipPiece, project.clipSegments[1].id);
        selection.setSelected(EditorSelection::Slot::zoom, project.zoomEvents[0].id);
        settle();
        write(window.grab().toImage(), "timeline-editor-every-row");
        write(grabPanel(window, *panel), "timeline-every-row");
        // The rows under those: the key sounds and the three overlays.
        QScrollBar& rows = *panel->trackArea().verticalScrollBar();
        rows.setValue(rows.maximum());
        settle();
        write(grabPanel(window, *panel), "timeline-every-row-lower");
        rows.setValue(0);
        settle();

        // Zoomed in about the playhead, scrolled, with the cut tool following the pointer.
        panel->zoom().setZoomLevel(3.0);
        panel->setCutToolActive(true);
        settle();
        TimelineLanesView& lanes = panel->lanes();
        moveOver(lanes, QPoint(lanes.width() / 3, int(lanes.laneTop(1)) + 20));
        settle();
        write(grabPanel(window, *panel), "timeline-zoomed-cut-tool");
        panel->setCutToolActive(false);
        panel->zoom().setZoomLevel(1.0);
        settle();

        // From the keyboard: the ring on the transport's Play button, then on the lanes' selected piece.
        window.activateWindow();
        settle(100ms);
        panel->transportBar().playButton().setFocus(Qt::TabFocusReason);
        settle();
        write(grabPanel(window, *panel), "timeline-keyboard-play");
        lanes.setFocus(Qt::TabFocusReason);
        QTest::keyClick(&lanes, Qt::Key_Right);
        settle();
        write(grabPanel(window, *panel), "timeline-keyboard-piece");
        QTest::keyClick(&lanes, Qt::Key_Down);
        QTest::keyClick(&lanes, Qt::Key_Down);
        settle();
        write(grabPanel(window, *panel), "timeline-keyboard-lower-row");
        lanes.clearFocus();
        selection.setSelected(EditorSelection::Slot::clipPiece, project.clipSegments[1].id);
        settle();

        // The context menu of the selected Clip piece.
        for (std::size_t i = 0; i < lanes.laneCount(); ++i) {
            auto* clip = dynamic_cast<ClipLaneLayer*>(&lanes.lane(i));
            if (!clip || clip->layout().blocks.size() < 2)
                continue;
            QMenu menu;
            if (const auto content = clip->controller().blockMenu(1))
                fillPieceMenu(menu, content->entries());
            menu.adjustSize();
            menu.show();
            settle(200ms);
            write(menu.grab().toImage(), "timeline-piece-menu");
            menu.hide();
            break;
        }
    }
    {
        // A short recording, never cut: one piece on each row, nothing selected.
        EditorScreenFixture fixture;
        RecordingProject project = EditorScreenFixture::recordingProject(4);
        const auto package = fixture.package("Short", project, 4);
        Window window(fixture.view(EditorScreenFixture::loaded(project), package, mainThreadScheduler(), plugIns));
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qWarning("the window was not shown");
        EditorViewModel& model = window.view().session().viewModel();
        for (int i = 0; i < 200 && model.duration() < 3.9; ++i)
            settle(50ms);
        settle();
        if (TimelinePanel* panel = panelOf(window.view()))
            write(grabPanel(window, *panel), "timeline-short");
        else
            ++failures;
    }
    return failures == 0 ? 0 : 1;
}
