// Writes pictures of the Audio and Keyboard tabs in their states into the folder given on the command
// line, as the inspector column shows them: the captured tracks, a one-piece music track, a piece of
// a cut track with its cut buttons, ducking switched off, and the keyboard tab. "--scale 2" draws
// them at twice the pixel density. Exits non-zero when a picture is missing.

#include "AudioInspectorFixture.h"

#include "editor/inspectors/audio/AudioInspector.h"
#include "editor/screen/EditorPlugInRegistry.h"
#include "editor/screen/InspectorSwitcher.h"
#include "support/ManualScheduler.h"
#include "ui/surfaces/AmbientBackdrop.h"
#include "ui/tokens/DarkLook.h"
#include "support/GalleryArguments.h"

#include <QApplication>
#include <QMessageBox>
#include <QDir>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include <cstring>
#include <functional>

namespace {

using namespace pal;
using pal::testing::EditorScreenFixture;
using pal::testing::audioPiece;
using pal::testing::audioTrack;

// The inspector column on the window's backdrop.
class Column : public QWidget {
public:
    Column(EditorContext& context, int height)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        panel = new InspectorPanel(context, editorPlugIns());
        layout->addWidget(panel);
        resize(InspectorPanel::panelWidth, height);
    }
    InspectorPanel* panel;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        paintAmbientBackdrop(painter, rect());
    }
};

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
    int failures = 0;

    // Opens the project, lets `prepare` select and edit, and pictures the given tab.
    const auto picture = [&](const char* name, RecordingProject project, InspectorTab tab, int height,
                             const std::function<void(EditorSession&)>& prepare,
                             const std::function<QImage(Column&)>& shoot = {}) {
        EditorScreenFixture fixture;
        pal::testing::ManualScheduler clock;
        const auto package = fixture.package(name, project, 0);
        auto session = fixture.session(EditorScreenFixture::loaded(project, {.keyEvents = true}), package, clock);
        session->selection().setInspectorTab(tab);
        if (prepare)
            prepare(*session);
        Column column(session->context(), height);
        column.show();
        QTest::qWait(400);
        const QString path = folder + "/" + name + suffix + ".png";
        failures += save(shoot ? shoot(column) : column.grab().toImage(), path) ? 0 : 1;
    };

    RecordingProject captured = EditorScreenFixture::recordingProject(60);
    captured.audioTracks = {audioTrack(AudioTrackKind::microphone, "Microphone"), audioTrack(AudioTrackKind::system, "System Audio")};
    captured.audioTracks[1].volume = 0.62;
    picture("audio-captured", captured, InspectorTab::audio, 1500, {});

    // The alert of a refused import, drawn over the column where the desktop would place it.
    picture("audio-import-error", EditorScreenFixture::recordingProject(60), InspectorTab::audio, 900, {}, [](Column& column) {
        auto* audio = qobject_cast<AudioInspector*>(column.panel->inspector(InspectorTab::audio));
        QImage shot = column.grab().toImage();
        if (!audio)
            return QImage();
        audio->setImportError(QStringLiteral("The selected file does not contain a readable audio track."));
        QMessageBox* alert = audio->importAlert();
        QTest::qWait(200);
        alert->adjustSize();
        const QImage dialog = alert->grab().toImage();
        const QSizeF size = QSizeF(dialog.size()) / dialog.devicePixelRatio();
        // The alert is wider than the column: the picture widens to hold it, as the window would.
        const qreal width = std::max<qreal>(column.width(), size.width() + 40);
        QImage canvas(QSize(int(width * shot.devicePixelRatio()), shot.height()), QImage::Format_ARGB32_Premultiplied);
        canvas.setDevicePixelRatio(shot.devicePixelRatio());
        QPainter painter(&canvas);
        paintAmbientBackdrop(painter, QRect(0, 0, int(width), column.height()));
        painter.drawImage(QPointF(0, 0), shot);
        painter.fillRect(QRectF(0, 0, width, column.height()), QColor(0, 0, 0, 70));
        painter.drawImage(QRectF(QPointF((width - size.width()) / 2, 120), size), dialog);
        return canvas;
    });

    RecordingProject music = captured;
    AudioClip song = audioPiece(12, 60, 0);
    song.fadeIn = 1.5;
    music.audioTracks.push_back(audioTrack(AudioTrackKind::library, "Morning Walk", {song}));
    music.audioTracks.back().volume = 0.2;
    picture("audio-music-track", music, InspectorTab::audio, 1100, [&](EditorSession& s) {
        s.selection().setSelected(EditorSelection::Slot::audioTrack, music.audioTracks.back().id);
        s.selection().setSelected(EditorSelection::Slot::audioClip, song.id);
    });

    RecordingProject cut = EditorScreenFixture::recordingProject(60);
    AudioClip first = audioPiece(0, 4, 0), second = audioPiece(4, 9, 4), third = audioPiece(9.002, 15, 9.002);
    second.fadeOut = 0.5;
    cut.audioTracks = {audioTrack(AudioTrackKind::imported, "Voice-over", {first, second, third})};
    picture("audio-selected-piece", cut, InspectorTab::audio, 1100, [&](EditorSession& s) {
        s.selection().setSelected(EditorSelection::Slot::audioTrack, cut.audioTracks[0].id);
        s.selection().setSelected(EditorSelection::Slot::audioClip, second.id);
    });

    RecordingProject quiet = EditorScreenFixture::recordingProject(60);
    quiet.audioDuckingSettings.isEnabled = false;
    picture("audio-ducking-off", quiet, InspectorTab::audio, 700, {});

    RecordingProject keys = EditorScreenFixture::recordingProject(60);
    picture("keyboard-default", keys, InspectorTab::keyboard, 900, {});

    RecordingProject sounds = keys;
    sounds.keyboardOverlaySettings.keySoundPack = KeySoundPack::brown;
    sounds.keyboardOverlaySettings.keySoundIsDetached = true;
    sounds.keyboardOverlaySettings.labelScale = 1.4;
    picture("keyboard-key-sound-piece", sounds, InspectorTab::keyboard, 1300, {});

    RecordingProject hidden = keys;
    hidden.keyboardOverlaySettings.isVisible = false;
    hidden.keyboardOverlaySettings.keySoundPack = KeySoundPack::nkCream;
    picture("keyboard-shortcuts-hidden", hidden, InspectorTab::keyboard, 900, {});

    return failures == 0 ? 0 : 1;
}
