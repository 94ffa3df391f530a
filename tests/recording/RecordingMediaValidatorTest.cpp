#include "recording/RecordingMediaValidator.h"

#include "platform/media/MediaFixtures.h"

#include <QCoroTask>
#include <QCoreApplication>
#include <QMutex>
#include <QStringList>
#include <QThread>

#include <gtest/gtest.h>

namespace pal::recording_media_validator_test {
namespace {

using test::MediaFixtures;

// Log lines written while it lives, with whether each came from the main thread.
class LogCapture {
public:
    struct Line {
        QString text;
        bool onMainThread;
    };

    LogCapture()
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    QList<Line> lines() const
    {
        QMutexLocker lock(&m_mutex);
        return m_lines;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& message)
    {
        LogCapture* self = s_current;
        if (!self)
            return;
        const bool onMain = QThread::currentThread() == QCoreApplication::instance()->thread();
        QMutexLocker lock(&self->m_mutex);
        self->m_lines.append({QString::fromUtf8(context.category) + QStringLiteral(": ") + message, onMain});
    }

    static inline LogCapture* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_mutex;
    QList<Line> m_lines;
};

const QString refusedTextLine = QStringLiteral(
    "app.pallastrome.project: Ignoring invalid optional media at <private>: "
    "The file isn't a movie or audio file Pallastrome can read.");

TEST(RecordingMediaValidator, OptionalMediaNeedsATrackOfTheTypeAndAPositiveDuration)
{
    MediaFixtures fixtures;
    const auto video = fixtures.patternVideo("camera.mov", 30, 1.0);
    const auto tone = fixtures.sineTone("microphone.m4a", 1.0, 48000, 440, 0.5, 0.5);
    const auto mixed = fixtures.videoWithAudio("screen.mov", 1.0);
    const auto empty = fixtures.emptyVideoTrack("empty.mov");
    const auto text = fixtures.textFile("notes.mov", "not a movie\n");
    const auto target = fixtures.folder() / "camera.mov";
    const auto playlist = fixtures.textFile("x.mp4", "#EXTM3U\n#EXTINF:1.0,\n" + target.string() + "\n#EXT-X-ENDLIST\n");
    for (const auto& path : {video, tone, mixed, empty})
        ASSERT_FALSE(path.empty());

    struct Case {
        std::filesystem::path path;
        MediaType type;
        bool usable;
        bool logged;
    };
    const Case cases[] = {
        {video, MediaType::video, true, false},
        {video, MediaType::audio, false, false},
        {tone, MediaType::audio, true, false},
        {tone, MediaType::video, false, false},
        {mixed, MediaType::audio, true, false},
        {mixed, MediaType::video, true, false},
        {empty, MediaType::video, false, false},
        {fixtures.folder() / "absent.mov", MediaType::video, false, false},
        {text, MediaType::video, false, true},
        {playlist, MediaType::video, false, true},
    };
    for (const Case& c : cases) {
        LogCapture log;
        EXPECT_EQ(RecordingMediaValidator::isUsableOptionalMedia(c.path, c.type), c.usable)
            << c.path << (c.type == MediaType::video ? " video" : " audio");
        const auto lines = log.lines();
        if (c.logged) {
            ASSERT_EQ(lines.size(), 1) << c.path;
            EXPECT_EQ(lines.front().text, refusedTextLine);
        } else {
            EXPECT_TRUE(lines.isEmpty()) << c.path << ": " << lines.value(0).text.toStdString();
        }
    }
}

TEST(RecordingMediaValidator, TheRequiredCheckGivesTheShownSizeOrSaysWhatIsWrong)
{
    MediaFixtures fixtures;
    const auto video = fixtures.patternVideo("screen.mov", 30, 1.0, {64, 48});
    const auto turned = fixtures.rotatedVideo("turned.mov", 90);
    // Pixels twice as wide as they are high: a 32 × 48 picture shows 64 × 48.
    const auto wide = fixtures.make("wide.mp4", {"-f", "lavfi", "-i", "testsrc2=s=32x48:r=25:d=1", "-vf", "setsar=2",
                                                 "-c:v", "libx264", "-pix_fmt", "yuv420p"});
    const auto tone = fixtures.sineTone("microphone.m4a", 1.0, 48000, 440, 0.5, 0.5);
    const auto empty = fixtures.emptyVideoTrack("empty.mov");
    const auto text = fixtures.textFile("notes.mp4", "not a movie\n");
    for (const auto& path : {video, turned, wide, tone, empty})
        ASSERT_FALSE(path.empty());

    using Error = RecordingMediaValidationError;
    struct Case {
        std::filesystem::path path;
        std::expected<std::pair<double, double>, Error> expected; // shown width and height
        std::string text;
    };
    const Case cases[] = {
        {video, std::pair{64.0, 48.0}, ""},
        {turned, std::pair{48.0, 64.0}, ""},
        {wide, std::pair{64.0, 48.0}, ""},
        {fixtures.folder() / "absent.mov", std::unexpected(Error{Error::Kind::fileMissing}), "The media file is missing."},
        {tone, std::unexpected(Error::missingTrack(MediaType::video)), "The media file has no video track."},
        {empty, std::unexpected(Error{Error::Kind::invalidDuration}), "The media duration is invalid."},
        {text, std::unexpected(Error::unreadable(MediaError::notMedia)), std::string(mediaErrorDescription(MediaError::notMedia))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.filename().string());
        const auto info = RecordingMediaValidator::validateVideo(c.path);
        ASSERT_EQ(info.has_value(), c.expected.has_value()) << (info ? "" : info.error().description());
        if (info) {
            EXPECT_EQ(info->width, c.expected->first);
            EXPECT_EQ(info->height, c.expected->second);
            EXPECT_GT(info->duration, 0.9);
            EXPECT_GT(info->nominalFrameRate, 24);
        } else {
            EXPECT_EQ(info.error(), c.expected.error());
            EXPECT_EQ(info.error().description(), c.text);
        }
    }
    EXPECT_TRUE(QCoro::waitFor(RecordingMediaValidator::validateVideoAsync(video)).has_value());
}

TEST(RecordingMediaValidator, TheTaskRunsTheCheckOffTheMainThread)
{
    MediaFixtures fixtures;
    const auto video = fixtures.patternVideo("camera.mov", 30, 1.0);
    const auto text = fixtures.textFile("notes.mov", "not a movie\n");
    ASSERT_FALSE(video.empty());

    EXPECT_TRUE(QCoro::waitFor(RecordingMediaValidator::isUsableOptionalMediaAsync(video, MediaType::video)));

    LogCapture log;
    EXPECT_FALSE(QCoro::waitFor(RecordingMediaValidator::isUsableOptionalMediaAsync(text, MediaType::video)));
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines.front().text, refusedTextLine);
    EXPECT_FALSE(lines.front().onMainThread);
}

} // namespace
} // namespace pal::recording_media_validator_test
