// The decoding thread's answers to seeks, and the pictures of where a run of seeks (a drag) got to.
#include "platform/media/detail/CompositionDecoding.h"

#include <cmath>

namespace pal::compositionplayer {

void Decoding::showProgress(const Snapshot& now, double timelineSeconds)
{
    if (!m_frames || !m_frames->shown() || std::abs(m_frames->shownTime() - m_lastProgressSource) < sameInstantSeconds)
        return;
    {
        std::lock_guard lock(m_shared->mutex);
        if (m_clock->seconds() - m_shared->lastPresentClock < seekProgressSeconds)
            return;
        // One at a time: a picture still on its way counts as shown, also while it is being converted.
        if (m_shared->immediateInHand)
            return;
        for (const QueuedPicture& waiting : m_shared->queue)
            if (waiting.immediate)
                return;
    }
    m_lastProgressSource = m_frames->shownTime();
    QueuedPicture picture = pictureOfShown(now, timelineSeconds);
    picture.immediate = true;
    queue(std::move(picture));
}

void Decoding::answerSeek(const Snapshot& now)
{
    const SeekRequest seek = *now.seek;
    const std::uint64_t requests = m_shared->requests.load();
    const auto position = now.item ? now.item->sourcePosition(pictureTime(*now.item, seek.time)) : std::nullopt;
    QueuedPicture answer;
    if (position && m_frames) {
        m_frames->setKeyFramesOnly(false);
        const auto giveUp = [&] {
            // Where the decoding got to, shown when nothing was for a while: a drag keeps moving.
            showProgress(now, now.item->timelineSeconds(position->segmentIndex, m_frames->shownTime()));
            return supersededSince(requests);
        };
        const std::int64_t before = m_frames->framesDecoded();
        const auto moved = position->held || (seek.before <= 0 && seek.after <= 0)
                               ? m_frames->moveTo(position->sourceSeconds, giveUp)
                               : m_frames->moveNear(position->sourceSeconds, seek.before, seek.after, giveUp);
        countDecoded(before);
        if (moved && *moved == SourceFrames::Outcome::abandoned)
            return; // the newer request comes next; what was decoded stays for it
        if (moved)
            answer = pictureOfShown(now, seek.time);
        else
            recordError(moved.error());
    }
    answer.timelineSeconds = seek.time;
    answer.itemSerial = now.itemSerial;
    answer.generation = now.itemGeneration;
    answer.epoch = now.epoch;
    answer.immediate = true;
    answer.completesSeek = seek.generation;
    m_lastQueuedSource = answer.frame ? std::optional(answer.sourceSeconds) : std::nullopt;
    m_answeredSeek = seek.generation;
    m_lastRequestClock = m_clock->seconds();
    queue(std::move(answer));
    // Playback goes on from the seek's picture, trying every picture again.
    m_cursor = seek.time;
    m_cursorEpoch = now.epoch;
    m_keyFramesOnlyRate.reset();
    m_lastQueuedTimeline = seek.time;
}

} // namespace pal::compositionplayer
