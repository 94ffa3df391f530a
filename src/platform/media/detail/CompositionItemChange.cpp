// An item that takes over at the playhead, on the decoding thread's side: at once over the same file,
// otherwise made ready on a thread of its own and then taken over.
#include "platform/media/detail/CompositionDecoding.h"

#include <chrono>
#include <cmath>
#include <expected>
#include <tuple>

namespace pal::compositionplayer {

bool Decoding::beginChange(const Snapshot& now)
{
    const ItemChange change = *now.change;
    m_changeSerial = change.serial;
    m_preparing = {}; // a change still being made ready is dropped

    // Over the same file, where the pictures on their way show the same instants under both items,
    // the new item takes over at once with the decoder as it is.
    bool tookOver = false;
    double at = 0;
    if (m_frames && now.item && change.item && change.item->source() == m_frames->path()) {
        std::lock_guard lock(m_shared->mutex);
        at = m_shared->playhead(m_clock->seconds());
        const auto samePlace = [&](double timeline) {
            const auto before = now.item->sourcePosition(pictureTime(*now.item, timeline));
            const auto after = change.item->sourcePosition(pictureTime(*change.item, timeline));
            if (!before || !after)
                return !before && !after;
            return std::abs(before->sourceSeconds - after->sourceSeconds) < sameInstantSeconds;
        };
        tookOver = m_shared->change && m_shared->change->serial == change.serial && samePlace(at)
                   && (!m_cursor || samePlace(std::min(*m_cursor, change.item->durationSeconds())));
        for (const QueuedPicture& picture : m_shared->queue)
            tookOver = tookOver && (picture.immediate || samePlace(picture.timelineSeconds));
        if (tookOver) {
            m_shared->item = change.item;
            m_shared->itemGeneration = change.generation;
            m_itemSerial = ++m_shared->itemSerial;
            m_shared->firstValidItemSerial = m_itemSerial;
            for (QueuedPicture& picture : m_shared->queue) {
                picture.itemSerial = m_itemSerial;
                picture.generation = change.generation;
            }
            m_shared->change.reset();
            ++m_shared->changes;
        }
    }
    if (tookOver) {
        m_gui.post([done = m_gui.changeDone, serial = change.serial, at] { done(serial, at); });
        return true;
    }
    prepareChange(change);
    return false;
}

void Decoding::prepareChange(const ItemChange& change)
{
    // A decoder of its own opens the file and decodes up to a point ahead of the playhead, while
    // this one goes on with the old item.
    m_preparing = std::jthread([shared = m_shared, clock = m_clock, threads = m_threads, change](std::stop_token stop) {
        raisePriority(decodingNiceness);
        const auto playheadAndRate = [&] {
            std::lock_guard lock(shared->mutex);
            return std::pair(shared->playhead(clock->seconds()), std::max(shared->rate, 1e-3));
        };
        const auto began = std::chrono::steady_clock::now();
        PreparedChange prepared;
        prepared.serial = change.serial;
        const double end = durationOf(change.item);
        auto [playhead, rate] = playheadAndRate();
        double target = std::min(playhead + itemChangeLeadSeconds * rate, end);
        auto opened = change.item ? SourceFrames::open(change.item->source(), threads)
                                  : std::expected<SourceFrames, MediaError>(std::unexpected(MediaError::fileMissing));
        if (opened) {
            prepared.frames.emplace(std::move(*opened));
            // A target the playhead overtook while it was decoded moves on.
            for (int round = 0; round < itemChangeRounds && !stop.stop_requested(); ++round) {
                if (const auto position = change.item->sourcePosition(pictureTime(*change.item, target))) {
                    const auto moved = prepared.frames->moveTo(position->sourceSeconds, [&] { return stop.stop_requested(); });
                    if (!moved) {
                        prepared.error = moved.error();
                        break;
                    }
                }
                std::tie(playhead, rate) = playheadAndRate();
                if (target > playhead || target >= end)
                    break;
                target = std::min(playhead + itemChangeLeadSeconds * rate, end);
            }
        } else {
            prepared.error = opened.error();
        }
        if (stop.stop_requested())
            return;
        prepared.timelineSeconds = target;
        {
            std::lock_guard lock(shared->mutex);
            shared->prepared = std::move(prepared);
            shared->itemChangeDecodeSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
            ++shared->changes;
        }
        shared->decodeWake.notify_all();
    });
}

void Decoding::takeOverPrepared()
{
    std::optional<PreparedChange> prepared;
    {
        std::lock_guard lock(m_shared->mutex);
        if (!m_shared->prepared || !m_shared->change || m_shared->prepared->serial != m_shared->change->serial)
            return;
        prepared = std::move(m_shared->prepared);
        m_shared->prepared.reset();
        const ItemChange change = *m_shared->change;
        m_shared->change.reset();
        const double at = prepared->timelineSeconds;
        // The old item's pictures from the change on are not shown; those before it still are.
        auto& queued = m_shared->queue;
        queued.erase(std::remove_if(queued.begin(), queued.end(),
                                    [&](const QueuedPicture& p) { return !p.immediate && p.timelineSeconds >= at; }),
                     queued.end());
        m_shared->item = change.item;
        m_shared->itemGeneration = change.generation;
        m_itemSerial = ++m_shared->itemSerial;
        m_cursorEpoch = m_shared->epoch;
        m_changeToReport = change.serial;
    }
    m_preparing = {};
    m_frames = std::move(prepared->frames);
    recordError(prepared->error);
    m_cursor = prepared->timelineSeconds;
    m_lastQueuedSource.reset();
    m_lastQueuedTimeline = -1e300;
    if (!m_frames) {
        // Nothing of the new item can be shown; that is the change too.
        QueuedPicture nothing;
        std::lock_guard lock(m_shared->mutex);
        nothing.timelineSeconds = prepared->timelineSeconds;
        nothing.itemSerial = m_itemSerial;
        nothing.generation = m_shared->itemGeneration;
        nothing.epoch = m_shared->epoch;
        nothing.completesChange = std::exchange(m_changeToReport, 0);
        m_shared->queue.push_back(std::move(nothing));
        m_shared->presentWake.notify_all();
    }
}

} // namespace pal::compositionplayer
