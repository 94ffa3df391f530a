// Writes pictures of the Camera, Device, Cursor, 3D Motion and Zoom tabs in their states into the
// folder given on the command line: the inspector column of a real editor screen over a recorded
// project, tall enough that nothing of the tab scrolls away. "--scale 2" draws them at twice the
// pixel density. Exits non-zero when a picture is missing.

#include "editor/screen/EditorScreenFixture.h"

#include "editor/inspectors/look/ScreenMotionEdits.h"
#include "editor/screen/EditorPlugInRegistry.h"
#include "editor/screen/InspectorSwitcher.h"
#include "ui/controls/OptionPickers.h"
#include "ui/controls/TextAndSymbol.h"
#include "ui/controls/ToggleRows.h"
#include "ui/tokens/DarkLook.h"
#include "support/GalleryArguments.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QTest>

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

using namespace pal;
using namespace std::chrono_literals;
using pal::testing::EditorScreenFixture;
using Slot = EditorSelection::Slot;

// Tall, so the longest tab shows whole; the empty column below a tab is cut off the picture.
constexpr QSize windowSize{1280, 2600};
constexpr double seconds = 6;

void settle(std::chrono::milliseconds span = 400ms) { QTest::qWait(int(span.count())); }

// The picture without the rows of bare column surface at its bottom, keeping a margin.
QImage withoutEmptyBottom(const QImage& picture)
{
    const QRgb surface = picture.pixel(picture.width() - 1, picture.height() - 1);
    int bottom = picture.height();
    for (; bottom > 1; --bottom) {
        const QRgb* row = reinterpret_cast<const QRgb*>(picture.constScanLine(bottom - 1));
        if (std::any_of(row, row + picture.width(), [surface](QRgb pixel) { return pixel != surface; }))
            break;
    }
    const int margin = int(24 * picture.devicePixelRatio());
    return picture.copy(0, 0, picture.width(), std::min(picture.height(), bottom + margin));
}

bool save(const QImage& picture, const QString& path)
{
    if (picture.isNull() || !picture.save(path)) {
        qWarning("could not write %s", qPrintable(path));
        return false;
    }
    return true;
}

ZoomEvent zoom(double start, double peak, double end)
{
    ZoomEvent z;
    z.id = Uuid::random();
    z.start = start;
    z.peak = peak;
    z.end = end;
    z.scale = 2;
    return z;
}

// An editor screen over one recorded project, its inspector column photographed per state.
class Editor {
public:
    Editor(EditorScreenFixture& fixture, const std::string& name, RecordingProject project, bool camera,
           pal::testing::RecordingExtras extras, std::vector<CursorEvent> pointer = {})
    {
        if (camera)
            project.media.camera = "camera.mov";
        const auto package = fixture.package(name, project, seconds);
        if (camera)
            std::filesystem::copy_file(fixture.media.patternVideo("camera.mov", 30, seconds, {64, 64}),
                                       package / "camera.mov");
        LoadedEditorProject loaded = EditorScreenFixture::loaded(std::move(project), extras);
        if (!pointer.empty())
            loaded.cursorEvents = std::move(pointer);
        m_view = fixture.view(std::move(loaded), package, mainThreadScheduler(), editorPlugIns());
        m_view->resize(windowSize);
        m_view->show();
        if (!QTest::qWaitForWindowExposed(m_view.get()))
            qWarning("the window was not shown");
        EditorViewModel& model = m_view->session().viewModel();
        for (int i = 0; i < 200 && model.duration() < seconds - 0.2; ++i)
            settle(50ms);
    }

    EditorSession& session() { return m_view->session(); }
    ProjectDocument& document() { return session().document(); }
    EditorSelection& selection() { return session().selection(); }
    QWidget& tab(InspectorTab tab)
    {
        selection().setInspectorTab(tab);
        QCoreApplication::processEvents();
        return *m_view->inspectorPanel().inspector(tab);
    }
    // The column, once the pictures drawn off the main thread have come in.
    QImage column()
    {
        settle(1200ms);
        return withoutEmptyBottom(m_view->inspectorPanel().grab().toImage().convertToFormat(QImage::Format_ARGB32));
    }

private:
    std::unique_ptr<EditorView> m_view;
};

template <class Widget>
Widget* find(QWidget& panel, const std::function<bool(Widget*)>& match)
{
    for (Widget* widget : panel.findChildren<Widget*>())
        if (widget->isVisibleTo(&panel) && match(widget))
            return widget;
    return nullptr;
}

bool clickButton(QWidget& panel, const QString& text)
{
    auto* button = find<QAbstractButton>(panel, [&](QAbstractButton* b) { return b->text() == text; });
    if (button)
        button->click();
    else
        qWarning("no button %s", qPrintable(text));
    return button;
}

bool flipToggle(QWidget& panel, const QString& title)
{
    auto* row = find<SettingToggle>(panel, [&](SettingToggle* t) { return t->titleLabel()->text() == title; });
    if (row)
        row->toggleSwitch()->click();
    else
        qWarning("no switch %s", qPrintable(title));
    return row;
}

