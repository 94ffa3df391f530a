// Writes pictures of the timeline's edited rows into the folder given on the command line: the
// Typing row with a wide, a narrow and a selected block, the Zoom row with a zoom being drawn, the
// Shortcuts row with labelled presses (one hidden), the overlay rows; the typing popover; a zoom's
// menu; and the message of a failed overlay import. "--scale 2" draws them at twice the pixel
// density. Exits non-zero when a picture is missing.

#include "editor/timeline/view/TimelineViewFixtures.h"

#include "editor/model/EditorViewModel.h"
#include "editor/timeline/KeyRowLayers.h"
#include "editor/timeline/PieceMenuBuilder.h"
#include "editor/timeline/TimedLaneLayers.h"
#include "editor/timeline/TimelineEditor.h"
#include "editor/timeline/TimelineLanesView.h"
#include "editor/timeline/TypingPopover.h"
#include "ui/tokens/DarkLook.h"
#include "support/GalleryArguments.h"
#include "support/GalleryShots.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>

namespace {

using namespace pal;
using namespace pal::timeline;
using namespace pal::timeline::testing;

void settle(std::chrono::milliseconds span = 300ms) { QTest::qWait(int(span.count())); }

void mouse(QWidget& widget, QEvent::Type type, QPointF at)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, widget.mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

KeyboardEvent key(double t, std::string label, RecordedKeyModifiers modifiers)
{
    KeyboardEvent e;
    e.id = Uuid::random();
    e.timestamp = t;
    e.keyLabel = std::move(label);
    e.modifiers = modifiers;
    return e;
}

} // namespace

int main(int argc, char** argv)
{
    const auto arguments = test::readGalleryArguments(argc, argv);
    if (!arguments)
        return 2;
    QApplication app(argc, argv);
    applyDarkLook(app);
    test::GalleryShots shots(arguments->folder);
    int failures = 0;
    const auto write = [&](QWidget& widget, const char* name) { shots.take(widget, QString::fromUtf8(name)); };

    RecordingProject project = EditorScreenFixture::recordingProject(12);
    project.trimRange = {0, 12};
    project.zoomEvents = std::vector<ZoomEvent>{zoom(1, 1.8, 3, 2.0, 0.8)};
    project.keyboardOverlaySettings.shortcutsIsDetached = true;
    project.typingSuggestions = std::vector<TypingSuggestion>{{Uuid::random(), 0.5, 2.5, false},
                                                              {Uuid::random(), 4, 4.6, false},
                                                              {Uuid::random(), 8, 10.5, false}};
    project.mediaOverlays = std::vector<MediaOverlay>{overlay(1, 3, 2), overlay(6, 4, 1, "media/Clip.mov")};
    LoadedEditorProject loaded = EditorScreenFixture::loaded(project);
    const RecordedKeyModifiers command = RecordedKeyModifiers::command;
    const RecordedKeyModifiers shiftCommand = RecordedKeyModifiers::shift | command;
    loaded.keyboardEvents = {key(0.7, "C", command),       key(1.6, "V", command),   key(3.2, "4", shiftCommand),
                             key(5.1, "Z", shiftCommand), key(7.4, "S", command),   key(9.9, "T", command),
                             key(10.2, "W", command)};
    project.keyboardOverlaySettings.hiddenEventIDs = {loaded.keyboardEvents[4].id};
    loaded.project = project;

    OpenPanel open(project, 12, loaded, 0, makeTimelineEditing);
    open.window->resize(1100, 720);
    open.settle();
    TimelinePanel& panel = *open.panel;
    panel.resizePanel(-400);
    panel.endPanelResize();
    settle();
    TimelineEditor* editor = panel.findChild<TimelineEditor*>();
    if (!editor) {
        qWarning("the panel has no editing");
        return 1;
    }
    TimelineLanesView& lanes = panel.lanes();

    // A typing block selected, with its popover open.
    const std::size_t typingRow = open.rowOf(RowKind::typing);
    auto& typing = dynamic_cast<TypingLaneLayer&>(lanes.lane(typingRow));
    if (typing.blocks().size() == 3)
        editor->selectTypingBlock(typing.blocks()[2].block);
    settle();
    if (TypingPopover* popover = editor->typingPopover())
        write(*popover, "timeline-typing-popover");
    else
        ++failures;
    write(panel, "timeline-editing-rows");
    if (TypingPopover* popover = editor->typingPopover())
        popover->close();
    settle();

    // A zoom being drawn across the empty Zoom row.
    const std::size_t zoomRow = open.rowOf(RowKind::zoom);
    const QPointF from = open.at(zoomRow, 5, 22);
    const QPointF to = open.at(zoomRow, 8.5, 22);
    mouse(lanes, QEvent::MouseButtonPress, from);
    for (int i = 1; i <= 8; ++i)
        mouse(lanes, QEvent::MouseMove, from + (to - from) * (i / 8.0));
    settle();
    write(panel, "timeline-zoom-drawing");
    mouse(lanes, QEvent::MouseButtonRelease, to);
    settle();
    write(panel, "timeline-zoom-drawn");

    // A zoom's menu.
    {
        QMenu menu;
        const auto& zooms = dynamic_cast<ZoomLaneLayer&>(lanes.lane(zoomRow)).blocks();
        if (!zooms.empty())
            fillPieceMenu(menu, editor->zoomMenu(zooms[0].zoom).entries());
        menu.adjustSize();
        menu.show();
        settle(200ms);
        write(menu, "timeline-zoom-menu");
        menu.hide();
    }

    // A failed import's message.
    int finished = 0;
    QObject::connect(editor, &TimelineEditor::overlayImportFinished, [&] { ++finished; });
    editor->importOverlay(open.fixture.folder() / "gone.png");
    for (int i = 0; i < 100 && finished == 0; ++i)
        settle(50ms);
    settle();
    if (QMessageBox* box = editor->importErrorMessage())
        write(*box, "timeline-import-error");
    else
        ++failures;
    return failures == 0 ? shots.exitCode() : 1;
}
