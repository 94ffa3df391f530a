// Music from the library and audio files brought into the project through the Audio tab: the copy
// lands in the package before the project names it, the new track and piece lie at the playhead and
// are selected, a refused or failed import says why and leaves neither a track nor a copy, and the
// library's previews play one at a time and stop when the tab goes.
#include "editor/inspectors/audio/AudioInspector.h"
#include "editor/inspectors/support/InspectorChrome.h"
#include "editor/inspectors/support/MediaDropZone.h"
#include "editor/model/EditorViewModel.h"
#include "platform/audio/AudioOutput.h"
#include "support/EventLoopWait.h"

#include "AudioInspectorFixture.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include <sys/stat.h>

namespace pal {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Slot = EditorSelection::Slot;

class AudioImportTest : public testing::InspectorSessionFixture {
protected:
    AudioInspector& inspect(std::vector<AudioLibraryItem> library = AudioLibraryItem::all(),
                            AudioOutput::Backend backend = AudioOutput::Backend::nullManual)
    {
        open(project(60));
        output = AudioOutput::create(backend);
        panel = std::make_unique<AudioInspector>(session->context(), std::move(library), *output);
        panel->resize(320, 1200);
        return *panel;
    }
    void playheadAt(double seconds) { session->viewModel().playbackClock().setCurrentTime(seconds); }
    // Waits until the copies under way have finished.
    void finishCopies() { ASSERT_TRUE(pal::testing::waitFor([&] { return panel->pendingCopies() == 0; }, 60s)); }
    std::vector<fs::path> copiesInPackage()
    {
        std::vector<fs::path> files;
        const fs::path folder = package() / "media" / "audio";
        if (fs::exists(folder))
            for (const auto& entry : fs::directory_iterator(folder))
                files.push_back(entry.path());
        return files;
    }
    const AudioLibraryItem& firstItem()
    {
        const auto& all = AudioLibraryItem::all();
        EXPECT_FALSE(all.empty()) << "the bundled music library";
        return all.front();
    }

    std::unique_ptr<AudioOutput> output;
    std::unique_ptr<AudioInspector> panel;
};

TEST_F(AudioImportTest, LibraryMusicLoopsFromThePlayheadToTheEndAndIsSelected)
{
    const struct {
        double playhead, start, end;
    } cases[] = {{12, 12, 60}, {60, 60, 60.15}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.playhead);
        inspect();
        playheadAt(c.playhead);
        panel->addLibraryTrack(firstItem());
        finishCopies();
        ASSERT_EQ(current().audioTracks.size(), 1u);
        const AudioTrack& track = current().audioTracks[0];
        EXPECT_EQ(track.kind, AudioTrackKind::library);
        EXPECT_EQ(track.role, AudioTrackRole::music);
        EXPECT_EQ(track.timeBase, AudioTimeBase::outputLocked);
        EXPECT_EQ(track.name, firstItem().title);
        EXPECT_EQ(track.libraryID, firstItem().id);
        EXPECT_DOUBLE_EQ(track.volume, 0.2);
        EXPECT_TRUE(track.isDetached);
        ASSERT_EQ(track.clips.size(), 1u);
        EXPECT_DOUBLE_EQ(track.clips[0].timelineStart, c.start);
        EXPECT_NEAR(track.clips[0].timelineEnd, c.end, 1e-9);
        EXPECT_TRUE(track.clips[0].loops);
        EXPECT_EQ(track.clips[0].fadeIn + track.clips[0].fadeOut, 0);
        EXPECT_TRUE(fs::is_regular_file(package() / track.mediaPath)) << "the package holds its own copy";
        EXPECT_EQ(selection().selectedAudioTrackID(), track.id);
        EXPECT_EQ(selection().selectedAudioClipID(), track.clips[0].id);
        EXPECT_EQ(sections(*panel).first(), QString::fromStdString(track.name)) << "the new track's controls show";
        EXPECT_EQ(saved().audioTracks.size(), 1u);
        panel.reset();
        session.reset();
    }
}

