// The writer's queue logic over a recording backend that stands in for the encoder and muxer.
#include "capture/engines/MediaTrackWriter.h"

#include <QLoggingCategory>
#include <QStringList>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

namespace pal::media_track_writer_test {
namespace {

constexpr std::int64_t millisecond = 1'000'000;

struct BackendRecord {
    std::mutex mutex;
    std::optional<std::int64_t> sessionStart;
    int sessionStarts = 0;
    std::optional<std::int64_t> sessionEnd;
    std::vector<std::int64_t> appendedTimes;
    std::atomic<bool> ready = true;
    std::atomic<bool> acceptsSamples = true;
    std::atomic<bool> finished = false;
    std::atomic<bool> cancelled = false;
    MediaTrackWriterBackendStatus finishStatus = MediaTrackWriterBackendStatus::completed;

    // While held, append() waits inside the backend, so the writer's queue stops there.
    std::condition_variable gateChanged;
    bool gateHeld = false;
    bool appendWaiting = false;
    void holdAppends()
    {
        std::lock_guard lock(mutex);
        gateHeld = true;
    }
    void waitForHeldAppend()
    {
        std::unique_lock lock(mutex);
        gateChanged.wait(lock, [&] { return appendWaiting; });
    }
    void releaseAppends()
    {
        {
            std::lock_guard lock(mutex);
            gateHeld = false;
        }
        gateChanged.notify_all();
    }
};

class RecordingBackend final : public MediaTrackWriterBackend {
public:
    explicit RecordingBackend(std::shared_ptr<BackendRecord> record) : m_record(std::move(record)) {}
    MediaTrackWriterBackendStatus status() const override { return m_status; }
    std::string errorDescription() const override { return m_status == MediaTrackWriterBackendStatus::failed ? "disk full" : ""; }
    void startSession(std::int64_t time) override
    {
        std::lock_guard lock(m_record->mutex);
        m_record->sessionStart = time;
        ++m_record->sessionStarts;
    }
    void endSession(std::int64_t time) override
    {
        std::lock_guard lock(m_record->mutex);
        m_record->sessionEnd = time;
    }
    bool isReadyForMoreData() const override { return m_record->ready; }
    bool append(const MediaTrackWriterSample& sample) override
    {
        std::unique_lock lock(m_record->mutex);
        if (m_record->gateHeld) {
            m_record->appendWaiting = true;
            m_record->gateChanged.notify_all();
            m_record->gateChanged.wait(lock, [&] { return !m_record->gateHeld; });
        }
        if (!m_record->acceptsSamples)
            return false;
        m_record->appendedTimes.push_back(*sample.presentationTimeNs);
        return true;
    }
    void finish() override
    {
        m_record->finished = true;
        m_status = m_record->finishStatus;
    }
    void cancel() override
    {
        m_record->cancelled = true;
        m_status = MediaTrackWriterBackendStatus::cancelled;
    }

private:
    std::shared_ptr<BackendRecord> m_record;
    MediaTrackWriterBackendStatus m_status = MediaTrackWriterBackendStatus::writing;
};

MediaTrackWriterSample sampleAt(std::int64_t timeNs)
{
    static const auto payload = std::make_shared<const MediaTrackWriterPayload>(MediaTrackWriterAudioChunk{1, 48000, {0.0f}});
    return MediaTrackWriterSample{timeNs, timeNs, true, payload};
}

std::expected<void, MediaTrackWriterError> finishAndWait(MediaTrackWriter& writer)
{
    std::promise<std::expected<void, MediaTrackWriterError>> done;
    writer.finish([&](std::expected<void, MediaTrackWriterError> result) { done.set_value(std::move(result)); });
    return done.get_future().get();
}

// A writer over a recording backend, prepared and ready for samples.
struct PreparedWriter {
    std::shared_ptr<BackendRecord> record = std::make_shared<BackendRecord>();
    MediaTrackWriter writer;