bool chooseSegment(QWidget& panel, const QString& title)
{
    for (SegmentedGlass* picker : panel.findChildren<SegmentedGlass*>())
        for (std::size_t i = 0; picker->isVisibleTo(&panel) && i < picker->options().size(); ++i)
            if (picker->options()[i].title == title) {
                picker->chooseOption(i);
                return true;
            }
    qWarning("no segment %s", qPrintable(title));
    return false;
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
    int failures = 0;
    const auto write = [&](const QImage& picture, const char* name) {
        failures += save(picture, folder + "/" + name + suffix + ".png") ? 0 : 1;
    };
    const auto check = [&](bool done) { failures += done ? 0 : 1; };

    {
        // A phone recording with camera, pointer movement, clicks and two zooms.
        EditorScreenFixture fixture;
        RecordingProject project = EditorScreenFixture::recordingProject(seconds);
        project.camera.enabled = true;
        project.camera.isDetached = false;
        ZoomEvent automatic = zoom(0.5, 1.2, 3.5);
        automatic.isAutomatic = true;
        automatic.trackingMode = ZoomTrackingMode::threshold;
        automatic.motionBlurIntensity = 0.2;
        ZoomEvent manual = zoom(4, 4.8, 5.8);
        manual.holdDuration = 0.6;
        project.zoomEvents = {automatic, manual};
        std::vector<CursorEvent> pointer{pal::testing::move(0.0, 0.1, 0.1), pal::testing::move(0.5, 0.4, 0.3),
                                         pal::testing::click(1.0, 0.4, 0.3), pal::testing::move(2.0, 0.6, 0.7),
                                         pal::testing::click(2.5, 0.6, 0.7)};
        Editor editor(fixture, "Product Tour", project, true, {.pointerMovement = true, .device = true}, pointer);

        // Camera: following the Clip track, its sole piece selected for the user.
        QWidget& camera = editor.tab(InspectorTab::camera);
        write(editor.column(), "camera-following");
        // On a track of its own, with the piece's playback.
        check(flipToggle(camera, "Show as Separate Track"));
        if (!editor.document().project().cameraSegments.empty())
            editor.selection().setSelected(Slot::cameraPiece, editor.document().project().cameraSegments[0].id);
        write(editor.column(), "camera-separate-track");
        // A circle, which has no corners or aspect to choose.
        check(chooseSegment(camera, "Circle"));
        write(editor.column(), "camera-circle");

        // Device: a phone frame, flat, then the 3-D phone.
        QWidget& device = editor.tab(InspectorTab::device);
        if (!editor.document().project().deviceFrame.enabled)
            check(flipToggle(device, "Device Frame"));
        write(editor.column(), "device-phone-2d");
        check(chooseSegment(device, "3D"));
        write(editor.column(), "device-phone-3d");
        flipToggle(device, "Device Frame");
        write(editor.column(), "device-off");

        // Cursor: the system cursor, then two of the drawn styles.
        editor.tab(InspectorTab::cursor);
        write(editor.column(), "cursor-system");
        editor.document().modify([](RecordingProject& p) { p.cursor.style = CursorStyleID::classic; });
        write(editor.column(), "cursor-classic");
        editor.document().modify([](RecordingProject& p) { p.cursor.style = CursorStyleID::confetti; });
        write(editor.column(), "cursor-confetti");
        editor.document().modify([](RecordingProject& p) { p.cursor.visible = false; });
        write(editor.column(), "cursor-hidden");

        // 3D Motion: nothing selected, a piece without motion, a preset at each end.
        QWidget& motion = editor.tab(InspectorTab::motion3D);
        editor.selection().setSelected(Slot::clipPiece, std::nullopt);
        write(editor.column(), "motion-nothing-selected");
        editor.selection().setSelected(Slot::clipPiece, editor.document().project().clipSegments[0].id);
        write(editor.column(), "motion-quick-start");
        check(clickButton(motion, "Reveal Left"));
        write(editor.column(), "motion-start-pose");
        check(chooseSegment(motion, "End"));
        write(editor.column(), "motion-end-pose");

        // Zoom: none selected, the automatic one, the hand-made one, a follow line being drawn.
        QWidget& zooms = editor.tab(InspectorTab::zoom);
        editor.selection().setSelected(Slot::zoom, std::nullopt);
        write(editor.column(), "zoom-nothing-selected");
        editor.selection().setSelected(Slot::zoom, editor.document().project().zoomEvents[0].id);
        write(editor.column(), "zoom-automatic");
        editor.selection().setSelected(Slot::zoom, editor.document().project().zoomEvents[1].id);
        write(editor.column(), "zoom-fixed-spot");
        if (auto* line = find<OptionTile>(zooms, [](OptionTile* t) { return t->option().title == "Follow Line"; }))
            line->click();
        else
            ++failures;
        check(clickButton(zooms, "Draw Line"));
        write(editor.column(), "zoom-drawing-line");
    }
    {
        // A tablet recording without a camera.
        EditorScreenFixture fixture;
        RecordingProject project = EditorScreenFixture::recordingProject(seconds);
        CaptureSourceMetadata::DeviceInfo tablet;
        tablet.deviceClass = "iPad";
        project.captureSource = CaptureSourceMetadata{CaptureSourceMetadata::Kind::iosDevice, tablet};
        project.deviceFrame.enabled = true;
        Editor editor(fixture, "Tablet Tour", project, false, {});
        editor.tab(InspectorTab::camera);
        write(editor.column(), "camera-no-recording");
        editor.tab(InspectorTab::device);
        write(editor.column(), "device-tablet");
    }
    return failures == 0 ? 0 : 1;
}
