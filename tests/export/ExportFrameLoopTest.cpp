#include "export/ExportFrameLoop.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace pal {
namespace {

// Frames that carry their index in their first pixel, with a log of who did what.
class CountingRenderer : public ExportFrameRenderer {
public:
    explicit CountingRenderer(int workers) : m_busy(std::size_t(workers)) {}

    std::expected<std::any, std::string> gather(double t, std::stop_token stop) override
    {
        const std::scoped_lock lock(mutex);
        if (stopped && !stop.stop_requested())
            startedAfterStop = true;
        if (stop.stop_requested())
            return std::unexpected("stopped");
        gatheredTimes.push_back(t);
        gatheringThreads.insert(std::this_thread::get_id());
        const auto index = std::int64_t(gatheredTimes.size()) - 1;
        mostInFlight = std::max<std::int64_t>(mostInFlight, index - consumed);
        return std::any(index);
    }

    std::expected<bool, std::string> compose(int worker, QImage& frame, const std::any& gathered,
                                             std::stop_token stop) override
    {
        if (m_busy[std::size_t(worker)].exchange(true))
            workerShared = true;
        const auto index = std::any_cast<std::int64_t>(gathered);
        {
            const std::scoped_lock lock(mutex);
            if (stopped && !stop.stop_requested())
                startedAfterStop = true;
            if (stop.stop_requested()) {
                m_busy[std::size_t(worker)] = false;
                return false;
            }
            if (stopAt && index == *stopAt) {
                stopped = true;
                stopper.request_stop();
            }
        }
        if (frame.size() != QSize(4, 2))
            frame = QImage(4, 2, QImage::Format_ARGB32_Premultiplied);
        frame.fill(QColor(int(index % 256), int(index / 256), 0));
        m_busy[std::size_t(worker)] = false;
        return !stop.stop_requested();
    }

