#pragma once
// The click and key sounds of editor playback. The recorded left clicks and key presses carry
// recording times; they are placed on the edited timeline once per edit of the pieces, in two sorted
// schedules, and each playback tick plays the entries the playhead has just passed. A tick that comes
// much later than the one before (a jump, a stall) plays nothing for the gap rather than a burst of
// stale sounds. Main thread only.

#include "editor/audio/EditorSoundEffects.h"
#include "editor/audio/PlaybackContext.h"
#include "project/KeyboardEvent.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace pal {

struct ScheduledClick {
    double timelineTime = 0;
    int sourceOrder = 0; // index of the click among the recorded ones

    bool operator==(const ScheduledClick&) const = default;
};

struct ScheduledKey {
    double timelineTime = 0;
    int sourceOrder = 0; // index of the press among the recorded ones, in time order
    std::string keyLabel;
    double volume = 0; // always audible

    bool operator==(const ScheduledKey&) const = default;
};

class SoundSchedules {
public:
    static constexpr double defaultKeySoundVolume = 0.8;

    // clickTimestamps: recording times of the left clicks; keyPresses: the key presses in time order.
    SoundSchedules(PlaybackContext& context, EditorSoundEffects& effects, std::vector<double> clickTimestamps,
                   std::vector<KeyboardEvent> keyPresses);

    // A playing tick at timeline time t: the sounds due since the last tick, in recording order.
    void playDueClickSounds(double t);
    void playDueKeySounds(double t);
    // After a jump to t: nothing before or at t plays.
    void resetSoundSchedules(double t);

    const std::vector<ScheduledClick>& scheduledClicks() const { return m_clicks; }
    const std::vector<ScheduledKey>& scheduledKeys() const { return m_keys; }
    std::size_t nextClickIndex() const { return m_nextClick; }
    std::size_t nextKeyIndex() const { return m_nextKey; }
    std::optional<double> lastClickCheckTime() const { return m_lastClickCheck; }
    std::optional<double> lastKeyCheckTime() const { return m_lastKeyCheck; }

    // Index of the first entry later than t (entries at t lie before it).
    template <class Entry>
    static std::size_t firstScheduleIndex(std::span<const Entry> schedule, double t);
    // The longest step between two ticks whose sounds still play: the rate times max(6 / fps, 0.2) s.
    static double soundCatchUpLimit(double playbackRate, int ticksPerSecond);
    // The entries due at a tick at t, [first, second); moves nextIndex past t.
    template <class Entry>
    static std::pair<std::size_t, std::size_t> dueScheduleRange(std::span<const Entry> schedule,
                                                                std::optional<double> lastCheckTime,
                                                                std::size_t& nextIndex, double t, double catchUpLimit);

private:
    struct Signature {
        TrimRange trimRange;
        CowList<ClipSegment> clipSegments;
        CowList<ClipSegment> keySoundSegments;
        double keySoundVolume = defaultKeySoundVolume;

        bool operator==(const Signature&) const = default;
    };

    void rebuildSoundSchedulesIfNeeded();
    double catchUpLimit() const;
    // Sound mixed at a tick is heard a moment later: the entries the playhead reaches by then (and by
    // the next tick) are due, each to be heard when the playhead reaches it.
    double dueUntil(double t) const;
    double heardAt(double timelineTime) const;

    PlaybackContext& m_context;
    EditorSoundEffects& m_effects;
    std::vector<double> m_clickTimestamps;
    std::vector<KeyboardEvent> m_keyPresses;
    std::vector<ScheduledClick> m_clicks;
    std::vector<ScheduledKey> m_keys;
    std::size_t m_nextClick = 0;
    std::size_t m_nextKey = 0;
    std::optional<double> m_lastClickCheck;
    std::optional<double> m_lastKeyCheck;
    std::optional<Signature> m_signature;
};

template <class Entry>
std::size_t SoundSchedules::firstScheduleIndex(std::span<const Entry> schedule, double t)
{
    std::size_t low = 0;
    std::size_t high = schedule.size();
    while (low < high) {
        const std::size_t mid = low + (high - low) / 2;
        if (schedule[mid].timelineTime > t)
            high = mid;
        else
            low = mid + 1;
    }
    return low;
}

template <class Entry>
std::pair<std::size_t, std::size_t> SoundSchedules::dueScheduleRange(std::span<const Entry> schedule,
                                                                     std::optional<double> lastCheckTime,
                                                                     std::size_t& nextIndex, double t,
                                                                     double catchUpLimit)
{
    const std::size_t end = firstScheduleIndex(schedule, t);
    std::size_t start = end;
    if (lastCheckTime && *lastCheckTime < t && t - *lastCheckTime <= catchUpLimit)
        start = std::min(std::max(firstScheduleIndex(schedule, *lastCheckTime), nextIndex), end);
    nextIndex = end;
    return {start, end};
}

} // namespace pal
