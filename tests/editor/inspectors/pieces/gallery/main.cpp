// Writes pictures of the Pieces tab into the folder given on the command line, at the inspector
// column's width: nothing selected; a Clip piece between two others with two captured sources and
// a cut that can't be removed; the same with "leave a gap" preferred; the only piece left; and a
// Key Sound piece's controls. "--scale 2" draws them at twice the pixel density.

#include "editor/screen/EditorScreenFixture.h"
#include "support/ManualScheduler.h"

#include "editor/inspectors/pieces/PieceInspectorControls.h"
#include "editor/inspectors/pieces/SpeedInspector.h"
#include "ui/tokens/DarkLook.h"
#include "ui/tokens/Theme.h"
#include "support/GalleryArguments.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include <cstring>

namespace {

using namespace pal;
using pal::testing::EditorScreenFixture;

ClipSegment piece(double sourceStart, double sourceEnd, double timelineStart, double speed = 1.0)
{
    ClipSegment p;
    p.id = Uuid::random();
    p.sourceStart = sourceStart;
    p.sourceEnd = sourceEnd;
    p.timelineStart = timelineStart;
    p.speed = speed;
    return p;
}

AudioTrack captured(AudioTrackKind kind)
{
    AudioTrack track;
    track.id = Uuid::random();
    track.kind = kind;
    track.isDetached = false;
    track.mediaPath = "audio.m4a";
    return track;
}

// The inspector column's surface, as the editor shows it.
class Column : public QWidget {
public:
    explicit Column(QWidget* content)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(20, 20, 20, 20);
        layout->addWidget(content);
        setFixedSize(320, 800);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Theme::windowBackground());
        painter.fillRect(rect(), Theme::withOpacity(Theme::surface(), 0.45));
    }
};

bool save(QWidget& widget, const QString& path)
{
    widget.show();
    QTest::qWait(700);
    const QImage picture = widget.grab().toImage();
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
    int failures = 0;
    const auto write = [&](QWidget& widget, const char* name) {
        failures += save(widget, folder + "/" + name + suffix + ".png") ? 0 : 1;
    };

    EditorScreenFixture fixture;
    pal::testing::ManualScheduler clock;
    RecordingProject project = EditorScreenFixture::recordingProject(6);
    project.trimRange = {0, 6};
    project.clipSegments = std::vector<ClipSegment>{piece(0, 2, 0), piece(2, 4, 2, 2.0), piece(4, 6, 3)};
    project.clipSegments.edit()[1].systemAudioVolume = 0.296;
    project.clipSegments.edit()[1].hidesCursor = true;
    project.keySoundSegments = project.clipSegments;
    project.audioTracks = std::vector<AudioTrack>{captured(AudioTrackKind::microphone), captured(AudioTrackKind::system)};
    const auto package = fixture.package("Pieces", project, 0);
    auto session = fixture.session(EditorScreenFixture::loaded(project), package, clock);
    EditorSelection& selection = session->selection();

    Column empty(new SpeedInspector(session->context()));
    write(empty, "pieces-empty");

    selection.setSelected(EditorSelection::Slot::clipPiece, project.clipSegments[1].id);
    Column middle(new SpeedInspector(session->context()));
    write(middle, "pieces-clip-piece");

    (void)fixture.appSettings.setSliceDeleteMode(SliceDeleteMode::lift);
    selection.setSelected(EditorSelection::Slot::clipPiece, project.clipSegments[0].id);
    Column lift(new SpeedInspector(session->context()));
    write(lift, "pieces-first-piece-leave-gap");

    PieceInspectorConfiguration keys;
    keys.segments = &RecordingProject::keySoundSegments;
    keys.sectionTitle = QStringLiteral("Selected Key Sound Piece");
    keys.keySoundBaseVolume = 0.8;
    Column keySound(new PieceInspectorControls(session->document(), project.keySoundSegments[1].id, keys));
    write(keySound, "pieces-key-sound-piece");

    session->document().modify([&](RecordingProject& p) { p.clipSegments = std::vector<ClipSegment>{p.clipSegments[0]}; });
    Column only(new SpeedInspector(session->context()));
    write(only, "pieces-only-piece");
    return failures == 0 ? 0 : 1;
}