    std::mutex mutex;
    std::vector<double> gatheredTimes;
    std::set<std::thread::id> gatheringThreads;
    std::int64_t consumed = 0;
    std::int64_t mostInFlight = 0;
    std::atomic<bool> workerShared = false;
    std::optional<std::int64_t> stopAt;
    std::stop_source stopper;
    bool stopped = false;
    bool startedAfterStop = false;

private:
    std::vector<std::atomic<bool>> m_busy;
};

// Whatever the number of workers, the recordings are read once, in order, on one thread; the
// consumer gets every frame once, in order, as drawn for its time; and only a bounded window of
// frames is ever in flight.
TEST(ExportFrameLoop, GathersOnceInOrderAndHandsOverInOrderFromAnyNumberOfWorkers)
{
    struct Case {
        int workers;
        std::int64_t frames;
    };
    for (const Case c : {Case{1, 1}, Case{1, 40}, Case{3, 7}, Case{3, 200}, Case{8, 200}}) {
        CountingRenderer renderer(c.workers);
        ExportFrameLoopPlan plan = planFrames(double(c.frames) / 30.0, 30);
        plan.workerCount = c.workers;
        std::vector<std::int64_t> seen;
        const auto result = runExportFrameLoop(renderer, plan, {}, [&](ExportFrame& frame)
                                                   -> std::expected<void, ExportPipelineError> {
            const QRgb first = frame.image.pixel(0, 0);
            EXPECT_EQ(qRed(first) + 256 * qGreen(first), frame.index % (256 * 256));
            EXPECT_DOUBLE_EQ(frame.timelineTime, frameTime(plan, frame.index));
            seen.push_back(frame.index);
            const std::scoped_lock lock(renderer.mutex);
            renderer.consumed = frame.index + 1;
            return {};
        });
        ASSERT_TRUE(result) << result.error().description();
        ASSERT_EQ(std::int64_t(seen.size()), c.frames) << c.workers << " workers";
        for (std::int64_t i = 0; i < c.frames; ++i)
            EXPECT_EQ(seen[std::size_t(i)], i);
        EXPECT_EQ(std::int64_t(renderer.gatheredTimes.size()), c.frames);
        EXPECT_TRUE(std::ranges::is_sorted(renderer.gatheredTimes));
        EXPECT_EQ(renderer.gatheringThreads.size(), 1u);
        EXPECT_FALSE(renderer.workerShared) << "two threads drew with one worker's compositor";
        EXPECT_LE(renderer.mostInFlight, 2 * c.workers + 1) << c.workers << " workers";
    }
}

// Frames that the renderer says repeat the one before are given as that frame again, not drawn:
// the consumer sees every frame as drawing it would have made it, for pictures and for a movie's
// YUV frames, with any number of workers, and whatever the runs of repeats (at the start, at the
// end, alone or long).
TEST(ExportFrameLoop, AFrameThatRepeatsTheOneBeforeIsThatFrameAgainUndrawn)
{
    // What each frame shows; a frame repeats the one before when it shows the same.
    class ShowingRenderer : public ExportFrameRenderer {
    public:
        explicit ShowingRenderer(std::vector<int> shown) : m_shown(std::move(shown)) {}

        std::expected<std::any, std::string> gather(double, std::stop_token) override
        {
            const std::scoped_lock lock(m_mutex);
            const int shows = m_shown[m_gathered++];
            m_gatheredMore.notify_all();
            return std::any(shows);
        }
        // The gathering thread goes through its frames one at a time: once it gathers a frame, it
        // has settled the one before.
        void waitUntilGathered(std::size_t count)
        {
            std::unique_lock lock(m_mutex);
            m_gatheredMore.wait(lock, [&] { return m_gathered >= std::min(count, m_shown.size()); });
        }
        bool repeatsPrevious(const std::any& gathered) override
        {
            const int shows = std::any_cast<int>(gathered);
            const bool repeats = m_last == shows;
            m_last = shows;
            return repeats;
        }
        std::expected<bool, std::string> compose(int, QImage& frame, const std::any& gathered, std::stop_token) override
        {
            ++drawn;
            if (frame.size() != QSize(4, 2))
                frame = QImage(4, 2, QImage::Format_ARGB32_Premultiplied);
            const int level = 30 + 40 * std::any_cast<int>(gathered);
            frame.fill(QColor(level, level, level));
            return true;
        }

        std::atomic<int> drawn = 0;

    private:
        std::vector<int> m_shown;
        std::mutex m_mutex;
        std::condition_variable m_gatheredMore;
        std::size_t m_gathered = 0;
        std::optional<int> m_last;
    };
    const std::vector<std::vector<int>> cases = {
        {0},
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {0, 1, 2, 3, 4, 5},
        {0, 0, 0, 1, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 4, 0, 0, 1, 1, 1},
        {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2},
    };
    for (const auto& shown : cases)
        for (const int workers : {1, 3})
            for (const bool yuv : {false, true}) {
                ShowingRenderer renderer(shown);
                ExportFrameLoopPlan plan = planFrames(double(shown.size()) / 30.0, 30);
                plan.workerCount = workers;
                plan.convertToYuv = yuv;
                ExportStageTimes times;
                std::vector<int> levels;
                const auto result = runExportFrameLoop(renderer, plan, {}, [&](ExportFrame& frame)
                                                           -> std::expected<void, ExportPipelineError> {
                    // Frame i is taken only once frame i + 1 is settled, as with a slow encoder:
                    // every repeat but the last frame's is then seen before the frame it repeats
                    // is gone.
                    renderer.waitUntilGathered(std::size_t(frame.index) + 3);
                    if (yuv) {
                        const auto* picture = frame.yuv ? std::get_if<MediaTrackWriterYuvFrame>(frame.yuv.get()) : nullptr;
                        if (!picture || !picture->isWellFormed())
                            return std::unexpected(ExportPipelineError{ExportPipelineError::Kind::writerFailed, "no YUV"});
                        levels.push_back(picture->planes[0]);
                    } else {
                        if (frame.image.isNull())
                            return std::unexpected(ExportPipelineError{ExportPipelineError::Kind::writerFailed, "no image"});
                        levels.push_back(qRed(frame.image.pixel(3, 1)));
                    }
                    // The consumer may take the frame's pictures for itself.
                    frame.image = QImage();
                    frame.yuv.reset();
                    return {};
                }, &times);
                const std::string name = std::to_string(shown.size()) + " frames, " + std::to_string(workers)
                                         + " workers" + (yuv ? ", YUV" : "");
                ASSERT_TRUE(result) << result.error().description() << "; " << name;
                ASSERT_EQ(levels.size(), shown.size()) << name;
                int runs = 0;
                for (std::size_t i = 0; i < shown.size(); ++i) {
                    const bool repeats = i > 0 && shown[i] == shown[i - 1];
                    runs += repeats ? 0 : 1;
                    // A YUV frame's first luma sample stands for its grey level.
                    if (!yuv) {
                        EXPECT_EQ(levels[i], 30 + 40 * shown[i]) << name << ", frame " << i;
                    } else if (i > 0) {
                        EXPECT_EQ(levels[i] == levels[i - 1], repeats) << name << ", frame " << i;
                    }
                }
                // Only the last frame's repeat may come too late to stand in for it.
                EXPECT_GE(renderer.drawn, runs) << name;
                EXPECT_LE(renderer.drawn, runs + 1) << name;
                EXPECT_EQ(renderer.drawn + times.repeatedFrames, std::int64_t(shown.size())) << name;
            }
}

// With a niceness, frames are drawn on threads that many steps below the caller's priority (the
// encoder's threads are the caller's), capped at the lowest; the recordings are still read, and the
// frames taken, at the caller's own priority, which the loop leaves as it was.
TEST(ExportFrameLoop, DrawsFramesBelowTheCallersPriorityWhenAsked)
{
    class PriorityLog : public ExportFrameRenderer {
    public:
        std::expected<std::any, std::string> gather(double, std::stop_token) override
        {
            const std::scoped_lock lock(mutex);
            gathering.insert(getpriority(PRIO_PROCESS, 0));
            return std::any(0);
        }
        std::expected<bool, std::string> compose(int, QImage& frame, const std::any&, std::stop_token) override
        {
            {
                const std::scoped_lock lock(mutex);
                drawing.insert(getpriority(PRIO_PROCESS, 0));
            }
            frame = QImage(2, 2, QImage::Format_ARGB32_Premultiplied);
            frame.fill(Qt::black);
            return true;
        }
        std::mutex mutex;
        std::set<int> gathering;
        std::set<int> drawing;
    };
    // On a thread of its own, so that the nice value the case starts from is the test's to set.
    std::thread([] {
        const int start = getpriority(PRIO_PROCESS, 0);
        for (const int niceness : {0, 5, 40}) {
            SCOPED_TRACE(niceness);
            PriorityLog renderer;
            ExportFrameLoopPlan plan = planFrames(20.0 / 30.0, 30);
            plan.workerCount = 3;
            plan.drawingNiceness = niceness;
            std::set<int> consuming;
            const auto result = runExportFrameLoop(renderer, plan, {}, [&](ExportFrame&)
                                                       -> std::expected<void, ExportPipelineError> {
                consuming.insert(getpriority(PRIO_PROCESS, 0));
                return {};
            });
            ASSERT_TRUE(result) << result.error().description();
            EXPECT_EQ(renderer.drawing, std::set<int>{std::min(start + niceness, 19)});
            EXPECT_EQ(renderer.gathering, std::set<int>{start});
            EXPECT_EQ(consuming, std::set<int>{start});
            EXPECT_EQ(getpriority(PRIO_PROCESS, 0), start);
        }
    }).join();
}

// Frames are drawn on threads of Qt's global pool (so that Qt's painter draws on them instead of
// splitting its fills across that pool), which gets a thread more for each worker while the loop
// runs: a pool whose own threads are all taken still lends them, and has its size back afterwards.
// Drawing at a lowered priority keeps to threads of its own.
TEST(ExportFrameLoop, DrawsOnThreadsLentByQtsGlobalPool)
{
    class PoolLog : public ExportFrameRenderer {
    public:
        std::expected<std::any, std::string> gather(double, std::stop_token) override { return std::any(0); }
        std::expected<bool, std::string> compose(int, QImage& frame, const std::any&, std::stop_token) override
        {
            {
                const std::scoped_lock lock(mutex);
                onPoolThread.insert(QThreadPool::globalInstance()->contains(QThread::currentThread()));
            }
            frame = QImage(2, 2, QImage::Format_ARGB32_Premultiplied);
            frame.fill(Qt::black);
            return true;
        }
        std::mutex mutex;
        std::set<bool> onPoolThread;
    };
    struct Case {
        const char* name;
        bool poolBusy;
        int niceness;
        bool onPool;
    };
    QThreadPool* pool = QThreadPool::globalInstance();
    for (const Case c : {Case{"idle pool", false, 0, true}, Case{"every pool thread busy", true, 0, true},
                         Case{"lowered priority", false, 5, false}}) {
        SCOPED_TRACE(c.name);
        const int poolSize = pool->maxThreadCount();
        QSemaphore release;
        const int blockers = c.poolBusy ? poolSize : 0;
        for (int i = 0; i < blockers; ++i)
            pool->start([&release] { release.acquire(); });
        PoolLog renderer;
        ExportFrameLoopPlan plan = planFrames(30.0 / 30.0, 30);
        plan.workerCount = 3;
        plan.drawingNiceness = c.niceness;
        // On a thread of its own, as the lowered priority case changes only the drawing threads'.
        std::expected<void, ExportPipelineError> result;
        std::thread([&] {
            result = runExportFrameLoop(renderer, plan, {}, [](ExportFrame&) -> std::expected<void, ExportPipelineError> {
                return {};
            });
        }).join();
        release.release(blockers);
        ASSERT_TRUE(result) << result.error().description();
        EXPECT_EQ(renderer.onPoolThread, std::set<bool>{c.onPool});
        EXPECT_EQ(pool->maxThreadCount(), poolSize);
        pool->waitForDone();
    }
}

// A stop asked for in the middle of a frame ends the loop as cancelled: every stage hears of it
// through the token it was given (so work under way ends early), and the consumer is handed nothing more.
TEST(ExportFrameLoop, AStopMidFrameStartsNoFurtherWork)
{
    for (const int workers : {1, 4}) {
        CountingRenderer renderer(workers);
        renderer.stopAt = 30;
        ExportFrameLoopPlan plan = planFrames(10.0, 30);
        plan.workerCount = workers;
        plan.convertToYuv = true;
        std::int64_t consumedAfterStop = 0;
        const auto result = runExportFrameLoop(renderer, plan, renderer.stopper.get_token(),
                                               [&](ExportFrame& frame) -> std::expected<void, ExportPipelineError> {
                                                   const std::scoped_lock lock(renderer.mutex);
                                                   EXPECT_NE(frame.yuv, nullptr);
                                                   if (renderer.stopped)
                                                       ++consumedAfterStop;
                                                   renderer.consumed = frame.index + 1;
                                                   return {};
                                               });
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().kind, ExportPipelineError::Kind::cancelled);
        EXPECT_FALSE(renderer.startedAfterStop) << workers << " workers";
        // The one consumer may already hold a frame handed over just before the stop came; no
        // frame is handed over after it.
        EXPECT_LE(consumedAfterStop, 1) << workers << " workers";
        EXPECT_LT(renderer.gatheredTimes.size(), 300u);
    }
}

