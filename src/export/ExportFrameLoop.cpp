#include "export/ExportFrameLoop.h"

#include "platform/media/VideoPictureConverter.h"

#include <QThreadPool>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <functional>
#include <latch>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

namespace pal {
namespace {

// Frames each worker may have finished ahead of the consumer: enough that a worker that is slow on
// one frame doesn't hold the others up, few enough that memory stays small.
constexpr std::int64_t framesAheadPerWorker = 2;
// Gathered frames waiting for a worker, beyond one per worker. Each holds its decoded pictures.
constexpr std::size_t extraGatheredFrames = 2;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Names the calling thread, so that a profile or top tells the loop's stages apart.
void nameThisThread(const std::string& name)
{
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

// The calling thread's name, to give back to a borrowed thread.
std::string thisThreadsName()
{
    std::array<char, 16> name{};
    if (pthread_getname_np(pthread_self(), name.data(), name.size()) != 0)
        return {};
    return name.data();
}

// Runs each body on a thread of Qt's global pool and waits for all of them on destruction. Qt's
// painter splits a large fill across that pool and waits for the parts, unless it already runs on
// one of the pool's threads: with a worker on every core, the split only adds hand-overs and takes
// cores from the other workers and the encoder (an export used about a tenth more processor time).
// The pool gets a thread more for each body while they run, so that they neither wait for the
// application's own tasks nor keep those from running.
class PoolWorkers {
public:
    explicit PoolWorkers(int count) : m_count(count), m_finished(count)
    {
        const std::scoped_lock lock(limitMutex());
        QThreadPool* pool = QThreadPool::globalInstance();
        pool->setMaxThreadCount(pool->maxThreadCount() + m_count);
    }
    ~PoolWorkers()
    {
        // Bodies never started (a failure while starting them) count as done.
        m_finished.count_down(m_count - m_started);
        m_finished.wait();
        const std::scoped_lock lock(limitMutex());
        QThreadPool* pool = QThreadPool::globalInstance();
        pool->setMaxThreadCount(pool->maxThreadCount() - m_count);
    }
    PoolWorkers(const PoolWorkers&) = delete;
    PoolWorkers& operator=(const PoolWorkers&) = delete;

    void start(std::function<void()> body)
    {
        // Ahead of any task the pool may have queued: the threads added above are for these.
        QThreadPool::globalInstance()->start(
            [this, body = std::move(body)] {
                const std::string name = thisThreadsName();
                body();
                if (!name.empty())
                    nameThisThread(name);
                m_finished.count_down();
            },
            INT_MAX);
        ++m_started;
    }

private:
    // Two exports at once each add and take away their own threads.
    static std::mutex& limitMutex()
    {
        static std::mutex mutex;
        return mutex;
    }

    int m_count;
    int m_started = 0;
    std::latch m_finished;
};

// Lowers the calling thread's priority by `niceness` steps (Linux keeps a nice value per thread;
// raising it needs no privilege). Threads it starts from then on inherit the value.
void lowerThisThreadsPriority(int niceness)
{
    if (niceness <= 0)
        return;
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, 0);
    if (errno != 0)
        return;
    setpriority(PRIO_PROCESS, 0, std::min(current + niceness, 19));
}

ExportPipelineError cancelled()
{
    return {ExportPipelineError::Kind::cancelled, {}};
}

struct Gathered {
    std::int64_t index = 0;
    double timelineTime = 0;
    std::any parts;
};

} // namespace

void ExportStageTimes::add(std::atomic<double>& stage, double seconds)
{
    double seen = stage.load(std::memory_order_relaxed);
    while (!stage.compare_exchange_weak(seen, seen + seconds, std::memory_order_relaxed)) {
    }
}

ExportFrameLoopPlan planFrames(double duration, std::int64_t framesPerSecond)
{
    ExportFrameLoopPlan plan;
    plan.framesPerSecond = framesPerSecond;
    plan.frameCount = std::max<std::int64_t>(1, std::int64_t(std::ceil(duration * double(framesPerSecond))));
    plan.lastFrameTime = std::max(duration - 0.0001, 0.0);
    return plan;
}

double frameTime(const ExportFrameLoopPlan& plan, std::int64_t index)
{
    return std::min(double(index) / double(plan.framesPerSecond), plan.lastFrameTime);
}

std::expected<void, ExportPipelineError> runExportFrameLoop(ExportFrameRenderer& renderer,
                                                            const ExportFrameLoopPlan& plan, std::stop_token stopToken,
                                                            const ExportFrameConsumer& consume, ExportStageTimes* times,
                                                            const std::function<void()>& endingEarly)
{
    const int workerCount = std::max(plan.workerCount, 1);
    const std::int64_t window = std::int64_t(workerCount) * framesAheadPerWorker + 1;
    const std::size_t gatheredLimit = std::size_t(workerCount) + extraGatheredFrames;
    const auto timed = [times](std::atomic<double> ExportStageTimes::*stage, Clock::time_point start) {
        if (times)
            times->add(times->*stage, secondsSince(start));
    };

    std::mutex mutex;
    // One signal per kind of waiter, so that a change wakes only the threads it may let go on: on
    // two cores every needless wake-up is taken from the encoder.
    std::condition_variable roomToGather; // the gathering thread
    std::condition_variable jobWaiting;   // the workers
    std::condition_variable frameDrawn;   // the consumer
    std::deque<Gathered> gathered;
    bool gatheringDone = false;
    std::map<std::int64_t, ExportFrame> ready;
    // Frames in `ready` that repeat the frame before them, undrawn.
    std::set<std::int64_t> repeats;
    std::int64_t nextToConsume = 0;
    std::optional<ExportPipelineError> failure;
    std::stop_source stopAll;
    const auto stopEverything = [&] {
        stopAll.request_stop();
        roomToGather.notify_all();
        jobWaiting.notify_all();
        frameDrawn.notify_all();
    };
    // Notified under the lock, so that no waiter can miss it between its check and its wait.
    std::stop_callback forwardStop(stopToken, [&] {
        const std::scoped_lock lock(mutex);
        stopEverything();
    });
    const std::stop_token stop = stopAll.get_token();

    const auto fail = [&](ExportPipelineError error) {
        const std::scoped_lock lock(mutex);
        if (!failure)
            failure = std::move(error);
        stopEverything();
    };

    std::vector<std::jthread> threads;
    threads.reserve(std::size_t(workerCount) + 1);
    // A lowered priority can't be raised again without privilege, so drawing that lowers it gets
    // threads of its own instead of the pool's.
    std::optional<PoolWorkers> poolWorkers;
    if (plan.drawingNiceness <= 0 && QThreadPool::globalInstance())
        poolWorkers.emplace(workerCount);
    threads.emplace_back([&] {
        nameThisThread("pal gather");
        for (std::int64_t i = 0; i < plan.frameCount; ++i) {
            {
                std::unique_lock lock(mutex);
                roomToGather.wait(lock, [&] {
                    return stop.stop_requested() || (i < nextToConsume + window && gathered.size() < gatheredLimit);
                });
                if (stop.stop_requested())
                    return;
            }
            const double t = frameTime(plan, i);
            const auto start = Clock::now();
            auto parts = renderer.gather(t, stop);
            timed(&ExportStageTimes::gathering, start);
            if (!parts) {
                // A read cut short by the caller's stop can end before that stop reaches this loop.
                if (!stop.stop_requested() && !stopToken.stop_requested())
                    fail({ExportPipelineError::Kind::renderFailed, parts.error()});
                return;
            }
            const bool repeat = renderer.repeatsPrevious(*parts);
            const std::scoped_lock lock(mutex);
            // A frame drawn as the one before it is that frame again, while the consumer has that
            // one still to take (it keeps a taken frame only for a repeat it knows of).
            if (repeat && i - 1 >= nextToConsume) {
                repeats.insert(i);
                ready.emplace(i, ExportFrame{i, t, {}, {}});
                continue;
            }
            gathered.push_back(Gathered{i, t, std::move(*parts)});
            jobWaiting.notify_one();
        }
        const std::scoped_lock lock(mutex);
        gatheringDone = true;
        jobWaiting.notify_all();
    });

    for (int worker = 0; worker < workerCount; ++worker) {
        auto draw = [&, worker] {
            nameThisThread("pal draw " + std::to_string(worker));
            lowerThisThreadsPriority(plan.drawingNiceness);
            std::optional<VideoPictureConverter> converter;
            QImage reused;
            for (;;) {
                Gathered job;
                {
                    std::unique_lock lock(mutex);
                    jobWaiting.wait(lock, [&] { return stop.stop_requested() || !gathered.empty() || gatheringDone; });
                    if (stop.stop_requested() || gathered.empty())
                        return;
                    job = std::move(gathered.front());
                    gathered.pop_front();
                    roomToGather.notify_one();
                }
                ExportFrame frame{job.index, job.timelineTime, {}, {}};
                QImage& target = plan.convertToYuv ? reused : frame.image;
                auto start = Clock::now();
                const auto drawn = renderer.compose(worker, target, job.parts, stop);
                timed(&ExportStageTimes::drawing, start);
                // The decoded pictures go back to their readers as soon as the frame is drawn.
                job.parts.reset();
                if (!drawn) {
                    if (!stopToken.stop_requested())
                        fail({ExportPipelineError::Kind::renderFailed, drawn.error()});
                    return;
                }
                if (!*drawn || stop.stop_requested())
                    return;
                if (plan.convertToYuv) {
                    start = Clock::now();
                    if (!converter)
                        converter.emplace(target.width(), target.height(), PictureFit::stretch);
                    auto yuv = converter->convert(target.constBits(), target.width(), target.height(),
                                                  int(target.bytesPerLine()));
                    timed(&ExportStageTimes::converting, start);
                    if (!yuv) {
                        fail({ExportPipelineError::Kind::writerFailed, yuv.error()});
                        return;
                    }
                    frame.yuv = std::move(*yuv);
                }
                const std::scoped_lock lock(mutex);
                // Only the frame the consumer waits for lets it go on.
                if (job.index == nextToConsume)
                    frameDrawn.notify_one();
                ready.emplace(job.index, std::move(frame));
            }
        };
        if (poolWorkers)
            poolWorkers->start(std::move(draw));
        else
            threads.emplace_back(std::move(draw));
    }

    std::expected<void, ExportPipelineError> outcome;
    // The frame last taken, kept while the one after it is known to repeat it.
    ExportFrame repeated;
    for (std::int64_t i = 0; i < plan.frameCount; ++i) {
        ExportFrame frame;
        bool repeat = false;
        {
            const auto start = Clock::now();
            std::unique_lock lock(mutex);
            frameDrawn.wait(lock, [&] { return stop.stop_requested() || ready.contains(i); });
            timed(&ExportStageTimes::consumerWaiting, start);
            if (failure) {
                outcome = std::unexpected(*failure);
                break;
            }
            if (stop.stop_requested()) {
                outcome = std::unexpected(cancelled());
                break;
            }
            auto node = ready.extract(i);
            frame = std::move(node.mapped());
            repeat = repeats.erase(i) > 0;
        }
        if (repeat) {
            frame.image = repeated.image;
            frame.yuv = repeated.yuv;
            if (times)
                ++times->repeatedFrames;
        }
        // Shares the pictures; the consumer may move them out of `frame`.
        ExportFrame taken{frame.index, frame.timelineTime, frame.image, frame.yuv};
        const auto start = Clock::now();
        auto consumed = consume(frame);
        timed(&ExportStageTimes::consuming, start);
        if (!consumed) {
            outcome = std::unexpected(consumed.error());
            break;
        }
        const std::scoped_lock lock(mutex);
        nextToConsume = i + 1;
        repeated = repeats.contains(i + 1) ? std::move(taken) : ExportFrame{};
        roomToGather.notify_one();
    }
    if (!outcome) {
        {
            const std::scoped_lock lock(mutex);
            stopEverything();
        }
        if (endingEarly)
            endingEarly();
    }
    poolWorkers.reset();
    threads.clear();
    if (times)
        times->endedAt = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
    if (outcome && stopToken.stop_requested())
        return std::unexpected(cancelled());
    return outcome;
}

} // namespace pal
