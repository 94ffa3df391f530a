// An item that takes over at the playhead, on the decoding thread's side: at once over the same file,
// otherwise made ready on a thread of its own and then taken over.
#include "platform/media/detail/CompositionDecoding.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <expected>

namespace pal::compositionplayer {

bool Decoding::beginChange(const Snapshot& now)
{
    const ItemChange change = *now.change;
    m_changeSerial = change.serial;
    m_preparer.drop(); // a change still being made ready is dropped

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
    m_preparer.start(change);
    return false;
}

namespace {

// Whether the picture made ready for `aimed` is still the one the item shows at the playhead: the
// playhead is in the same piece, before the frame after it.
bool stillShownAt(const EditedComposition& item, SourceFrames& frames, double aimed, double playhead)
{
    const double shownAt = pictureTime(item, playhead);
    const auto here = item.sourcePosition(shownAt);
    const auto there = item.sourcePosition(pictureTime(item, aimed));
    if (!here || !there)
        return !here && !there && item.segmentIndexAt(shownAt) == item.segmentIndexAt(pictureTime(item, aimed));
    if (here->segmentIndex != there->segmentIndex || !frames.shown())
        return false;
    if (here->held)
        return true;
    const auto further = frames.readAhead(); // usually decoded already, to know where the shown frame ends
    if (!further)
        return false;
    const auto next = frames.aheadTime();
    return !*further || !next || *next > here->sourceSeconds + sameInstantSeconds;
}

} // namespace

void Decoding::prepareChange(const std::shared_ptr<Shared>& shared, const std::shared_ptr<MediaClock>& clock, int threads,
                             const ItemChange& change, std::stop_token stop)
{
    const double end = durationOf(change.item);
    const auto playhead = [&] {
        std::lock_guard lock(shared->mutex);
        return std::min(shared->playhead(clock->seconds()), end);
    };
    const auto began = std::chrono::steady_clock::now();
    PreparedChange prepared;
    prepared.serial = change.serial;
    // The new item shows from here on at the earliest: the old one's pictures before stay right.
    const double asked = playhead();
    double target = asked;
    auto opened = change.item ? SourceFrames::open(change.item->source(), threads)
                              : std::expected<SourceFrames, MediaError>(std::unexpected(MediaError::fileMissing));
    if (opened) {
        prepared.frames.emplace(std::move(*opened));
        // Aimed again at where the playhead got to while it was decoded, until the picture made
        // ready is the one on screen there: decoding forwards runs far faster than playback, so
        // each round is shorter.
        for (int round = 1; !stop.stop_requested(); ++round) {
            if (const auto position = change.item->sourcePosition(pictureTime(*change.item, target))) {
                const auto moved = prepared.frames->moveTo(position->sourceSeconds, [&] { return stop.stop_requested(); });
                if (!moved) {
                    prepared.error = moved.error();
                    break;
                }
            }
            // After the last round its picture shows, late if the playhead has left it.
            const double now = playhead();
            if (now <= target || round == itemChangeRounds || stillShownAt(*change.item, *prepared.frames, target, now))
                break;
            target = now;
        }
    } else {
        prepared.error = opened.error();
    }
    if (stop.stop_requested())
        return;
    // The picture there goes to the screen now: the decoding thread may be busy with the old
    // item for a while yet, and takes the decoder over when it next looks.
    QueuedPicture picture;
    picture.timelineSeconds = target;
    picture.generation = change.generation;
    picture.completesChange = change.serial;
    const auto position = change.item ? change.item->sourcePosition(pictureTime(*change.item, target)) : std::nullopt;
    if (prepared.frames && prepared.frames->shown() && position) {
        picture.frame = media_detail::referenceFrame(prepared.frames->shown());
        picture.sourceSeconds = prepared.frames->shownTime();
        picture.quarterTurns = prepared.frames->quarterTurns();
        picture.uprightSize = prepared.frames->uprightSize();
        // It shows from where its frame starts on the new timeline, which the playhead may have
        // reached already: due then, not at the instant aimed at.
        const double from = change.item->timelineSeconds(position->segmentIndex, picture.sourceSeconds);
        picture.timelineSeconds = std::clamp(from, asked, target);
    }
    {
        std::lock_guard lock(shared->mutex);
        if (!shared->change || shared->change->serial != change.serial)
            return; // replaced or made at once meanwhile
        // Nor before the picture on screen: the timeline never steps back, not even by a rounding.
        picture.timelineSeconds = std::max(picture.timelineSeconds, shared->frame.timelineTime);
        prepared.timelineSeconds = picture.timelineSeconds;
        // The old item's pictures from the change on are not shown (nor one the presenting thread
        // holds); those before it still are.
        auto& queued = shared->queue;
        queued.erase(std::remove_if(queued.begin(), queued.end(),
                                    [&](const QueuedPicture& p) { return !p.immediate && p.timelineSeconds >= picture.timelineSeconds; }),
                     queued.end());
        shared->changeFrom = picture.timelineSeconds;
        shared->item = change.item;
        shared->itemGeneration = change.generation;
        prepared.itemSerial = ++shared->itemSerial;
        shared->change.reset();
        picture.itemSerial = prepared.itemSerial;
        picture.epoch = shared->epoch;
        queued.push_back(std::move(picture));
        shared->prepared = std::move(prepared);
        shared->itemChangeDecodeSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        ++shared->changes;
        ++shared->requests; // the old item's decoding under way stops
    }
    shared->presentWake.notify_all();
    shared->decodeWake.notify_all();
}

void Decoding::takeOverPrepared()
{
    std::optional<PreparedChange> prepared;
    {
        std::lock_guard lock(m_shared->mutex);
        if (!m_shared->prepared)
            return;
        prepared = std::move(m_shared->prepared);
        m_shared->prepared.reset();
        m_cursorEpoch = m_shared->epoch;
    }
    m_itemSerial = prepared->itemSerial;
    m_frames = std::move(prepared->frames);
    recordError(prepared->error);
    // Playback goes on after the picture already queued at the change.
    m_cursor = prepared->timelineSeconds;
    m_lastQueuedTimeline = prepared->timelineSeconds;
    if (m_frames && m_frames->shown())
        m_lastQueuedSource = m_frames->shownTime();
    else
        m_lastQueuedSource.reset();
}

ChangePreparer::ChangePreparer(Work work)
    : m_thread([this, work = std::move(work)](std::stop_token stop) {
        raisePriority(decodingNiceness);
        for (;;) {
            std::optional<ItemChange> change;
            std::stop_token current;
            {
                std::unique_lock lock(m_mutex);
                if (!m_wake.wait(lock, stop, [&] { return m_next.has_value(); }))
                    return;
                change = std::move(m_next);
                m_next.reset();
                m_current = std::stop_source();
                current = m_current.get_token();
            }
            work(*change, current);
        }
    })
{
}

ChangePreparer::~ChangePreparer()
{
    drop();
    m_thread.request_stop();
}

void ChangePreparer::start(ItemChange change)
{
    {
        std::lock_guard lock(m_mutex);
        m_current.request_stop();
        m_next = std::move(change);
    }
    m_wake.notify_one();
}

void ChangePreparer::drop()
{
    std::lock_guard lock(m_mutex);
    m_current.request_stop();
    m_next.reset();
}

} // namespace pal::compositionplayer
