#include "capture/engines/CursorTracker.h"

#include "platform/log/AppLog.h"
#include "project/CursorEventBuffer.h"
#include "project/EventJournal.h"
#include "project/TimeOrder.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <deque>
#include <mutex>
#include <thread>

namespace pal {

namespace {

// A killed recording loses at most this much of its pointer journal.
constexpr std::int64_t journalFlushIntervalNs = 1'000'000'000;

constexpr std::array<std::pair<std::string_view, CursorType>, 30> cursorNames{{
    {"hand1", CursorType::pointingHand}, {"hand2", CursorType::pointingHand}, {"pointer", CursorType::pointingHand},
    {"pointing_hand", CursorType::pointingHand}, {"xterm", CursorType::iBeam}, {"text", CursorType::iBeam},
    {"ibeam", CursorType::iBeam}, {"vertical-text", CursorType::iBeam}, {"sb_h_double_arrow", CursorType::resizeLeftRight},
    {"h_double_arrow", CursorType::resizeLeftRight}, {"ew-resize", CursorType::resizeLeftRight},
    {"col-resize", CursorType::resizeLeftRight}, {"left_side", CursorType::resizeLeftRight},
    {"right_side", CursorType::resizeLeftRight}, {"size_hor", CursorType::resizeLeftRight},
    {"e-resize", CursorType::resizeLeftRight}, {"w-resize", CursorType::resizeLeftRight},
    {"sb_v_double_arrow", CursorType::resizeUpDown}, {"v_double_arrow", CursorType::resizeUpDown},
    {"ns-resize", CursorType::resizeUpDown}, {"row-resize", CursorType::resizeUpDown}, {"top_side", CursorType::resizeUpDown},
    {"bottom_side", CursorType::resizeUpDown}, {"size_ver", CursorType::resizeUpDown}, {"n-resize", CursorType::resizeUpDown},
    {"s-resize", CursorType::resizeUpDown}, {"left_ptr", CursorType::arrow}, {"default", CursorType::arrow},
    {"arrow", CursorType::arrow}, {"top_left_arrow", CursorType::arrow},
}};

} // namespace

CursorType resolveCursorType(const std::optional<std::string>& cursorName)
{
    if (!cursorName)
        return CursorType::arrow;
    const auto found = std::ranges::find(cursorNames, std::string_view(*cursorName), &std::pair<std::string_view, CursorType>::first);
    return found != cursorNames.end() ? found->second : CursorType::other;
}

struct CursorTracker::State {
    SourceRect sourceRect;
    double sampleInterval;
    std::shared_ptr<CaptureTimelineClock> clock;
    std::unique_ptr<PointerSampler> sampler;
    std::mutex lock; // the buffer and the button state: samples and the origin, one at a time
    CursorEventBuffer buffer;
    bool wasDown = false;
    // With a sampler that reports moves: the last one recorded, and the raw time of the last event.
    std::optional<CursorEvent> lastMove;
    std::optional<double> lastRaw;
    std::optional<EventJournalWriter> journal;
    std::size_t journaledCount = 0; // finalized events already handed to the journal
    std::int64_t lastJournalFlushNs = 0;
    std::jthread thread;

    // With the lock held: queues the newly timed events and flushes once a second has passed.
    void journalNewEvents(bool flushNow)
    {
        if (!journal)
            return;
        for (; journaledCount < buffer.finalized.size(); ++journaledCount)
            journal->append(buffer.finalized[journaledCount]);
        const std::int64_t now = monotonicNow().nanoseconds;
        if (flushNow || now - lastJournalFlushNs >= journalFlushIntervalNs) {
            journal->flush();
            lastJournalFlushNs = now;
        }
    }

    // A host time on the recording's clock, in seconds; none inside a pause.
    std::optional<double> rawTime(HostTime time) const
    {
        if (!clock)
            return time.seconds();
        const auto mapped = clock->mapped(time);
        if (!mapped)
            return std::nullopt;
        return mapped->seconds();
    }

    // One answer of the sampler for the tick stamped `now` (a time of the recording's host clock).
    void take(HostTime now, const std::optional<PointerSample>& pointer)
    {
        // The moves hold the place themselves: a tick can't know of a move still on its way.
        if (!pointer || sampler->reportsMoves())
            return;
        const auto mapped = rawTime(now);
        if (!mapped)
            return;
        const double raw = *mapped;
        const auto [x, y] = relative(*pointer);
        const auto type = resolveCursorType(pointer->cursorName);
        const std::scoped_lock guard(lock);
        buffer.append(CursorEvent{0, x, y, type, CursorEventKind::move}, raw);
        // Without reports of every press, a press shows as the button going down between two samples.
        if (!sampler->reportsButtonPresses() && pointer->leftButtonDown && !wasDown)
            buffer.append(CursorEvent{0, x, y, type, CursorEventKind::leftClick}, raw);
        wasDown = pointer->leftButtonDown;
        journalNewEvents(false);
    }

    // Every place the sampler reports the pointer at, each at its own time, so none is lost between
    // two ticks. The desktop sends nothing while the pointer rests, and a move may reach us well
    // after its time: the rest is filled in when the next move comes, with the last place at the
    // tick interval up to the move's time. The path never goes back: a move timed before the
    // last event is placed at that event's time.
    void takeMoves()
    {
        for (const PointerMove& move : sampler->takeMoves()) {
            const auto mapped = rawTime(HostTime{move.timeNs});
            if (!mapped)
                continue;
            const auto [x, y] = relative(move.at);
            const std::scoped_lock guard(lock);
            const double raw = std::max(*mapped, lastRaw.value_or(*mapped));
            if (lastMove)
                for (double held = *lastRaw + sampleInterval; held < raw; held += sampleInterval)
                    buffer.append(*lastMove, held);
            lastMove = CursorEvent{0, x, y, resolveCursorType(move.at.cursorName), CursorEventKind::move};
            buffer.append(*lastMove, raw);
            lastRaw = raw;
            journalNewEvents(false);
        }
    }