TEST_F(AudioImportTest, AnImportedFilePlaysOnceFromThePlayheadCutAtTheEnd)
{
    const struct {
        double seconds, end;
    } cases[] = {{20, 25}, {90, 60}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        const fs::path tone = fixture.media.sineTone("Narration " + std::to_string(int(c.seconds)) + ".wav", c.seconds, 48000, 440, 0.3, 0.3);
        const fs::path other = fixture.media.sineTone("Other.wav", 3, 48000, 220, 0.3, 0.3);
        inspect();
        playheadAt(5);
        panel->importPickedFiles({tone, other});
        finishCopies();
        ASSERT_EQ(current().audioTracks.size(), 1u) << "only the first file is imported";
        const AudioTrack& track = current().audioTracks[0];
        EXPECT_EQ(track.kind, AudioTrackKind::imported);
        EXPECT_EQ(track.name, tone.stem().string());
        EXPECT_FALSE(track.libraryID.has_value());
        EXPECT_DOUBLE_EQ(track.volume, 0.2);
        EXPECT_DOUBLE_EQ(track.clips[0].timelineStart, 5);
        EXPECT_NEAR(track.clips[0].timelineEnd, c.end, 0.05);
        EXPECT_FALSE(track.clips[0].loops);
        EXPECT_EQ(copiesInPackage(), std::vector<fs::path>{package() / track.mediaPath});
        EXPECT_EQ(selection().selectedAudioClipID(), track.clips[0].id);
        panel.reset();
        session.reset();
    }
}

TEST_F(AudioImportTest, TheZoneTakesSoundAndMoviesByWhatTheyHoldAndHandsOnTheFirstOnly)
{
    const struct {
        const char* name;
        std::function<fs::path(test::MediaFixtures&)> file;
        bool taken;
    } cases[] = {
        {"a sound file", [](test::MediaFixtures& m) { return m.sineTone("Tone.wav", 1, 48000, 440, 0.3, 0.3); }, true},
        {"a sound file with a name that says nothing", [](test::MediaFixtures& m) {
             const fs::path tone = m.sineTone("Unnamed.wav", 1, 48000, 440, 0.3, 0.3);
             fs::rename(tone, tone.parent_path() / "Unnamed.take");
             return tone.parent_path() / "Unnamed.take";
         }, true},
        {"an MP4 movie", [](test::MediaFixtures& m) { return m.patternVideo("Clip.mp4", 30, 0.5); }, true},
        {"a QuickTime movie", [](test::MediaFixtures& m) { return m.patternVideo("Clip.mov", 30, 0.5); }, true},
        {"a text file", [](test::MediaFixtures& m) { return m.textFile("Notes.txt", "not a sound"); }, false},
    };
    inspect();
    auto* zone = panel->findChild<MediaDropZone*>();
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(zone->title(), "Add an audio file");
    std::vector<fs::path> files;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        files.push_back(c.file(fixture.media));
        const QUrl url = QUrl::fromLocalFile(QString::fromStdString(files.back().string()));
        EXPECT_EQ(zone->acceptedFiles({url}).size(), c.taken ? 1u : 0u);
    }

    // A drop of the text file and two sounds imports the first sound alone.
    playheadAt(5);
    zone->takeUrls({QUrl::fromLocalFile(QString::fromStdString(files[4].string())),
                    QUrl::fromLocalFile(QString::fromStdString(files[0].string())),
                    QUrl::fromLocalFile(QString::fromStdString(files[1].string()))});
    finishCopies();
    ASSERT_EQ(current().audioTracks.size(), 1u);
    EXPECT_EQ(current().audioTracks[0].name, "Tone");
}

