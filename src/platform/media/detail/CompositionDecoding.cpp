#include "platform/media/detail/CompositionDecoding.h"

#include <chrono>
#include <cmath>
#include <tuple>

namespace pal::compositionplayer {

Decoding::Snapshot Decoding::snapshotLocked() const
{
    const Shared& s = *m_shared;
    Snapshot now{s.item,   s.itemSerial, s.itemGeneration,   s.seek,          s.change, false,
                 s.rate,   s.anchorTimeline, s.anchorClock, s.epoch};
    now.preparedWaiting = s.prepared.has_value();
    std::tie(now.anchorTimeline, now.anchorClock) = s.decodingAnchor(m_clock->seconds());
    return now;
}

void Decoding::recordError(std::optional<MediaError> error)
{
    std::lock_guard lock(m_shared->mutex);
    m_shared->error = error;
}

void Decoding::endStart()
{
    {
        std::lock_guard lock(m_shared->mutex);
        // Before the first picture is shown the clock waits for it, if it is coming.
        if (!m_shared->starting || (!m_shared->firstPictureShown && m_shared->firstPictureTimeLocked()))
            return;
        m_shared->endStartLocked(m_clock->seconds());
        ++m_shared->changes;
    }
    m_shared->presentWake.notify_all();
}

double Decoding::decodeWhilePaused()
{
    if (!m_frames || !m_frames->shown() || m_frames->atEnd() || m_frames->keyFramesOnly()
        || m_frames->aheadCount() >= queueLimit() + pausedSpareFrames)
        return -1;
    const double quietFor = m_lastRequestClock + pausedDecodeDelaySeconds - m_clock->seconds();
    if (quietFor > 0)
        return std::min(quietFor, maxPlaybackWaitSeconds);
    const std::int64_t before = m_frames->framesDecoded();
    const auto further = m_frames->readFurther();
    countDecoded(before);
    if (!further) {
        recordError(further.error());
        return -1;
    }
    return *further ? 0 : -1;
}

std::size_t Decoding::queueLimit() const
{
    if (!m_frames)
        return std::size_t(minQueuedPictures);
    const QSize size = m_frames->uprightSize();
    const std::int64_t pixels = std::max<std::int64_t>(std::int64_t(size.width()) * size.height(), 1);
    return std::size_t(std::clamp(queuedPixelBudget / pixels, minQueuedPictures, maxQueuedPictures));
}

void Decoding::countDecoded(std::int64_t before)
{
    if (m_frames)
        m_shared->framesDecoded += m_frames->framesDecoded() - before;
}

void Decoding::queue(QueuedPicture picture)
{
    {
        std::lock_guard lock(m_shared->mutex);
        const double clockNow = m_clock->seconds();
        if (m_shared->starting && !picture.immediate && !m_shared->isStale(picture))
            m_shared->startPictureLocked(picture.timelineSeconds, false, clockNow);
        picture.late = !picture.immediate && m_shared->isDue(picture, clockNow);
        m_shared->queue.push_back(std::move(picture));
    }
    m_shared->presentWake.notify_all();
}

QueuedPicture Decoding::pictureOfShown(const Snapshot& now, double timelineSeconds) const
{
    QueuedPicture picture;
    picture.timelineSeconds = timelineSeconds;
    picture.itemSerial = now.itemSerial;
    picture.generation = now.itemGeneration;
    picture.epoch = now.epoch;
    if (m_frames && m_frames->shown()) {
        picture.frame = media_detail::referenceFrame(m_frames->shown());
        picture.sourceSeconds = m_frames->shownTime();
        picture.quarterTurns = m_frames->quarterTurns();
        picture.uprightSize = m_frames->uprightSize();
    }
    return picture;
}

void Decoding::run()
{
    raisePriority(decodingNiceness);
    std::unique_lock lock(m_shared->mutex);
    double waitSeconds = -1; // below 0: until something changes
    std::uint64_t seenChanges = ~std::uint64_t(0);
    std::uint64_t seenPopped = 0;
    for (;;) {
        const auto woken = [&] {
            return m_shared->stop || m_shared->changes != seenChanges || m_shared->popped != seenPopped;
        };
        if (waitSeconds < 0)
            m_shared->decodeWake.wait(lock, woken);
        else if (waitSeconds > 0)
            m_shared->decodeWake.wait_for(lock, std::chrono::duration<double>(waitSeconds), woken);
        if (m_shared->stop)
            return;
        seenChanges = m_shared->changes;
        seenPopped = m_shared->popped;
        const Snapshot now = snapshotLocked();
        lock.unlock();

        waitSeconds = 0;
        if (now.preparedWaiting) {
            takeOverPrepared();
        } else if (now.itemSerial != m_itemSerial) {
            useItem(now);
        } else if (now.change && now.change->serial != m_changeSerial) {
            if (!beginChange(now))
                waitSeconds = now.rate > 0 ? decodeAhead(now) : -1;
        } else if (now.seek && now.seek->generation != m_answeredSeek) {
            answerSeek(now);
        } else if (now.rate > 0 && now.item && m_frames) {
            waitSeconds = decodeAhead(now);
        } else if (now.rate <= 0 && !now.seek && now.item) {
            m_keyFramesOnlyRate.reset(); // playing again tries every picture
            waitSeconds = decodeWhilePaused();
        } else {
            if (now.rate > 0)
                endStart(); // nothing to decode: the clock runs on without pictures
            waitSeconds = -1;
        }
        lock.lock();
    }
}

void Decoding::useItem(const Snapshot& now)
{
    m_preparer.drop(); // a change still being made ready is dropped with the item it was for
    m_itemSerial = now.itemSerial;
    m_lastRequestClock = m_clock->seconds();
    m_cursor.reset();
    m_lastQueuedSource.reset();
    if (!now.item) {
        m_frames.reset();
        recordError(std::nullopt);
        QueuedPicture nothing;
        nothing.itemSerial = now.itemSerial;
        nothing.generation = now.itemGeneration;
        nothing.epoch = now.epoch;
        nothing.immediate = true;
        queue(std::move(nothing));
        return;
    }
    // A new item over the same file keeps the decoder and what it has decoded.
    if (m_frames && m_frames->path() == now.item->source()) {
        recordError(std::nullopt);
        return;
    }
    m_frames.reset();
    auto opened = SourceFrames::open(now.item->source(), m_threads);
    if (!opened) {
        recordError(opened.error());
        return;
    }
    m_frames.emplace(std::move(*opened));
    recordError(std::nullopt);
}

double Decoding::decodeAhead(const Snapshot& snapshot)
{
    const double duration = snapshot.item->durationSeconds();
    const std::uint64_t requests = m_shared->requests.load();
    const std::size_t limit = queueLimit();
    // The clock's anchor moves while playback starts, and with every change of rate.
    Snapshot now = snapshot;
    for (;;) {
        const double clockNow = m_clock->seconds();
        {
            std::lock_guard lock(m_shared->mutex);
            // A rate change, or an item that took over: the loop looks again at once.
            if (m_shared->rate <= 0 || m_shared->prepared)
                return 0;
            now.rate = m_shared->rate;
            std::tie(now.anchorTimeline, now.anchorClock) = m_shared->decodingAnchor(clockNow);
        }
        const double playhead = std::clamp(now.anchorTimeline + (clockNow - now.anchorClock) * now.rate, 0.0, duration);
        if (!m_cursor || m_cursorEpoch != now.epoch) {
            m_cursor = playhead;
            m_cursorEpoch = now.epoch;
            m_lastQueuedTimeline = -1e300;
            m_keyFramesOnlyRate.reset();
        }
        if (m_keyFramesOnlyRate && *m_keyFramesOnlyRate != now.rate)
            m_keyFramesOnlyRate.reset(); // a new rate tries every picture again
        const double behind = clockNow - now.dueClock(*m_cursor);
        if (behind > catchUpBehindSeconds && m_frames) {
            const auto there = now.item->sourcePosition(pictureTime(*now.item, playhead));
            const bool keyFrameBetween = there && !there->held && m_frames->seeksToReach(there->sourceSeconds);
            if (behind > keyFramesOnlyBehindSeconds && !m_keyFramesOnlyRate)
                m_keyFramesOnlyRate = now.rate;
            if (keyFrameBetween || behind > keyFramesOnlyBehindSeconds)
                m_cursor = std::min(duration, playhead + now.rate / maxPresentationsPerSecond);
        }
        if (*m_cursor >= duration) {
            endStart(); // the last picture is on its way, or there is none to wait for
            return -1;
        }
        {
            std::lock_guard lock(m_shared->mutex);
            const auto& queued = m_shared->queue;
            if (queued.size() >= limit)
                return maxPlaybackWaitSeconds;
            if (!queued.empty() && !queued.back().immediate) {
                const double ahead = now.dueClock(queued.back().timelineSeconds) - clockNow;
                if (ahead > decodeAheadSeconds)
                    return std::min(ahead - decodeAheadSeconds, maxPlaybackWaitSeconds);
            }
        }
        if (supersededSince(requests))
            return 0;
        if (!queuePictureAtCursor(now, clockNow)) {
            endStart(); // no picture is coming
            return maxPlaybackWaitSeconds;
        }
    }
}

bool Decoding::queuePictureAtCursor(const Snapshot& now, double clockNow)
{
    const EditedComposition& item = *now.item;
    const double duration = item.durationSeconds();
    const double cursor = *m_cursor;
    const double shownAt = pictureTime(item, cursor);
    const auto segmentIndex = item.segmentIndexAt(shownAt);
    if (!segmentIndex) {
        m_cursor = duration;
        return true;
    }
    const CompositionSegment& segment = item.segments()[*segmentIndex];
    const double segmentEnd = double(segment.timelineEnd) / EditedComposition::ticksPerSecond;
    const auto position = item.sourcePosition(shownAt);

    std::optional<double> next; // where the next picture begins, inside this segment
    if (position) {
        m_frames->setKeyFramesOnly((now.rate > keyFramesOnlyAboveRate || m_keyFramesOnlyRate) && !position->held);
        const std::int64_t before = m_frames->framesDecoded();
        const std::uint64_t requests = m_shared->requests.load();
        const auto moved = m_frames->moveTo(position->sourceSeconds, [&] { return supersededSince(requests); });
        if (moved && *moved == SourceFrames::Outcome::ready && !position->held) {
            // A new picture still to come goes to the screen before the one after it is decoded, which
            // can take a while on a busy machine (right after a start above all): nothing can overtake
            // it meanwhile.
            const bool newPicture = !m_lastQueuedSource || std::abs(*m_lastQueuedSource - m_frames->shownTime()) >= sameInstantSeconds;
            if (!m_frames->aheadTime() && newPicture && now.dueClock(cursor) > clockNow
                && (cursor - m_lastQueuedTimeline) / now.rate >= 0.9 / maxPresentationsPerSecond) {
                queue(pictureOfShown(now, cursor));
                m_lastQueuedTimeline = cursor;
                m_lastQueuedSource = m_frames->shownTime();
            }
            const auto ahead = m_frames->readAhead();
            if (!ahead) {
                recordError(ahead.error());
                countDecoded(before);
                return false;
            }
            const auto aheadTime = m_frames->aheadTime();
            if (*ahead && aheadTime && *aheadTime < segment.sourceEnd.seconds() - sameInstantSeconds)
                next = item.timelineSeconds(*segmentIndex, *aheadTime);
        }
        countDecoded(before);
        if (!moved) {
            recordError(moved.error());
            return false;
        }
        if (*moved == SourceFrames::Outcome::abandoned)
            return true;
    }
    const double nextCursor = next && *next > cursor ? *next : std::max(segmentEnd, std::nextafter(cursor, 1e300));

    const bool samePicture = position ? m_lastQueuedSource && std::abs(*m_lastQueuedSource - m_frames->shownTime()) < sameInstantSeconds
                                      : !m_lastQueuedSource && m_lastQueuedTimeline > -1e299;
    // No more pictures than a display shows. A picture that comes late still goes: the presenting
    // thread shows it unless a newer one is due by then.
    const bool tooSoon = next && (cursor - m_lastQueuedTimeline) / now.rate < 0.9 / maxPresentationsPerSecond;
    if (!samePicture && !tooSoon) {
        QueuedPicture picture = pictureOfShown(now, cursor);
        if (!position)
            picture.frame = FramePtr(); // empty time shows nothing, whatever the decoder showed last
        queue(std::move(picture));
        m_lastQueuedTimeline = cursor;
        m_lastQueuedSource = position ? std::optional(m_frames->shownTime()) : std::nullopt;
    }
    m_cursor = nextCursor;
    return true;
}

} // namespace pal::compositionplayer