    // Every press the sampler saw, at its own time: one shorter than the time between two samples
    // (a tap on a touchpad) counts as much as a long one.
    void takePresses()
    {
        for (const PointerButtonPress& press : sampler->takeButtonPresses()) {
            const auto raw = rawTime(HostTime{press.timeNs});
            if (!raw)
                continue;
            const auto [x, y] = relative(press.at);
            const std::scoped_lock guard(lock);
            buffer.append(CursorEvent{0, x, y, resolveCursorType(press.at.cursorName), CursorEventKind::leftClick}, *raw);
            journalNewEvents(false);
        }
    }

    std::pair<double, double> relative(const PointerSample& pointer) const
    {
        return {(pointer.x - sourceRect.x) / sourceRect.width, (pointer.y - sourceRect.y) / sourceRect.height};
    }

    bool hasArea() const { return sourceRect.width > 0 && sourceRect.height > 0; }

    HostTime now() const { return clock ? clock->now() : monotonicNow(); }

    void sample()
    {
        if (!hasArea())
            return;
        // The tick's time, taken before the round trip to the server, stamps the sample.
        const HostTime stamp = now();
        takeMoves();
        take(stamp, sampler->sample());
        takePresses();
    }

    void run(std::stop_token stop)
    {
        if (!hasArea())
            return;
        // Steady ticks on absolute deadlines: a late tick never shifts the ones after it. A tick only
        // asks the display server where the pointer is; the answers are taken as they come in, so a
        // busy server delays the answers but never the ticks.
        std::deque<HostTime> asked;
        const auto takeAnswers = [&](bool wait) {
            takeMoves();
            for (const auto& answer : sampler->answers(wait)) {
                if (asked.empty())
                    break;
                take(asked.front(), answer);
                asked.pop_front();
            }
            takePresses();
        };
        const auto interval = std::int64_t(sampleInterval * 1e9);
        timespec next{};
        ::clock_gettime(CLOCK_MONOTONIC, &next);
        while (!stop.stop_requested()) {
            asked.push_back(now());
            sampler->ask();
            takeAnswers(false);
            auto nanoseconds = std::int64_t(next.tv_sec) * 1'000'000'000 + next.tv_nsec + interval;
            timespec current{};
            ::clock_gettime(CLOCK_MONOTONIC, &current);
            const auto nowNs = std::int64_t(current.tv_sec) * 1'000'000'000 + current.tv_nsec;
            if (nanoseconds < nowNs) // missed ticks are skipped, not made up
                nanoseconds = nowNs + interval - (nowNs - nanoseconds) % interval;
            next = {time_t(nanoseconds / 1'000'000'000), long(nanoseconds % 1'000'000'000)};
            while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) == EINTR) {
            }
        }
        takeAnswers(true);
    }
};

CursorTracker::CursorTracker(SourceRect sourceRect, double sampleInterval, std::shared_ptr<CaptureTimelineClock> timelineClock,
                             std::unique_ptr<PointerSampler> sampler)
    : m_state(std::make_shared<State>())
{
    m_state->sourceRect = sourceRect;
    m_state->sampleInterval = sampleInterval > 0 ? sampleInterval : defaultSampleInterval;
    m_state->clock = std::move(timelineClock);
    m_state->sampler = std::move(sampler);
}

CursorTracker::~CursorTracker()
{
    stop();
}

bool CursorTracker::journalTo(const std::filesystem::path& file)
{
    auto journal = EventJournalWriter::open(file, 0644);
    if (!journal) {
        AppLog::error(LogCategory::cursor, "Couldn't open the pointer journal: %{public}s", {journal.error().description()});
        return false;
    }
    const std::scoped_lock guard(m_state->lock);
    m_state->journal = std::move(*journal);
    m_state->lastJournalFlushNs = monotonicNow().nanoseconds;
    return true;
}

void CursorTracker::start()
{
    if (m_state->thread.joinable() || !m_state->sampler)
        return;
    m_state->thread = std::jthread([state = m_state](std::stop_token stop) {
        // The pointer's timing matters more than the encoder's: a real-time slot where allowed, else
        // the highest ordinary priority this process may give a thread of its own.
        sched_param priority{};
        priority.sched_priority = 1;
        if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &priority) != 0)
            for (int nice = -10; nice < 0 && ::setpriority(PRIO_PROCESS, pid_t(::gettid()), nice) != 0; ++nice) {
            }
        state->run(stop);
    });
}

void CursorTracker::setOrigin(double seconds)
{
    const std::scoped_lock guard(m_state->lock);
    m_state->buffer.setOrigin(seconds);
}

void CursorTracker::sampleOnce()
{
    if (m_state->sampler)
        m_state->sample();
}

std::vector<CursorEvent> CursorTracker::stop()
{
    if (m_state->thread.joinable()) {
        m_state->thread.request_stop();
        m_state->thread.join();
    }
    const std::scoped_lock guard(m_state->lock);
    m_state->journalNewEvents(true);
    m_state->journal.reset();
    auto events = m_state->buffer.finalized;
    std::ranges::stable_sort(events, [](const CursorEvent& a, const CursorEvent& b) { return lessNaNLast(a.timestamp, b.timestamp); });
    return events;
}

} // namespace pal