// A file chosen in the zone's file dialog that it can't take (the dialog lets a name be typed past its
// filter) gets the zone's notice, as a drop of one does, and adds nothing.
TEST_F(AudioImportTest, AChosenFileTheZoneCantTakeSaysSo)
{
    const struct {
        const char* name;
        std::function<fs::path(test::MediaFixtures&)> file;
    } cases[] = {
        {"a text file", [](test::MediaFixtures& m) { return m.textFile("Notes.txt", "not a sound"); }},
        {"a named pipe called like a song", [](test::MediaFixtures& m) {
             const fs::path pipe = m.folder() / "Song.mp3";
             EXPECT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
             return pipe;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = c.file(fixture.media);
        inspect();
        auto* zone = panel->findChild<MediaDropZone*>();
        ASSERT_NE(zone, nullptr);
        bool chosen = false;
        QTimer chooser;
        QObject::connect(&chooser, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // The name typed into the dialog's file field, then Open.
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (chosen || !name) {
                dialog->reject(); // no field, or Open didn't close it: fail below instead of waiting for good
                return;
            }
            chosen = true;
            name->setText(QString::fromStdString(file.string()));
            static_cast<QDialog*>(dialog)->accept();
        });
        chooser.start(20);
        zone->click();
        chooser.stop();
        EXPECT_TRUE(chosen);
        EXPECT_EQ(zone->notice().toStdString(), MediaDropZone::unsupportedNotice().toStdString());
        EXPECT_EQ(panel->pendingCopies(), 0);
        EXPECT_TRUE(current().audioTracks.empty());
        EXPECT_TRUE(copiesInPackage().empty());
        panel.reset();
        session.reset();
    }
}

TEST_F(AudioImportTest, ARefusedImportSaysWhyAndLeavesNoTrackAndNoCopy)
{
    const struct {
        const char* name;
        std::function<fs::path(test::MediaFixtures&)> file;
        double playhead;
        QString message;
    } cases[] = {
        {"a movie without sound", [](test::MediaFixtures& m) { return m.patternVideo("Silent.mov", 30, 1.0); }, 5,
         "The selected file does not contain a readable audio track."},
        {"a file that is not media", [](test::MediaFixtures& m) { return m.textFile("Notes.m4a", "not a sound"); }, 5,
         "The selected file does not contain a readable audio track."},
        {"too little timeline after the playhead", [](test::MediaFixtures& m) { return m.sineTone("Late.wav", 2, 48000, 440, 0.3, 0.3); },
         59.9, "The selected audio duration could not be read."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = c.file(fixture.media);
        inspect();
        playheadAt(c.playhead);
        panel->importPickedFiles({file});
        finishCopies();
        EXPECT_TRUE(current().audioTracks.empty());
        EXPECT_TRUE(copiesInPackage().empty());
        EXPECT_EQ(panel->importError(), c.message);
        ASSERT_NE(panel->importAlert(), nullptr);
        EXPECT_TRUE(panel->importAlert()->isVisible());
        EXPECT_EQ(panel->importAlert()->windowTitle(), "Couldn't Add Audio");
        EXPECT_EQ(panel->importAlert()->text(), c.message);
        panel->importAlert()->button(QMessageBox::Ok)->click();
        EXPECT_EQ(panel->importError(), std::nullopt);
        EXPECT_TRUE(fs::is_regular_file(file)) << "the picked file is only read";
        panel.reset();
        session.reset();
    }
}

TEST_F(AudioImportTest, OneLibraryPreviewPlaysAtATimeAndStopsWhenTheTabGoes)
{
    const auto& all = AudioLibraryItem::all();
    ASSERT_GE(all.size(), 2u);
    AudioLibraryItem missing = all[0];
    missing.id = "missing";
    missing.fileName = "nowhere.m4a";
    inspect({all[0], all[1], missing});
    panel->show();
    const auto icons = [&] {
        QStringList symbols;
        for (GlassIconButton* button : panel->findChildren<GlassIconButton*>())
            symbols << button->symbol();
        return symbols;
    };
    panel->togglePreview(all[0]);
    EXPECT_EQ(panel->previewingLibraryID(), all[0].id);
    EXPECT_EQ(icons(), (QStringList{"pause.fill", "play.fill", "play.fill"}));
    panel->togglePreview(all[1]);
    EXPECT_EQ(panel->previewingLibraryID(), all[1].id);
    EXPECT_EQ(icons(), (QStringList{"play.fill", "pause.fill", "play.fill"}));
    panel->togglePreview(missing);
    EXPECT_EQ(panel->previewingLibraryID(), all[1].id) << "a missing file leaves the preview playing";
    panel->togglePreview(all[1]);
    EXPECT_EQ(panel->previewingLibraryID(), std::nullopt);
    EXPECT_EQ(icons(), (QStringList{"play.fill", "play.fill", "play.fill"}));

    panel->togglePreview(all[0]);
    panel->hide();
    EXPECT_EQ(panel->previewingLibraryID(), std::nullopt) << "leaving the tab stops the preview";

    panel->show();
    panel->togglePreview(all[0]);
    panel->addLibraryTrack(missing);
    EXPECT_EQ(panel->previewingLibraryID(), std::nullopt) << "adding stops the preview first";
    finishCopies();
    EXPECT_TRUE(current().audioTracks.empty()) << "an item without its file adds nothing";
    EXPECT_EQ(panel->importError(), std::nullopt);
}

TEST_F(AudioImportTest, WithoutASoundServerOrAManifestTheLibrarySaysSo)
{
    inspect(AudioLibraryItem::all(), AudioOutput::Backend::nullRealtime);
    for (GlassIconButton* button : panel->findChildren<GlassIconButton*>()) {
        EXPECT_FALSE(button->isEnabled());
        EXPECT_EQ(button->toolTip(), "Previews need a running sound server.");
    }
    panel.reset();
    session.reset();

    inspect({});
    QStringList notes;
    for (InspectorNote* note : panel->findChildren<InspectorNote*>())
        notes << note->text();
    EXPECT_TRUE(notes.contains("The bundled music manifest could not be loaded."));
}

} // namespace
} // namespace pal