// A loop that ends early (a stop, a consumer's failure) lets the consumer close its writer while a
// frame is still being drawn, instead of after every thread is done; a loop that ends well doesn't.
TEST(ExportFrameLoop, AnEarlyEndLetsTheConsumerCloseWhileFramesAreStillDrawn)
{
    // Frame 3 is drawn slowly: it ends only once the consumer has closed, or after a long while.
    class SlowFrame : public ExportFrameRenderer {
    public:
        std::expected<std::any, std::string> gather(double, std::stop_token) override
        {
            return std::any(m_next++);
        }
        std::expected<bool, std::string> compose(int, QImage& frame, const std::any& gathered,
                                                 std::stop_token stop) override
        {
            frame = QImage(4, 2, QImage::Format_ARGB32_Premultiplied);
            if (std::any_cast<std::int64_t>(gathered) != 3)
                return !stop.stop_requested();
            std::unique_lock lock(mutex);
            drawingSlowly = true;
            changed.notify_all();
            changed.wait_for(lock, std::chrono::seconds(20), [&] { return closed; });
            drawingSlowly = false;
            return !stop.stop_requested();
        }
        void close()
        {
            const std::scoped_lock lock(mutex);
            closed = true;
            closedWhileDrawing = drawingSlowly;
            changed.notify_all();
        }
        void waitUntilDrawingSlowly()
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return drawingSlowly; });
        }

        std::mutex mutex;
        std::condition_variable changed;
        bool drawingSlowly = false;
        bool closed = false;
        bool closedWhileDrawing = false;

    private:
        std::int64_t m_next = 0;
    };
    enum class End { stop, consumerFails, finishes };
    for (const End end : {End::stop, End::consumerFails, End::finishes}) {
        SCOPED_TRACE(int(end));
        SlowFrame renderer;
        std::stop_source stop;
        ExportFrameLoopPlan plan = planFrames(end == End::finishes ? 3.0 / 30 : 1.0, 30);
        plan.workerCount = 2;
        const auto result = runExportFrameLoop(
            renderer, plan, stop.get_token(),
            [&](ExportFrame& frame) -> std::expected<void, ExportPipelineError> {
                if (end == End::finishes || frame.index != 1)
                    return {};
                renderer.waitUntilDrawingSlowly();
                if (end == End::consumerFails)
                    return std::unexpected(ExportPipelineError{ExportPipelineError::Kind::writerFailed, "disk full"});
                stop.request_stop();
                return {};
            },
            nullptr, [&] { renderer.close(); });
        EXPECT_EQ(result.has_value(), end == End::finishes);
        EXPECT_EQ(renderer.closed, end != End::finishes);
        EXPECT_EQ(renderer.closedWhileDrawing, end != End::finishes);
    }
}

