// Pictures and movies brought in through the Overlays tab, and the finished frame at the playhead
// captured as a picture: copies land in the package's media folder, each file is its overlay at the
// playhead of its turn, a movie lasts as long as it plays (at most 4 s), the first failure stops the
// rest and shows its line, and a capture renders off the main thread with "Current Frame" disabled
// meanwhile.
#include "editor/preview/StageMediaImport.h"
#include "features/overlays/MediaOverlayEngine.h"
#include "platform/media/MediaFixtures.h"
#include "support/LogLines.h"

#include "OverlayInspectorFixture.h"

#include <QAction>
#include <QBuffer>
#include <QFileDialog>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QDropEvent>

#include <fstream>

namespace pal {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool logged(const pal::testing::LogLines& log, const QString& text)
{
    for (const QString& line : log.lines())
        if (line.contains(text))
            return true;
    return false;
}

class OverlayImportTest : public testing::OverlayInspectorFixture {
protected:
    fs::path picture(const std::string& name)
    {
        const fs::path path = fixture.folder() / name;
        QImage image(32, 24, QImage::Format_ARGB32);
        image.fill(QColor(40, 120, 200));
        EXPECT_TRUE(image.save(QString::fromStdString(path.string())));
        return path;
    }
    std::vector<std::string> mediaFiles()
    {
        std::vector<std::string> names;
        const fs::path folder = package() / "media";
        if (fs::is_directory(folder))
            for (const auto& entry : fs::directory_iterator(folder))
                names.push_back(entry.path().filename().string());
        std::ranges::sort(names);
        return names;
    }
    // A session over a package that holds its screen recording, for frames to be rendered from.
    MediaOverlayInspector& inspectRecorded(double seconds)
    {
        RecordingProject project = testing::EditorScreenFixture::recordingProject(seconds);
        const fs::path recorded = fixture.package("Recorded", project, seconds);
        panel.reset();
        session = fixture.session(testing::EditorScreenFixture::loaded(project), recorded, clock);
        m_recorded = recorded;
        return show();
    }
    void finishCapture() { ASSERT_TRUE(pal::testing::waitFor([&] { return !panel->isCapturingFrame(); }, 120s)); }
    const fs::path& recordedPackage() const { return m_recorded; }
    QString errorLine() { return panel->importError().value_or(QString()); }

private:
    fs::path m_recorded;
};

TEST_F(OverlayImportTest, FilesAreCopiedAndAddedOneAfterTheOtherUntilOneFails)
{
    inspect();
    playheadAt(5);
    const fs::path first = picture("first.png");
    const fs::path third = picture("third.png");
    pal::testing::LogLines log;
    panel->importFiles({first, fixture.folder() / "vanished.png", third});
    finishImports();
    ASSERT_EQ(current().mediaOverlays.size(), 1u);
    EXPECT_EQ(overlay(0).mediaPath, "media/first.png");
    EXPECT_EQ(overlay(0).zIndex, 1);
    EXPECT_DOUBLE_EQ(overlay(0).startTime, 5);
    EXPECT_DOUBLE_EQ(overlay(0).duration, 3);
    EXPECT_EQ(overlay(0).cornerRadius, 8);
    EXPECT_EQ(selection().selectedOverlayID(), overlay(0).id);
    EXPECT_EQ(mediaFiles(), std::vector<std::string>{"first.png"}) << "the file after the failure is not copied";
    EXPECT_EQ(errorLine(), "Couldn't copy that file into the project.");
    EXPECT_TRUE(showsText("Couldn't copy that file into the project."));
    EXPECT_TRUE(logged(log, "Overlay import failed:"));

    // The next import starts without the line; the same name again gets a name of its own.
    panel->importFiles({first});
    EXPECT_FALSE(panel->importError());
    finishImports();
    EXPECT_FALSE(showsText("Couldn't copy that file into the project."));
    EXPECT_EQ(mediaFiles(), (std::vector<std::string>{"first-2.png", "first.png"}));
    EXPECT_EQ(overlay(1).zIndex, 2);
    EXPECT_EQ(rowTitles(), (std::vector<QString>{"first-2.png", "first.png"}));
}

TEST_F(OverlayImportTest, TheLineAboutARefusedFileGoesWhenAnOverlayArrivesFromTheStage)
{
    inspect();
    panel->importFiles({fixture.folder() / "vanished.png"});
    finishImports();
    ASSERT_EQ(errorLine(), "Couldn't copy that file into the project.");

    // An edit that adds no overlay leaves the line where it is.
    ProjectDocument& document = session->context().document;
    document.modify([](RecordingProject& project) { project.canvas.padding += 8; });
    EXPECT_TRUE(panel->importError());

    // A picture pasted or dropped on the stage is added, so the line no longer describes the tab.
    const StageMediaImport pasted = addOverlayMedia(document, {picture("pasted.png")}, 0, 10);
    ASSERT_EQ(pasted.added.size(), 1u) << pasted.error.toStdString();
    EXPECT_FALSE(panel->importError());
    EXPECT_FALSE(showsText("Couldn't copy that file into the project."));
}

TEST_F(OverlayImportTest, AMovieLastsAsLongAsItPlaysAndAtMostFourSeconds)
{
    const struct {
        const char* name;
        double seconds;
        double duration;
    } cases[] = {
        {"short.mp4", 2, 2},
        {"long.mov", 10, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        inspect();
        playheadAt(5);
        panel->importFiles({fixture.media.frameNumberVideo(c.name, 30, c.seconds, 30)});
        finishImports();
        ASSERT_EQ(current().mediaOverlays.size(), 1u);
        EXPECT_FALSE(panel->importError());
        EXPECT_DOUBLE_EQ(overlay(0).startTime, 5);
        EXPECT_NEAR(overlay(0).duration, c.duration, 0.05);
        EXPECT_NEAR(overlay(0).sourceDuration.value_or(-1), c.seconds, 0.05);
        EXPECT_EQ(overlay(0).mediaPath, std::string("media/") + c.name);
        EXPECT_EQ(row(QString::fromLatin1(c.name))->subtitleLabel()->text(), c.duration > 3 ? "4s" : "2s");
    }
}

TEST_F(OverlayImportTest, AFileThatIsNoPictureOrMovieIsRefusedAndItsCopyRemoved)
{
    for (const char* name : {"notes.png", "notes.m4v"}) {
        SCOPED_TRACE(name);
        inspect();
        pal::testing::LogLines log;
        panel->importFiles({fixture.media.textFile(name, "not media")});
        finishImports();
        EXPECT_TRUE(current().mediaOverlays.empty());
        EXPECT_TRUE(mediaFiles().empty());
        EXPECT_EQ(errorLine(), "That file isn't a picture or movie that can be shown.");
        EXPECT_TRUE(logged(log, "Overlay import refused:"));
    }
}

TEST_F(OverlayImportTest, TheFileDialogsResultIsImportedOrReportedAsUnreadable)
{
    inspect();
    panel->importAction()->trigger();
    QFileDialog* dialog = panel->importDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->nameFilters().join(' ').contains("*.png"));
    EXPECT_TRUE(dialog->nameFilters().join(' ').contains("*.mov"));
    dialog->reject();

    pal::testing::LogLines log;
    panel->handleImporterResult(std::unexpected(std::string("permission denied")));
    EXPECT_EQ(errorLine(), "Couldn't read that file.");
    EXPECT_TRUE(logged(log, "Overlay import failed: permission denied"));
    EXPECT_TRUE(current().mediaOverlays.empty());
    panel->handleImporterResult(picture("chosen.png"));
    finishImports();
    EXPECT_FALSE(panel->importError());
    ASSERT_EQ(current().mediaOverlays.size(), 1u);
    EXPECT_EQ(overlay(0).mediaPath, "media/chosen.png");
}

TEST_F(OverlayImportTest, DropZonesTakeOnlyTheKindsOfferedAndSaySoAfterADropOfNone)
{
    inspect();
    MediaDropZone* zone = dropZone();
    ASSERT_NE(zone, nullptr);
    const fs::path png = picture("drop.png");
    const fs::path text = fixture.media.textFile("notes.txt", "hello");
    const QUrl pngUrl = QUrl::fromLocalFile(QString::fromStdString(png.string()));
    const QUrl textUrl = QUrl::fromLocalFile(QString::fromStdString(text.string()));
    EXPECT_EQ(zone->acceptedFiles({textUrl, pngUrl}), std::vector<fs::path>{png});
    // Only pictures this program can read are offered.
    for (const QString& suffix : MediaOverlayInspector::allowedSuffixes()) {
        if (!MediaOverlayEngine::isVideoPath(("a." + suffix).toStdString())) {
            EXPECT_TRUE(QImageReader::supportedImageFormats().contains(suffix.toLatin1())) << suffix.toStdString();
        }
    }

    // Drops as the window system delivers them: the drag of files is taken, whatever they are.
    const auto dropOn = [](MediaDropZone& target, const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        const QPoint middle = target.rect().center();
        QDragEnterEvent enter(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&target, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(middle), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&target, &drop);
    };
    dropOn(*zone, {textUrl});
    EXPECT_EQ(zone->notice(), "That file type isn't supported here.");
    EXPECT_EQ(zone->accessibleDescription(), zone->notice());
    EXPECT_TRUE(current().mediaOverlays.empty());
    EXPECT_TRUE(mediaFiles().empty());

    // A drop with something usable takes it and the notice goes at once.
    dropOn(*zone, {textUrl, pngUrl});
    EXPECT_TRUE(zone->notice().isEmpty());
    finishImports();
    ASSERT_EQ(current().mediaOverlays.size(), 1u);
    EXPECT_EQ(overlay(0).mediaPath, "media/drop.png");

    // Left alone, a notice goes by itself.
    zone = dropZone();
    ASSERT_NE(zone, nullptr);
    dropOn(*zone, {textUrl});
    EXPECT_FALSE(zone->notice().isEmpty());
    EXPECT_TRUE(pal::testing::waitFor([&] { return zone->notice().isEmpty(); }, 30s));
}

TEST_F(OverlayImportTest, CapturingTheCurrentFrameStoresItUnderThePlayheadsMilliseconds)
{
    inspectRecorded(20);
    session->viewModel().playbackClock().setCurrentTime(12.3456);
    panel->captureAction()->trigger();
    EXPECT_TRUE(panel->isCapturingFrame());
    EXPECT_FALSE(panel->captureAction()->isEnabled()) << "one capture at a time";
    EXPECT_TRUE(panel->importAction()->isEnabled());
    finishCapture();
    EXPECT_TRUE(panel->captureAction()->isEnabled());
    panel->captureCurrentFrame();
    finishCapture();
    ASSERT_EQ(current().mediaOverlays.size(), 2u);
    EXPECT_EQ(overlay(0).mediaPath, "media/frame-12345.png");
    EXPECT_EQ(overlay(1).mediaPath, "media/frame-12345-2.png");
    EXPECT_FALSE(panel->importError());
    EXPECT_FALSE(overlay(1).effect);
    EXPECT_DOUBLE_EQ(overlay(1).startTime, 12.3456);
    EXPECT_DOUBLE_EQ(overlay(1).duration, 3);
    EXPECT_EQ(overlay(1).zIndex, 2);
    EXPECT_EQ(selection().selectedOverlayID(), overlay(1).id);
    // The file is the finished frame: a PNG as large as the native export's canvas.
    const QImage frame(QString::fromStdString((recordedPackage() / "media" / "frame-12345.png").string()));
    ASSERT_FALSE(frame.isNull());
    EXPECT_GT(frame.width(), 0);
    EXPECT_GE(frame.height(), 32);
}

TEST_F(OverlayImportTest, AFailedCaptureOrWriteSaysSoAndAddsNothing)
{
    // No screen recording in the package: nothing to render.
    inspect();
    const Uuid selected = Uuid::random();
    selection().setSelected(EditorSelection::Slot::zoom, selected);
    pal::testing::LogLines log;
    panel->captureCurrentFrame();
    finishCapture();
    EXPECT_EQ(errorLine(), "Couldn't capture the current frame.");
    EXPECT_TRUE(logged(log, "Frame capture failed:"));
    EXPECT_TRUE(current().mediaOverlays.empty());
    EXPECT_EQ(selection().selectedZoomID(), selected) << "the selection stays as it was";

    // The media folder's place taken by a file: the frame can't be written.
    const QByteArray png = [] {
        QImage image(4, 4, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }();
    {
        std::ofstream blocker(package() / "media");
        blocker << "not a folder";
    }
    EXPECT_EQ(panel->addFrameOverlay(png, 1.5), "Couldn't add that frame as an overlay.");
    EXPECT_TRUE(logged(log, "Frame-overlay import failed:"));
    EXPECT_TRUE(current().mediaOverlays.empty());
    EXPECT_EQ(selection().selectedZoomID(), selected);

    // With the folder back, the frame is written.
    fs::remove(package() / "media");
    EXPECT_EQ(panel->addFrameOverlay(png, 1.5), std::nullopt);
    EXPECT_TRUE(fs::exists(package() / "media" / "frame-1500.png"));
}

} // namespace
} // namespace pal
