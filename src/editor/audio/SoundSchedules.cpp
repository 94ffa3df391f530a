#include "editor/audio/SoundSchedules.h"

#include "audio/KeySoundScheduler.h"
#include "audio/SoundPlacement.h"
#include "project/TimeOrder.h"

#include <algorithm>

namespace pal {

namespace {

template <class Entry>
bool beforeInSchedule(const Entry& a, const Entry& b)
{
    if (a.timelineTime != b.timelineTime)
        return lessNaNLast(a.timelineTime, b.timelineTime);
    return a.sourceOrder < b.sourceOrder;
}

// The due entries in recording order.
template <class Entry>
std::vector<const Entry*> inRecordingOrder(const std::vector<Entry>& schedule, std::pair<std::size_t, std::size_t> range)
{
    std::vector<const Entry*> due;
    for (std::size_t i = range.first; i < range.second; ++i)
        due.push_back(&schedule[i]);
    std::stable_sort(due.begin(), due.end(), [](const Entry* a, const Entry* b) { return a->sourceOrder < b->sourceOrder; });
    return due;
}

} // namespace

SoundSchedules::SoundSchedules(PlaybackContext& context, EditorSoundEffects& effects,
                               std::vector<double> clickTimestamps, std::vector<KeyboardEvent> keyPresses)
    : m_context(context)
    , m_effects(effects)
    , m_clickTimestamps(std::move(clickTimestamps))
    , m_keyPresses(std::move(keyPresses))
{
}

double SoundSchedules::soundCatchUpLimit(double playbackRate, int ticksPerSecond)
{
    const int ticks = ticksPerSecond < 1 ? 1 : ticksPerSecond;
    return playbackRate * std::max(6.0 / ticks, 0.2);
}

double SoundSchedules::catchUpLimit() const
{
    return soundCatchUpLimit(m_context.playbackRate(), m_context.previewUpdateFPS());
}

void SoundSchedules::rebuildSoundSchedulesIfNeeded()
{
    const RecordingProject& project = m_context.project();
    Signature signature{project.trimRange, project.clipSegments, project.keySoundSegments,
                        project.keyboardOverlaySettings.keySoundVolume.value_or(defaultKeySoundVolume)};
    if (m_signature == signature)
        return;
    const TimelineMapper& mapper = m_context.screenMapper();
    const TimelineMapper& keySoundMapper = m_context.keySoundMapper();

    // The same placement as the exported mix: only what a piece of the edit shows sounds.
    m_clicks.clear();
    for (std::size_t i = 0; i < m_clickTimestamps.size(); ++i)
        if (const auto time = soundTimelineTime(mapper, m_clickTimestamps[i]))
            m_clicks.push_back(ScheduledClick{*time, int(i)});
    m_keys.clear();
    for (std::size_t i = 0; i < m_keyPresses.size(); ++i) {
        const KeyboardEvent& press = m_keyPresses[i];
        const auto time = soundTimelineTime(mapper, press.timestamp);
        if (!time)
            continue;
        const double volume = KeySoundScheduler::volume(press.timestamp, keySoundMapper, project.keySoundSegments,
                                                        signature.keySoundVolume);
        if (volume <= KeySoundScheduler::audibleVolumeFloor)
            continue;
        m_keys.push_back(ScheduledKey{*time, int(i), press.keyLabel, volume});
    }
    std::stable_sort(m_clicks.begin(), m_clicks.end(), beforeInSchedule<ScheduledClick>);
    std::stable_sort(m_keys.begin(), m_keys.end(), beforeInSchedule<ScheduledKey>);
    m_signature = std::move(signature);
    m_nextClick = m_lastClickCheck ? firstScheduleIndex<ScheduledClick>(m_clicks, *m_lastClickCheck) : 0;
    m_nextKey = m_lastKeyCheck ? firstScheduleIndex<ScheduledKey>(m_keys, *m_lastKeyCheck) : 0;
}

double SoundSchedules::dueUntil(double t) const
{
    const double latency = m_context.soundLatencySeconds();
    if (!(latency > 0))
        return t;
    // Found a tick and a half ahead, a sound is handed over before its moment comes.
    const double tickSeconds = 1.0 / std::max(m_context.previewUpdateFPS(), 1);
    return t + (latency + 1.5 * tickSeconds) * m_context.playbackRate();
}

double SoundSchedules::heardAt(double timelineTime) const
{
    return m_context.clockSeconds() + (timelineTime - m_context.currentTime()) / m_context.playbackRate();
}

void SoundSchedules::playDueClickSounds(double t)
{
    const CursorSettings& cursor = m_context.project().cursor;
    const ClickSoundOption option = cursor.effectiveClickSoundOption();
    if (option == ClickSoundOption::none)
        return; // the check time stays where it was
    rebuildSoundSchedulesIfNeeded();
    const double until = dueUntil(t);
    const auto range = dueScheduleRange<ScheduledClick>(m_clicks, m_lastClickCheck, m_nextClick, until, catchUpLimit());
    m_lastClickCheck = until;
    if (range.first == range.second)
        return;
    const double volume = cursor.effectiveClickSoundVolume();
    for (const ScheduledClick* click : inRecordingOrder(m_clicks, range))
        m_effects.playClick(option, volume, heardAt(click->timelineTime));
}

void SoundSchedules::playDueKeySounds(double t)
{
    const KeySoundPack pack = m_context.project().keyboardOverlaySettings.keySoundPack.value_or(KeySoundPack::none);
    if (pack == KeySoundPack::none)
        return;
    rebuildSoundSchedulesIfNeeded();
    const double until = dueUntil(t);
    const auto range = dueScheduleRange<ScheduledKey>(m_keys, m_lastKeyCheck, m_nextKey, until, catchUpLimit());
    m_lastKeyCheck = until;
    for (const ScheduledKey* key : inRecordingOrder(m_keys, range))
        m_effects.playKey(key->keyLabel, pack, key->volume, heardAt(key->timelineTime));
}

void SoundSchedules::resetSoundSchedules(double t)
{
    m_lastClickCheck = t;
    m_lastKeyCheck = t;
    rebuildSoundSchedulesIfNeeded();
    m_nextClick = firstScheduleIndex<ScheduledClick>(m_clicks, t);
    m_nextKey = firstScheduleIndex<ScheduledKey>(m_keys, t);
}

} // namespace pal
