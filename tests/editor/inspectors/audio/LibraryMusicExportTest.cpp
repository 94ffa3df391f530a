// The Audio tab in the editor window: a recorded project is opened, the tab is chosen with the
// mouse, a library track is added at the playhead with a click, and the exported movie carries
// that music from the playhead on and silence before it.
#include "editor/inspectors/audio/AudioInspector.h"
#include "editor/screen/InspectorSwitcher.h"
#include "support/EditorWindow.h"
#include "ui/controls/SettingSlider.h"

#include "AudioInspectorFixture.h"

#include <QProcess>
#include <QTest>

namespace pal {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The loudest sample of the movie's sound between two times, 0 to 1.
double loudest(const fs::path& movie, double from, double to)
{
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-i", QString::fromStdString(movie.string()), "-ss", QString::number(from), "-to",
                            QString::number(to), "-vn", "-ac", "1", "-ar", "8000", "-f", "s16le", "-"});
    EXPECT_TRUE(ffmpeg.waitForFinished(120'000));
    const QByteArray pcm = ffmpeg.readAllStandardOutput();
    EXPECT_GT(pcm.size(), 1000) << ffmpeg.readAllStandardError().toStdString();
    double peak = 0;
    const auto* samples = reinterpret_cast<const std::int16_t*>(pcm.constData());
    for (qsizetype i = 0; i < pcm.size() / 2; ++i)
        peak = std::max(peak, std::abs(samples[i]) / 32768.0);
    return peak;
}

TEST(LibraryMusicExport, LibraryMusicAddedInTheEditorIsHeardInTheExportFromThePlayhead)
{
    testing::EditorScreenFixture fixture;
    const testing::OpenEditorWindow editor(fixture, "Tour", testing::EditorScreenFixture::recordingProject(4), 4, 1.5);
    const auto& view = editor.view;
    EditorSession& session = editor.session();

    InspectorPanel& column = view->inspectorPanel();
    QTest::mouseClick(column.tabButton(InspectorTab::audio), Qt::LeftButton);
    auto* audio = qobject_cast<AudioInspector*>(column.inspector(InspectorTab::audio));
    ASSERT_NE(audio, nullptr);
    QAbstractButton* add = nullptr;
    // A library row's "Add" (the drop zone above the library is named "Add an audio file").
    for (PlainTextButton* button : audio->findChildren<PlainTextButton*>())
        if (button->accessibleName().startsWith("Add ") && !add)
            add = button;
    ASSERT_NE(add, nullptr);
    // From the keyboard: Space on the focused button adds the music rather than starting playback.
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    add->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(add->hasFocus());
    QTest::keyClick(add, Qt::Key_Space);
    EXPECT_FALSE(session.viewModel().isPlaying());
    ASSERT_TRUE(testing::waitFor([&] { return audio->pendingCopies() == 0 && !session.document().project().audioTracks.empty(); }, 60s))
        << audio->importError().value_or("no error").toStdString();
    const AudioTrack music = session.document().project().audioTracks[0];
    EXPECT_DOUBLE_EQ(music.clips[0].timelineStart, 1.5);
    EXPECT_DOUBLE_EQ(music.clips[0].timelineEnd, 4.0);
    // Louder than the library's default, so it stands clear of the encoder's noise.
    testing::InspectorSessionFixture::drag(testing::InspectorSessionFixture::slider(*audio, "Volume"), 1.0);
    ASSERT_TRUE(session.document().save());

    const fs::path output = fixture.folder() / "Tour.mp4";
    ASSERT_TRUE(testing::exportSavedProject(editor.package, output)) << "export did not finish";

    EXPECT_LT(loudest(output, 0.0, 1.2), 0.01) << "nothing before the playhead";
    EXPECT_GT(loudest(output, 2.0, 3.6), 0.05) << "the music from the playhead on";
}

} // namespace
} // namespace pal