    explicit PreparedWriter(MediaTrackOriginMode mode, bool prepare = true)
        : writer("app.pallastrome.Test.writer", mode, [record = record](auto&&...) -> MediaTrackWriterBackendResult {
              return std::make_unique<RecordingBackend>(record);
          })
    {
        if (prepare) {
            EXPECT_TRUE(writer.prepare("unused.m4a", MediaTrackFileType::m4a, MediaTrackMediaType::audio,
                                       aacOutputSettings(1, 48000)));
        }
    }
    std::vector<std::int64_t> appended()
    {
        writer.statistics(); // waits for everything queued
        std::lock_guard lock(record->mutex);
        return record->appendedTimes;
    }
};

// Collects the capture log's lines from any thread.
class CaptureLog {
public:
    CaptureLog()
    {
        s_active = this;
        m_previous = qInstallMessageHandler(&CaptureLog::handle);
    }
    ~CaptureLog()
    {
        qInstallMessageHandler(m_previous);
        s_active = nullptr;
    }
    QStringList lines()
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& message)
    {
        if (s_active && QByteArray(context.category) == "app.pallastrome.capture") {
            std::lock_guard lock(s_active->m_mutex);
            s_active->m_lines.append(message);
        }
    }
    static inline CaptureLog* s_active = nullptr;
    QtMessageHandler m_previous = nullptr;
    std::mutex m_mutex;
    QStringList m_lines;
};

TEST(MediaTrackWriter, SelfOriginatingWriterStartsAtItsFirstSample)
{
    PreparedWriter w(MediaTrackOriginMode::selfOriginating);
    std::vector<HostTime> starts;
    w.writer.setOnSessionStart([&](HostTime time) { starts.push_back(time); });
    w.writer.setOrigin(HostTime{1}); // ignored in this mode
    w.writer.append(sampleAt(100 * millisecond));
    w.writer.append(sampleAt(133 * millisecond));
    EXPECT_EQ(w.appended(), (std::vector<std::int64_t>{100 * millisecond, 133 * millisecond}));
    EXPECT_EQ(starts, std::vector<HostTime>{HostTime{100 * millisecond}});
    EXPECT_EQ(w.record->sessionStart, 100 * millisecond);
}

TEST(MediaTrackWriter, PendingBufferKeepsTheNewestSamplesWithinCountAndAge)
{
    struct Case {
        const char* name;
        std::int64_t spacingNs;
        std::int64_t kept;
    };
    // 600 samples 1 ms apart: the count bound keeps the last 512. 20 ms apart: only the last 2 s
    // (101 samples, the oldest exactly 2 s older than the newest) survive the age bound.
    for (const Case& c : {Case{"count", millisecond, 512}, Case{"age", 20 * millisecond, 101}}) {
        PreparedWriter w(MediaTrackOriginMode::externalOrigin);
        const std::int64_t first = 1000 * millisecond;
        for (int i = 0; i < 600; ++i)
            w.writer.append(sampleAt(first + i * c.spacingNs));
        WriterStatistics stats = w.writer.statistics();
        EXPECT_EQ(stats.receivedSamples, 600) << c.name;
        EXPECT_EQ(stats.pendingSampleCount, c.kept) << c.name;
        EXPECT_EQ(stats.bufferOverflowSamples, 600 - c.kept) << c.name;
        EXPECT_TRUE(w.appended().empty()) << c.name;

        // The origin falls 10 samples into what was kept: those ten are pre-origin, the rest written.
        const std::int64_t oldestKept = first + (600 - c.kept) * c.spacingNs;
        const std::int64_t origin = oldestKept + 10 * c.spacingNs;
        w.writer.setOrigin(HostTime{origin});
        w.writer.setOrigin(HostTime{first}); // a second origin changes nothing
        const auto written = w.appended();
        stats = w.writer.statistics();
        EXPECT_EQ(stats.pendingSampleCount, 0) << c.name;
        EXPECT_EQ(stats.preOriginSamples, 10) << c.name;
        ASSERT_EQ(std::int64_t(written.size()), c.kept - 10) << c.name;
        EXPECT_EQ(written.front(), origin) << c.name;
        EXPECT_EQ(written.back(), first + 599 * c.spacingNs) << c.name;
        EXPECT_EQ(w.record->sessionStart, origin) << c.name;
        EXPECT_EQ(w.record->sessionStarts, 1) << c.name;

        w.writer.append(sampleAt(origin - 1)); // after the origin is known, earlier samples are dropped
        EXPECT_EQ(w.writer.statistics().preOriginSamples, 11) << c.name;
    }
}

TEST(MediaTrackWriter, PausedClockDropsSamplesAndShiftsLaterOnes)
{
    PreparedWriter w(MediaTrackOriginMode::selfOriginating);
    auto clock = std::make_shared<CaptureTimelineClock>();
    w.writer.setTimelineClock(clock);
    const std::int64_t second = 1000 * millisecond;

    w.writer.append(sampleAt(1 * second));
    w.writer.statistics();
    clock->pause(HostTime{2 * second});
    w.writer.append(sampleAt(2 * second)); // exactly at the pause's start: dropped
    w.writer.append(sampleAt(3 * second));
    w.writer.statistics();
    clock->resume(HostTime{5 * second});
    w.writer.append(sampleAt(6 * second));

    EXPECT_EQ(w.appended(), (std::vector<std::int64_t>{1 * second, 3 * second}));
    const WriterStatistics stats = w.writer.statistics();
    EXPECT_EQ(stats.receivedSamples, 4);
    EXPECT_EQ(stats.appendedSamples, 2);
    // Pause drops are counted nowhere else.
    EXPECT_EQ(stats, (WriterStatistics{.receivedSamples = 4, .appendedSamples = 2}));
}

TEST(MediaTrackWriter, DropsAreCountedByCause)
{
    // Not ready, refused and invalid samples, and a sample before prepare(): each lands in its own counter.
    {
        PreparedWriter w(MediaTrackOriginMode::selfOriginating, false);
        w.writer.append(sampleAt(millisecond));
        const WriterStatistics stats = w.writer.statistics();
        EXPECT_EQ(stats.appendFailureSamples, 1);
        EXPECT_EQ(w.record->sessionStarts, 0); // no writer yet: the timeline does not start
    }
    PreparedWriter w(MediaTrackOriginMode::selfOriginating);
    MediaTrackWriterSample noTime = sampleAt(0);
    noTime.presentationTimeNs.reset();
    MediaTrackWriterSample notReady = sampleAt(millisecond);
    notReady.isDataReady = false;
    w.writer.append(noTime);
    w.writer.append(notReady);
    w.writer.append(sampleAt(2 * millisecond));
    w.writer.statistics();
    w.record->ready = false;
    w.writer.append(sampleAt(3 * millisecond));
    w.writer.statistics();
    w.record->ready = true;
    w.record->acceptsSamples = false;
    w.writer.append(sampleAt(4 * millisecond));
    EXPECT_EQ(w.writer.statistics(), (WriterStatistics{.receivedSamples = 5,
                                                       .appendedSamples = 1,
                                                       .invalidSamples = 2,
                                                       .inputNotReadySamples = 1,
                                                       .appendFailureSamples = 1}));
}

TEST(MediaTrackWriter, DropReportFiresForTheFirstAndEvery120th)
{
    CaptureLog log;
    PreparedWriter w(MediaTrackOriginMode::selfOriginating);
    w.record->ready = false;
    for (int i = 0; i < 250; ++i)
        w.writer.append(sampleAt((i + 1) * millisecond));
    EXPECT_EQ(w.writer.statistics().inputNotReadySamples, 250);
    QStringList reports;
    for (const QString& line : log.lines())
        if (line.startsWith(QStringLiteral("Writer dropped")))
            reports.append(line);
    EXPECT_EQ(reports, (QStringList{"Writer dropped 1 sample(s) for input not ready",
                                    "Writer dropped 120 sample(s) for input not ready",
                                    "Writer dropped 240 sample(s) for input not ready"}));
}

TEST(MediaTrackWriter, FinishWithoutAUsableSampleCancelsAndSucceeds)
{
    CaptureLog log;
    PreparedWriter w(MediaTrackOriginMode::externalOrigin);
    w.writer.append(sampleAt(millisecond)); // held for an origin that never comes
    EXPECT_TRUE(finishAndWait(w.writer));
    EXPECT_TRUE(w.record->cancelled);
    EXPECT_FALSE(w.record->finished);
    EXPECT_EQ(w.writer.statistics().pendingSampleCount, 1);
    EXPECT_TRUE(log.lines().contains(
        "Writer finish-empty: received=1 appended=0 dropped=0 invalid=0 preOrigin=0 overflow=0 backpressure=0 appendFailure=0"));

    w.writer.append(sampleAt(2 * millisecond)); // closed: ignored, not even counted
    EXPECT_EQ(w.writer.statistics().receivedSamples, 1);
}

TEST(MediaTrackWriter, FinishFailsAfterARefusedSampleOrAFailedFile)
{
    struct Case {
        const char* name;
        bool refuseOne;
        MediaTrackWriterBackendStatus endStatus;
        bool succeeds;
    };
    for (const Case& c : {Case{"clean", false, MediaTrackWriterBackendStatus::completed, true},
                          Case{"refused sample", true, MediaTrackWriterBackendStatus::completed, false},
                          Case{"file failed", false, MediaTrackWriterBackendStatus::failed, false}}) {
        PreparedWriter w(MediaTrackOriginMode::selfOriginating);
        w.record->finishStatus = c.endStatus;
        w.writer.append(sampleAt(millisecond));
        if (c.refuseOne) {
            w.writer.statistics();
            w.record->acceptsSamples = false;
            w.writer.append(sampleAt(2 * millisecond));
        }
        const auto result = finishAndWait(w.writer);
        EXPECT_TRUE(w.record->finished) << c.name;
        EXPECT_EQ(result.has_value(), c.succeeds) << c.name;
        if (!c.succeeds) {
            EXPECT_EQ(result.error().kind, MediaTrackWriterError::Kind::writingFailed) << c.name;
        }
    }
}

TEST(MediaTrackWriter, CancelAbandonsTheFileAndLaterSamplesAreIgnored)
{
    CaptureLog log;
    PreparedWriter w(MediaTrackOriginMode::externalOrigin);
    w.writer.append(sampleAt(millisecond));
    w.writer.append(sampleAt(2 * millisecond));
    std::promise<void> done;
    w.writer.cancel([&] { done.set_value(); });
    done.get_future().wait();
    EXPECT_TRUE(w.record->cancelled);
    EXPECT_EQ(w.writer.statistics().pendingSampleCount, 2); // the discarded ones
    w.writer.setOrigin(HostTime{0});
    w.writer.append(sampleAt(3 * millisecond));
    const WriterStatistics stats = w.writer.statistics();
    EXPECT_EQ(stats.receivedSamples, 2);
    EXPECT_TRUE(w.appended().empty());
    EXPECT_TRUE(log.lines().contains(
        "Writer cancel: received=2 appended=0 dropped=0 invalid=0 preOrigin=0 overflow=0 backpressure=0 appendFailure=0"));
}

TEST(MediaTrackWriter, ReleasingTheWriterStillCompletesTheFinishAskedFor)
{
    struct Case {
        const char* name;
        MediaTrackWriterBackendStatus endStatus;
        bool succeeds;
    };
    for (const Case& c : {Case{"file completed", MediaTrackWriterBackendStatus::completed, true},
                          Case{"file failed", MediaTrackWriterBackendStatus::failed, false}}) {
        auto w = std::make_unique<PreparedWriter>(MediaTrackOriginMode::selfOriginating);
        const auto record = w->record;
        record->finishStatus = c.endStatus;
        record->holdAppends();
        w->writer.append(sampleAt(millisecond));
        w->writer.append(sampleAt(2 * millisecond));
        std::promise<std::expected<void, MediaTrackWriterError>> done;
        w->writer.finish([&](auto result) { done.set_value(std::move(result)); });
        record->waitForHeldAppend();

        // The release comes while the second sample and the finish still wait in the queue.
        std::jthread releaser([&] { w.reset(); });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        record->releaseAppends();
        const auto result = done.get_future().get();

        EXPECT_TRUE(record->finished) << c.name;
        EXPECT_EQ(result.has_value(), c.succeeds) << c.name;
        std::lock_guard lock(record->mutex);
        EXPECT_EQ(record->appendedTimes, (std::vector<std::int64_t>{millisecond, 2 * millisecond})) << c.name;
    }
}

TEST(MediaTrackWriter, ACompletionMayReleaseItsOwnWriter)
{
    for (const bool finishing : {true, false}) {
        auto w = std::make_unique<PreparedWriter>(MediaTrackOriginMode::selfOriginating);
        const auto record = w->record;
        w->writer.append(sampleAt(millisecond));
        std::promise<void> released;
        const auto release = [&] {
            w.reset();
            released.set_value();
        };
        if (finishing)
            w->writer.finish([&](auto) { release(); });
        else
            w->writer.cancel(release);
        released.get_future().wait();
        EXPECT_TRUE(finishing ? record->finished.load() : record->cancelled.load()) << finishing;
    }
}

TEST(MediaTrackWriter, PrepareFailurePassesTheReasonOn)
{
    MediaTrackWriter writer("app.pallastrome.Test.writer", MediaTrackOriginMode::selfOriginating,
                            [](auto&&...) -> MediaTrackWriterBackendResult {
                                return std::unexpected(MediaTrackWriterBackendError{
                                    MediaTrackWriterBackendError::Kind::cannotStartWriting, "no space left"});
                            });
    const auto result = writer.prepare("x.mov", MediaTrackFileType::quickTimeMovie, MediaTrackMediaType::video,
                                       h264OutputSettings(64, 64, 30));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, MediaTrackWriterError::Kind::cannotStartWriting);
    EXPECT_NE(result.error().description().find("no space left"), std::string::npos);
}

} // namespace
} // namespace pal::media_track_writer_test
