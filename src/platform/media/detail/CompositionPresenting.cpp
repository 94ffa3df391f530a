#include "platform/media/detail/CompositionPresenting.h"

#include <QTransform>

#include <chrono>

namespace pal::compositionplayer {

QImage Presenting::convert(const QueuedPicture& picture, QSize box)
{
    if (!picture.frame)
        return {};
    const QSize upright = fittedSize(picture.uprightSize, box);
    const int turns = picture.quarterTurns;
    const QSize stored = turns % 2 == 1 ? upright.transposed() : upright;
    m_convertedSize = stored;
    auto converted = m_scaler.convert(picture.frame.get(), stored);
    if (!converted) {
        std::lock_guard lock(m_shared->mutex);
        m_shared->error = converted.error();
        return {};
    }
    // Quarter turns are exact; QTransform turns clockwise on screen for positive angles.
    return turns == 0 ? std::move(*converted) : converted->transformed(QTransform().rotate(90.0 * turns));
}

std::vector<std::function<void()>> Presenting::publishLocked(QueuedPicture picture, QImage image, QSize box)
{
    Shared& s = *m_shared;
    std::vector<std::function<void()>> calls;
    const double now = m_clock->seconds();
    const bool hasPicture = !image.isNull();
    const bool showedNothing = !m_current || !m_current->frame || s.frame.image.isNull();
    const bool completes = picture.completesSeek != 0 || picture.completesChange != 0;
    if (s.starting && !picture.immediate) {
        s.startPictureLocked(picture.timelineSeconds, true, now);
        ++s.changes;
        s.decodeWake.notify_all();
    }
    if (hasPicture || !showedNothing || completes || !m_current) {
        std::optional<MediaTime> sourceTime;
        if (hasPicture)
            sourceTime = MediaTime::fromSeconds(picture.sourceSeconds, 1'000'000);
        s.frame = PlayerFrame{std::move(image), sourceTime, picture.timelineSeconds, picture.generation, ++m_serial};
        s.lastPresentClock = now;
        if (hasPicture)
            ++s.framesPresented;
        calls.push_back([ready = m_gui.frameReady] { ready(); });
    }
    if (picture.completesSeek != 0 && s.seek && s.seek->generation == picture.completesSeek) {
        // Playback goes on from the sought time from now on, not from when the seek was asked for.
        s.anchorTimeline = s.seek->time;
        s.anchorClock = now;
        s.seek.reset();
        s.beginStartLocked();
        ++s.changes;
        s.decodeWake.notify_all();
        ++s.seeksCompleted;
        calls.push_back([done = m_gui.seekDone, generation = picture.completesSeek] { done(generation); });
    }
    if (picture.completesChange != 0) {
        s.firstValidItemSerial = std::max(s.firstValidItemSerial, picture.itemSerial);
        calls.push_back([done = m_gui.changeDone, serial = picture.completesChange, at = picture.timelineSeconds] {
            done(serial, at);
        });
    }
    picture.completesSeek = 0;
    picture.completesChange = 0;
    picture.immediate = false;
    m_current = std::move(picture);
    m_currentBox = box;
    return calls;
}

void Presenting::run()
{
    raisePriority(presentingNiceness);
    Shared& s = *m_shared;
    std::unique_lock lock(s.mutex);
    double lastLookClock = m_clock->seconds();
    auto lastLookWall = std::chrono::steady_clock::now();
    for (;;) {
        if (s.stop)
            return;
        auto& queued = s.queue;
        const double now = m_clock->seconds();
        const auto wallNow = std::chrono::steady_clock::now();
        // The clock jumped since the last look when it ran on further than the time that passed, by
        // more than a display's picture. A thread held up by a busy machine shows what it holds late
        // instead: the clock ran no faster than time.
        const bool jumped = now - lastLookClock
                            > std::chrono::duration<double>(wallNow - lastLookWall).count() + 1 / maxPresentationsPerSecond;
        lastLookClock = now;
        lastLookWall = wallNow;
        const auto pop = [&] {
            queued.pop_front();
            ++s.popped;
            s.decodeWake.notify_all();
        };
        const auto popStale = [&] {
            while (!queued.empty() && s.isStale(queued.front()))
                pop();
        };
        popStale();
        // Pictures the clock jumped past are not shown.
        while (jumped && queued.size() >= 2 && s.overtaken(queued[0], queued[1], now)) {
            pop();
            ++s.framesDropped;
        }

        std::optional<QueuedPicture> picture;
        if (!queued.empty() && s.dueClock(queued.front(), now) - conversionLeadSeconds <= now) {
            picture = std::move(queued.front());
            pop();
            if (s.starting && !s.firstPictureShown && !s.firstPictureTime && !picture->immediate)
                s.firstPictureTime = picture->timelineSeconds;
        } else if (m_current && !(s.outputBox == m_currentBox)) {
            // The consumers' size changed: the same picture again, at once.
            picture = m_current->copy();
            picture->immediate = true;
        } else if (s.rate <= 0) {
            // Paused, nothing comes due until something changes, and every change wakes this thread:
            // a paused editor's player sleeps.
            s.presentWake.wait(lock);
            continue;
        } else {
            const double wait = queued.empty() ? maxPlaybackWaitSeconds
                                               : std::clamp(s.dueClock(queued.front(), now) - conversionLeadSeconds - now,
                                                            0.0005, maxPlaybackWaitSeconds);
            s.presentWake.wait_for(lock, std::chrono::duration<double>(wait));
            continue;
        }

        const QSize box = s.outputBox;
        s.immediateInHand = picture->immediate;
        lock.unlock();
        const double clockBefore = m_clock->seconds();
        const auto wallBefore = std::chrono::steady_clock::now();
        QImage image = convert(*picture, box);
        lock.lock();
        // Not before it is due; a seek or a new item meanwhile makes it stale.
        while (!s.stop && !s.isStale(*picture)) {
            const double clockNow = m_clock->seconds();
            if (s.isDue(*picture, clockNow))
                break;
            const double wait = s.dueClock(*picture, clockNow) - clockNow;
            if (s.rate <= 0)
                s.presentWake.wait(lock); // paused: until something changes
            else
                s.presentWake.wait_for(lock, std::chrono::duration<double>(std::min(wait, maxPlaybackWaitSeconds)));
        }
        s.immediateInHand = false;
        if (s.stop)
            return;
        if (s.isStale(*picture))
            continue;
        // A converted picture shows even when its successor came due meanwhile: conversion that takes
        // about a picture's time must not leave every picture unseen. Only when the clock jumped
        // meanwhile (it ran on further than the time that passed, by more than a picture's time) is
        // one decoded in time stale, and the successor shows instead.
        {
            popStale();
            const double clockNow = m_clock->seconds();
            if (!queued.empty() && s.overtaken(*picture, queued.front(), clockNow)) {
                const double interval = s.dueClock(queued.front(), clockNow) - s.dueClock(*picture, clockNow);
                const double wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
                if (clockNow - clockBefore > wallSeconds + std::max(interval, 0.0)) {
                    ++s.framesDropped;
                    continue;
                }
            }
        }
        const auto calls = publishLocked(std::move(*picture), std::move(image), box);
        lock.unlock();
        for (const auto& call : calls)
            m_gui.post(call);
        if (m_convertedSize != m_preparedSize) {
            // The first picture at a size (a seek's, usually): the pictures playback converts into next
            // are made now, before it starts, instead of one by one as its first pictures come due.
            m_scaler.preparePictures(m_convertedSize);
            m_preparedSize = m_convertedSize;
        }
        lock.lock();
    }
}

} // namespace pal::compositionplayer
