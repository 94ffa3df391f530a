#include "imageops/ParallelRows.h"

#include "platform/system/UsableProcessors.h"

#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <utility>

namespace pal::imageops {
namespace {

// Below this much work per task (roughly pixels), handing rows to another thread costs more
// than it saves.
constexpr double minWorkPerTask = 32'768;
// Tasks per thread, so that a thread slowed by other load does not hold up the call.
constexpr int tasksPerThread = 4;

// The cores this process may run on (taskset, cgroups), not the machine's: helpers beyond them
// only wait for a core, and every range cut costs a little work of its own.
int machineThreads()
{
    static const int count = usableProcessorCount();
    return count;
}

std::atomic<int>& limitSetting()
{
    static std::atomic<int> limit{0};
    return limit;
}

thread_local bool serialHere = false;

QThreadPool& helperPool()
{
    // Our own pool: a call must never wait on the global pool, where its caller may be running.
    static QThreadPool pool;
    static const bool configured = [] {
        pool.setMaxThreadCount(std::max(1, machineThreads() - 1));
        pool.setObjectName(QStringLiteral("imageops"));
        return true;
    }();
    (void)configured;
    return pool;
}

struct Job {
    const std::function<void(int, int)>* body = nullptr;
    int count = 0;
    int chunk = 0;
    int chunks = 0;
    std::atomic<int> next{0};
    std::atomic<int> done{0};

    void run()
    {
        for (int index = next.fetch_add(1); index < chunks; index = next.fetch_add(1)) {
            const int begin = index * chunk;
            (*body)(begin, std::min(count, begin + chunk));
            if (done.fetch_add(1) + 1 == chunks)
                done.notify_all();
        }
    }
};

} // namespace

int threadLimit()
{
    if (serialHere)
        return 1;
    const int limit = limitSetting().load();
    return limit > 0 ? std::min(limit, machineThreads()) : machineThreads();
}

SerialOnThisThread::SerialOnThisThread()
    : m_wasSerial(std::exchange(serialHere, true))
{
}

SerialOnThisThread::~SerialOnThisThread()
{
    serialHere = m_wasSerial;
}

void setThreadLimit(int threads)
{
    limitSetting().store(std::clamp(threads, 0, machineThreads()));
}

void parallelFor(int count, double workPerItem, const std::function<void(int, int)>& body)
{
    if (count <= 0)
        return;
    const double total = double(count) * std::max(workPerItem, 1.0);
    const int threads = std::min(threadLimit(), int(std::max(1.0, total / minWorkPerTask)));
    if (threads <= 1) {
        body(0, count);
        return;
    }
    const int wanted = std::min(count, threads * tasksPerThread);
    auto job = std::make_shared<Job>();
    job->body = &body;
    job->count = count;
    job->chunk = (count + wanted - 1) / wanted;
    job->chunks = (count + job->chunk - 1) / job->chunk;
    // Helpers hold the job alive; one that starts after the work is gone finds no chunk left
    // and never touches body.
    for (int helper = 1; helper < threads; ++helper)
        helperPool().start([job] { job->run(); });
    job->run();
    for (int finished = job->done.load(); finished < job->chunks; finished = job->done.load())
        job->done.wait(finished);
}

} // namespace pal::imageops
