// A recorded-looking package exported through the coordinator with the real renderer and mixdown.
#include "export/ExportCoordinator.h"
#include "export/ExportFrameRenderers.h"
#include "export/ExportPipelines.h"
#include "platform/media/H264MovieWriter.h"
#include "platform/media/MediaFixtures.h"
#include "project/RecordedEventFiles.h"
#include "platform/media/VideoFrameReader.h"
#include "render/FrameRenderer.h"
#include "support/DamagedPictures.h"
#include "support/PointerEvents.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>

#include <algorithm>
#include <fstream>
#include <functional>

namespace pal {
namespace {

namespace fs = std::filesystem;
using test::MediaFixtures;

QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(120'000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Mean absolute difference per channel, 0 to 255.
double meanDifference(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    if (x.size() != y.size())
        return 255;
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            sum += std::abs(qRed(p[col]) - qRed(q[col])) + std::abs(qGreen(p[col]) - qGreen(q[col]))
                + std::abs(qBlue(p[col]) - qBlue(q[col]));
    }
    return sum / (3.0 * x.width() * x.height());
}

// A package with a screen recording with a moving pattern, a camera and a microphone, all
// `seconds` long, and its project with the full look: gradient, padding, rounded corners, shadow,
// the camera bubble and the microphone's track.
RecordingProject lookedProject(MediaFixtures& package, double seconds)
{
    EXPECT_FALSE(package.patternVideo("screen.mov", 30, seconds, {320, 180}).empty());
    EXPECT_FALSE(package.patternVideo("camera.mov", 30, seconds, {160, 120}).empty());
    EXPECT_FALSE(package.sineTone("microphone.m4a", seconds, 48000, 440, 0.3, 0.3).empty());
    RecordingProject project;
    project.source = {320, 180, 30};
    project.trimRange = {0, seconds};
    project.media.screen = "screen.mov";
    project.media.camera = "camera.mov";
    project.media.microphone = "microphone.m4a";
    project.canvas.aspectRatio = CanvasAspectRatio::widescreen;
    project.canvas.background = {CanvasBackground::Gradient{{0.2, 0.1, 0.5, 1}, {0.9, 0.4, 0.3, 1}}};
    project.canvas.padding = 40;
    project.canvas.cornerRadius = 16;
    project.canvas.shadowEnabled = true;
    project.camera.enabled = true;
    AudioTrack microphone;
    microphone.id = Uuid::random();
    microphone.kind = AudioTrackKind::microphone;
    microphone.role = AudioTrackRole::voice;
    microphone.mediaPath = "microphone.m4a";
    project.audioTracks = std::vector{microphone};
    return project;
}

TEST(ExportEndToEnd, ARecordedPackageExportsWithItsLookSoundAndZoom)
{
    MediaFixtures package;
    // A 2 s screen recording with a moving pattern, a camera, a microphone, pointer moves and a click,
    // and key presses.
    RecordingProject project = lookedProject(package, 2.0);
    std::vector<CursorEvent> pointer;
    for (int i = 0; i <= 120; ++i)
        pointer.push_back(testing::move(i / 60.0, 0.3 + 0.003 * i, 0.4));
    pointer.push_back(testing::click(1.0, 0.66, 0.4));
    ASSERT_TRUE(writeCursorEventsFile(package.folder() / "cursor-events.json", pointer));
    KeyboardEvent press;
    press.id = Uuid::random();
    press.timestamp = 0.5;
    press.keyCode = 0;
    press.keyLabel = "A";
    press.modifiers = RecordedKeyModifiers(1); // command
    ASSERT_TRUE(writeKeyboardEventsFile(package.folder() / "keyboard-events.json", {press}));

    project.media.cursorEvents = "cursor-events.json";
    project.media.keyboardEvents = "keyboard-events.json";
    ZoomEvent zoom;
    zoom.id = Uuid::random();
    zoom.start = 0.3;
    zoom.peak = 1.0;
    zoom.end = 1.9;
    zoom.scale = 2.5;
    zoom.trackingMode = ZoomTrackingMode::cursor;
    project.zoomEvents = {zoom};

    const fs::path output = package.folder() / "Demo.mov"; // given the wrong extension on purpose
    ExportCoordinator coordinator([](const RecordingProject& p, const fs::path& pkg, const ExportConfiguration& c,
                                     const ExportProgressCallback& progress, std::stop_token stop) {
        return runExportPipeline(p, pkg, c, progress, stop, standardExportServices(frameRendererFactory()));
    });
    coordinator.start(project, package.folder(),
                      ExportConfiguration{ExportFormat::mp4, ExportResolutionPreset::native, 30, ExportQuality::balanced,
                                          output});
    const QDeadlineTimer deadline(300'000);
    while (coordinator.state().is<ExportState::Exporting>() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    coordinator.waitForWorker();
    QCoreApplication::processEvents();
    const auto* finished = coordinator.state().as<ExportState::Finished>();
    ASSERT_TRUE(finished) << "export did not finish";
    const fs::path movie = package.folder() / "Demo.mp4";
    EXPECT_EQ(finished->result.url, movie);
    EXPECT_TRUE(finished->result.warnings.empty());

    const QString streams = run("ffprobe", {"-v", "error", "-show_entries",
                                            "stream=codec_type,codec_name,profile,pix_fmt,width,height,nb_frames,color_space",
                                            "-of", "default=noprint_wrappers=1", QString::fromStdString(movie.string())});
    for (const char* line : {"codec_name=h264", "profile=High", "pix_fmt=yuv420p", "width=320", "height=180",
                             "nb_frames=60", "color_space=bt709", "codec_name=aac"})
        EXPECT_TRUE(streams.contains(line)) << line << " in\n" << streams.toStdString();

    // Each exported frame is the renderer's frame at its time: before the zoom, at its peak and after
    // it (the screen's pictures change size as the zoom starts and ends); the peak is not the frame
    // without the zoom.
    FrameRenderer zoomed(project, package.folder(), QSize(320, 180));
    RecordingProject withoutZoom = project;
    withoutZoom.zoomEvents.clear();
    FrameRenderer unzoomed(withoutZoom, package.folder(), QSize(320, 180));
    const struct {
        int frame;
        bool zoomedIn;
    } frames[] = {{6, false}, {30, true}, {58, false}};
    for (const auto& c : frames) {
        const double t = c.frame / 30.0;
        const fs::path still = package.folder() / ("frame" + std::to_string(c.frame) + ".png");
        run("ffmpeg", {"-v", "error", "-i", QString::fromStdString(movie.string()), "-vf",
                       QString("select=eq(n\\,%1)").arg(c.frame), "-frames:v", "1",
                       QString::fromStdString(still.string())});
        const QImage exported(QString::fromStdString(still.string()));
        ASSERT_FALSE(exported.isNull()) << "frame " << c.frame;
        const QImage expected = zoomed.renderAt(t, false).value_or(QImage());
        ASSERT_FALSE(expected.isNull()) << "frame " << c.frame;
        const double toExpected = meanDifference(exported, expected);
        EXPECT_LT(toExpected, 6.0) << "frame " << c.frame;
        if (c.zoomedIn) {
            const QImage plain = unzoomed.renderAt(t, false).value_or(QImage());
            EXPECT_GT(meanDifference(exported, plain), 3 * toExpected) << "frame " << c.frame;
        }
    }
    EXPECT_FALSE(fs::exists(package.folder() / "Demo.mov"));
}

// A project of a 160×90 "screen.mov" lasting `seconds`.
RecordingProject screenOnlyProject(double seconds)
{
    RecordingProject project;
    project.source = {160, 90, 30};
    project.trimRange = {0, seconds};
    project.media.screen = "screen.mov";
    project.canvas.aspectRatio = CanvasAspectRatio::widescreen;
    return project;
}

MediaOverlay mediaOverlayOf(const std::string& file, double start, double duration)
{
    MediaOverlay overlay;
    overlay.id = Uuid::random();
    overlay.mediaPath = file;
    overlay.startTime = start;
    overlay.duration = duration;
    overlay.frame = {0.1, 0.1, 0.3, 0.3};
    return overlay;
}

TEST(ExportEndToEnd, APictureOfTheProjectThatDoesNotDecodeFailsTheExportWithItsName)
{
    MediaFixtures package;
    ASSERT_FALSE(package.patternVideo("screen.mov", 30, 1.0, {160, 90}).empty());
    fs::create_directories(package.folder() / "media");
    const QByteArray cut = testing::pictureCutInHalf("PNG");
    std::ofstream(package.folder() / "media/cut.png", std::ios::binary).write(cut.constData(), cut.size());

    const RecordingProject base = screenOnlyProject(1.0);
    const MediaOverlay overlay = mediaOverlayOf("media/cut.png", 0.5, 0.5);
    struct Case {
        const char* name;
        std::function<void(RecordingProject&)> change;
        std::string file = "media/cut.png";
    };
    const Case cases[] = {
        {"background", [](RecordingProject& p) { p.canvas.background = {CanvasBackground::Image{"media/cut.png"}}; }},
        {"overlay shown from half way", [&](RecordingProject& p) { p.mediaOverlays = std::vector{overlay}; }},
        // Taken away after the project was opened.
        {"screen recording gone", [](RecordingProject& p) { p.media.screen = "gone.mov"; }, "gone.mov"},
    };
    for (const auto format : {ExportFormat::mp4, ExportFormat::gif}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            RecordingProject project = base;
            c.change(project);
            const fs::path output = package.folder() / (format == ExportFormat::mp4 ? "Demo.mp4" : "Demo.gif");
            const auto result = runExportPipeline(
                project, package.folder(),
                ExportConfiguration{format, ExportResolutionPreset::native, 10, ExportQuality::balanced, output}, {}, {},
                standardExportServices(frameRendererFactory()));
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error().kind, ExportPipelineError::Kind::renderFailed);
            EXPECT_EQ(result.error().unreadableFile, c.file);
            EXPECT_EQ(ExportCoordinator::failureMessageFor(result.error()),
                      "Export failed: “" + fs::path(c.file).filename().string() + "” couldn't be read.");
            EXPECT_FALSE(fs::exists(output));
        }
    }
}

// How many frames (video) or seconds of sound (audio) ffmpeg decodes from a file, errors and all.
double decodedAmount(const fs::path& file, bool video)
{
    QProcess ffprobe;
    ffprobe.start("ffprobe", {"-v", "quiet", "-count_frames", "-select_streams", video ? "v:0" : "a:0", "-show_entries",
                              video ? "stream=nb_read_frames" : "packet=pts_time", "-of", "csv=p=0",
                              QString::fromStdString(file.string())});
    EXPECT_TRUE(ffprobe.waitForFinished(60'000));
    const QStringList lines = QString::fromUtf8(ffprobe.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    if (video)
        return lines.isEmpty() ? 0 : lines.front().toDouble();
    double last = 0;
    for (const QString& line : lines)
        last = std::max(last, line.toDouble());
    return last;
}

// A file of the project that decodes at first and then stops, cut short as a full disk or a copy
// that broke off leaves it, fails the export with its name; no movie is left where the export goes.
TEST(ExportEndToEnd, AFileThatStopsDecodingPartWayFailsTheExportWithItsName)
{
    MediaFixtures package;
    ASSERT_FALSE(package.patternVideo("screen.mov", 30, 2.0, {160, 90}).empty());
    fs::create_directories(package.folder() / "media");
    // Their index first, so that what is cut off is only the later samples.
    const fs::path clip = package.make("whole-clip.mp4", {"-f", "lavfi", "-i", "testsrc2=s=96x64:r=30:d=2", "-c:v",
                                                          "libx264", "-g", "10", "-movflags", "+faststart"});
    const fs::path voice = package.make("whole-voice.m4a", {"-f", "lavfi", "-i", "sine=frequency=440:duration=2:sample_rate=48000",
                                                            "-c:a", "aac", "-movflags", "+faststart"});
    const fs::path mp3 = package.make("whole-voice.mp3", {"-f", "lavfi", "-i", "sine=frequency=440:duration=2:sample_rate=48000",
                                                          "-c:a", "libmp3lame", "-b:a", "64k"});
    for (const auto& [whole, cut] : {std::pair{clip, "media/clip.mp4"}, std::pair{voice, "media/voice.m4a"},
                                     std::pair{mp3, "media/voice.mp3"}})
        ASSERT_FALSE(package.cutShort(whole, cut, 0.5).empty());
    // Each decodes part of the way, no further.
    const double clipFrames = decodedAmount(package.folder() / "media/clip.mp4", true);
    EXPECT_GT(clipFrames, 5);
    EXPECT_LT(clipFrames, 45);
    for (const char* sound : {"media/voice.m4a", "media/voice.mp3"}) {
        const double seconds = decodedAmount(package.folder() / sound, false);
        EXPECT_GT(seconds, 0.3) << sound;
        EXPECT_LT(seconds, 1.5) << sound;
    }

    const RecordingProject base = screenOnlyProject(2.0);
    MediaOverlay overlay = mediaOverlayOf("media/clip.mp4", 0, 2.0);
    overlay.sourceDuration = 2.0;
    const auto soundOf = [](const std::string& file) {
        AudioTrack track;
        track.id = Uuid::random();
        track.name = "Voice-over";
        track.kind = AudioTrackKind::microphone;
        track.role = AudioTrackRole::voice;
        track.mediaPath = file;
        return track;
    };
    struct Case {
        const char* name;
        std::function<void(RecordingProject&)> change;
        std::string file;
    };
    const Case cases[] = {
        {"overlay movie", [&](RecordingProject& p) { p.mediaOverlays = std::vector{overlay}; }, "clip.mp4"},
        {"AAC sound", [&](RecordingProject& p) { p.audioTracks = std::vector{soundOf("media/voice.m4a")}; }, "voice.m4a"},
        {"MP3 sound", [&](RecordingProject& p) { p.audioTracks = std::vector{soundOf("media/voice.mp3")}; }, "voice.mp3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingProject project = base;
        c.change(project);
        const fs::path output = package.folder() / "Demo.mp4";
        const auto result = runExportPipeline(
            project, package.folder(),
            ExportConfiguration{ExportFormat::mp4, ExportResolutionPreset::native, 30, ExportQuality::balanced, output},
            {}, {}, standardExportServices(frameRendererFactory()));
        EXPECT_FALSE(result.has_value());
        if (!result)
            EXPECT_EQ(ExportCoordinator::failureMessageFor(result.error()), "Export failed: “" + c.file + "” couldn't be read.");
        EXPECT_FALSE(fs::exists(output));
        fs::remove(output);
    }
}

// Share of the pixels in the middle quarter of a picture that are black.
double blackShareInTheMiddle(const QImage& picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    const QRect middle(image.width() * 3 / 8, image.height() * 3 / 8, image.width() / 4, image.height() / 4);
    int black = 0;
    for (int y = middle.top(); y <= middle.bottom(); ++y)
        for (int x = middle.left(); x <= middle.right(); ++x)
            black += qGray(image.pixel(x, y)) < 24;
    return double(black) / (middle.width() * middle.height());
}

// A screen recording that ends before the project does: past its end the card is black, not its
// last picture held, and the export says that the video ended early.
TEST(ExportEndToEnd, PastTheEndOfAScreenRecordingCutShortTheCardIsBlackAndTheExportSaysSo)
{
    MediaFixtures media;
    // 4 s as a movie with its index up front: a copy cut in half still states 4 s.
    const fs::path whole = media.make("whole.mov", {"-f", "lavfi", "-i", "testsrc2=s=160x90:r=30:d=4", "-c:v", "libx264",
                                                    "-pix_fmt", "yuv420p", "-movflags", "+faststart"});
    ASSERT_FALSE(whole.empty());
    RecordingProject project;
    project.source = {160, 90, 30};
    project.trimRange = {0, 4};
    project.media.screen = "screen.mov";
    project.canvas.aspectRatio = CanvasAspectRatio::widescreen;
    project.canvas.background = {CanvasBackground::Solid{{0.2, 0.6, 0.3, 1}}};

    struct Case {
        const char* name;
        fs::path recording;
        bool endsEarly;
    };
    const Case cases[] = {
        {"whole", whole, false},
        {"cut in half", media.cutShort(whole, "cut.mov", 0.5), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path package = media.folder() / (std::string(c.name) + ".pallastrome");
        fs::create_directories(package);
        fs::copy_file(c.recording, package / "screen.mov");
        for (const auto format : {ExportFormat::mp4, ExportFormat::gif}) {
            const fs::path output = package / (format == ExportFormat::mp4 ? "Demo.mp4" : "Demo.gif");
            const auto result = runExportPipeline(
                project, package,
                ExportConfiguration{format, ExportResolutionPreset::native, 10, ExportQuality::balanced, output}, {}, {},
                standardExportServices(frameRendererFactory()));
            ASSERT_TRUE(result.has_value()) << result.error().description();
            EXPECT_EQ(std::ranges::count(result->warnings, ExportWarning::screenVideoEndedEarly), c.endsEarly ? 1 : 0);
        }
        auto exported = VideoFrameReader::open(package / "Demo.mp4");
        ASSERT_TRUE(exported.has_value());
        const auto early = exported->frameAt(MediaTime{3, 10});
        const auto late = exported->frameAt(MediaTime{37, 10});
        ASSERT_TRUE(early.has_value() && late.has_value());
        EXPECT_LT(blackShareInTheMiddle(early->image), 0.5);
        if (c.endsEarly)
            EXPECT_GT(blackShareInTheMiddle(late->image), 0.95);
        else
            EXPECT_LT(blackShareInTheMiddle(late->image), 0.5);
    }
}

// A cancel part way through an export with its full look, camera and sound mix returns as cancelled
// and leaves no file: neither the movie nor anything in the working folder, and the package is as it
// was. The same movie can be exported again at once.
TEST(ExportEndToEnd, ACancelledExportLeavesNoFilesAndTheNextOneRuns)
{
    MediaFixtures package;
    const RecordingProject project = lookedProject(package, 4.0);

    const auto filesOf = [](const fs::path& folder) {
        std::vector<fs::path> files;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            files.push_back(entry.path());
        std::ranges::sort(files);
        return files;
    };
    const fs::path working = package.folder() / "working";
    fs::create_directories(working);
    ExportPipelineServices services = standardExportServices(frameRendererFactory());
    services.temporaryDirectory = working;
    const fs::path output = package.folder() / "Demo.mp4";
    const auto before = filesOf(package.folder());
    const ExportConfiguration configuration{ExportFormat::mp4, ExportResolutionPreset::native, 30,
                                            ExportQuality::balanced, output};

    std::stop_source stop;
    double lastProgress = 0;
    const auto cancelled = exportMP4(project, package.folder(), configuration,
                                     [&](double progress) {
                                         lastProgress = progress;
                                         if (progress > 0.25)
                                             stop.request_stop();
                                     },
                                     stop.get_token(), services);
    ASSERT_FALSE(cancelled);
    EXPECT_EQ(cancelled.error().kind, ExportPipelineError::Kind::cancelled);
    EXPECT_LT(lastProgress, 0.9);
    EXPECT_EQ(filesOf(package.folder()), before);
    EXPECT_TRUE(fs::is_empty(working));

    RecordingProject shorter = project;
    shorter.trimRange = {0, 1.0};
    const auto again = exportMP4(shorter, package.folder(), configuration, {}, {}, services);
    ASSERT_TRUE(again) << again.error().description();
    EXPECT_TRUE(fs::exists(output));
    EXPECT_TRUE(fs::is_empty(working));
    H264MovieWriter::waitForDiscardedEncoders();
}

} // namespace
} // namespace pal