// A frame that fails to gather or draw ends the loop with its reason.
TEST(ExportFrameLoop, TheFirstFailureEndsTheLoopWithItsReason)
{
    class Failing : public ExportFrameRenderer {
    public:
        explicit Failing(bool inGather) : m_inGather(inGather) {}
        std::expected<std::any, std::string> gather(double t, std::stop_token) override
        {
            if (m_inGather && t >= 1.0)
                return std::unexpected("no picture at 1 s");
            return std::any(t);
        }
        std::expected<bool, std::string> compose(int, QImage& frame, const std::any& gathered, std::stop_token) override
        {
            if (!m_inGather && std::any_cast<double>(gathered) >= 1.0)
                return std::unexpected("couldn't draw at 1 s");
            frame = QImage(2, 2, QImage::Format_ARGB32_Premultiplied);
            return true;
        }

    private:
        bool m_inGather;
    };
    for (const bool inGather : {true, false}) {
        Failing renderer(inGather);
        ExportFrameLoopPlan plan = planFrames(3.0, 30);
        plan.workerCount = 3;
        int consumed = 0;
        const auto result = runExportFrameLoop(renderer, plan, {}, [&](ExportFrame&)
                                                   -> std::expected<void, ExportPipelineError> {
            ++consumed;
            return {};
        });
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().kind, ExportPipelineError::Kind::renderFailed);
        EXPECT_NE(result.error().detail.find("at 1 s"), std::string::npos);
        EXPECT_LE(consumed, 30);
    }
}

} // namespace
} // namespace pal
