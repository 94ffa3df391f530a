#include "capture/engines/KeyboardEventTracker.h"

#include "capture/engines/RecordedKeyCodes.h"
#include "platform/log/AppLog.h"
#include "project/EventJournal.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>

namespace pal {

struct KeyboardEventTracker::State {
    std::shared_ptr<CaptureTimelineClock> clock;
    std::mutex lock;
    std::optional<double> origin;
    std::vector<KeyboardEvent> events;
    std::optional<EventJournalWriter> journal;
    std::vector<KeyCombination> leftOut;
    std::atomic<std::size_t> handled = 0;
};

KeyboardEventTracker::KeyboardEventTracker(std::shared_ptr<CaptureTimelineClock> timelineClock, MonitorFactory monitorFactory)
    : m_state(std::make_shared<State>())
    , m_monitorFactory(monitorFactory ? std::move(monitorFactory)
                                      : [](std::function<void(const KeyPress&)> onPress) { return startX11KeyMonitor(std::move(onPress)); })
{
    m_state->clock = std::move(timelineClock);
}

KeyboardEventTracker::~KeyboardEventTracker() = default;

bool KeyboardEventTracker::journalTo(const std::filesystem::path& file)
{
    auto journal = EventJournalWriter::open(file, 0600);
    if (!journal) {
        AppLog::error(LogCategory::keyboard, "Couldn't open the key journal: %{public}s", {journal.error().description()});
        return false;
    }
    const std::scoped_lock guard(m_state->lock);
    m_state->journal = std::move(*journal);
    return true;
}

void KeyboardEventTracker::leaveOut(std::vector<KeyCombination> combinations)
{
    const std::scoped_lock guard(m_state->lock);
    m_state->leftOut = std::move(combinations);
}

void KeyboardEventTracker::start()
{
    if (m_monitor)
        return;
    auto monitor = m_monitorFactory([this](const KeyPress& press) { handleKeyDown(press); });
    if (!monitor) {
        AppLog::error(LogCategory::keyboard, "Failed to observe key presses (input monitoring not available?): %{public}s", {monitor.error()});
        return;
    }
    m_monitor = std::move(*monitor);
    AppLog::info(LogCategory::keyboard, "Key press observer installed on the X display");
}

void KeyboardEventTracker::setOrigin(double seconds)
{
    const std::scoped_lock guard(m_state->lock);
    m_state->origin = seconds;
}

std::size_t KeyboardEventTracker::handledPresses() const
{
    return m_state->handled.load();
}

void KeyboardEventTracker::handleKeyDown(const KeyPress& press)
{
    struct CountOnReturn {
        std::atomic<std::size_t>& count;
        ~CountOnReturn() { ++count; }
    } counted{m_state->handled};
    {
        const std::scoped_lock guard(m_state->lock);
        if (std::ranges::any_of(m_state->leftOut, [&](const KeyCombination& c) { return c.matches(press); })) {
            AppLog::info(LogCategory::keyboard, "Key-down of one of the recorder's own shortcuts, dropping");
            return;
        }
    }
    // At the moment the key went down: the monitor may read it late on a busy machine.
    const auto mapped = m_state->clock->mapped(press.timeNs > 0 ? HostTime{press.timeNs} : m_state->clock->now());
    if (!mapped) {
        AppLog::info(LogCategory::keyboard, "Key-down received but timelineClock.mapped(_:) returned nil, dropping");
        return;
    }
    const auto keyCode = recordedKeyCode(press.keysym, press.keycode);
    KeyboardEvent event{Uuid::random(), 0, keyCode, recordedKeyLabel(keyCode, press.text),
                        RecordedKeyModifiers(press.modifiers), press.isRepeat};
    const double t = mapped->seconds();
    const std::scoped_lock guard(m_state->lock);
    if (!m_state->origin || *m_state->origin > t) {
        AppLog::info(LogCategory::keyboard, "Key-down received but origin not yet set (or before origin), dropping");
        return;
    }
    event.timestamp = t - *m_state->origin;
    if (m_state->journal) {
        m_state->journal->append(event);
        m_state->journal->flush();
    }
    m_state->events.push_back(std::move(event));
}

std::vector<KeyboardEvent> KeyboardEventTracker::stop()
{
    m_monitor.reset(); // joins the monitor's thread: no press arrives after this
    const std::scoped_lock guard(m_state->lock);
    m_state->journal.reset();
    return m_state->events;
}

} // namespace pal
