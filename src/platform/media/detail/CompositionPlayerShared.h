#pragma once
// What the threads of the composition player share: the requests of the GUI thread and the pictures
// on their way to the screen, behind one mutex, and the limits the threads work within. Not for use
// outside the player.

#include "platform/media/EditedComposition.h"
#include "platform/media/MediaClock.h"
#include "platform/media/MediaError.h"
#include "platform/media/PlayerFrame.h"
#include "platform/media/detail/SourceFrames.h"
#include "platform/system/ThreadHandOver.h"

#include <QSize>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace pal::compositionplayer {

// What the player plays: the public interface's Item.
using Item = std::shared_ptr<const EditedComposition>;

using media_detail::FramePtr;
using media_detail::SourceFrames;

// No display shows more pictures than this; decoding runs faster at high rates, presenting does not.
constexpr double maxPresentationsPerSecond = 60;
// Above this rate only key frames are decoded: no machine decodes a 60 fps recording eight times
// over, and a picture every key frame still shows where playback is.
constexpr double keyFramesOnlyAboveRate = 4;
// Longest sleep of a thread of the player while playing, so a clock that stalls or jumps is noticed.
constexpr double maxPlaybackWaitSeconds = 0.1;
// How far before the end of the timeline its last picture is looked up: far below any frame spacing,
// far above the slack with which frame times count as the same instant; the export's last frame is
// taken as far before the end.
constexpr double endPictureOffset = 1e-4;
// Decoding runs this far (in wall-clock time) ahead of the playhead, in at most so many pictures
// and pixels: a hiccup of the machine then costs no picture, and memory stays small.
constexpr double decodeAheadSeconds = 0.15;
constexpr std::int64_t maxQueuedPictures = 8;
constexpr std::int64_t minQueuedPictures = 3;
constexpr std::int64_t queuedPixelBudget = std::int64_t(8) * 1920 * 1080;
// While paused, the frames after the playhead's picture are decoded once no request came for this
// long (so seeks in a row and drags don't wait for them), as many as playback holds at once: the
// queue's and two more (the picture being converted and the one on screen). Playback or a step
// forwards then starts with them in hand, and the decoder's memory has grown to what playback needs.
constexpr double pausedDecodeDelaySeconds = 0.15;
constexpr std::size_t pausedSpareFrames = 2;
// For this long (in wall-clock time) after a start, the playhead waits at the last picture decoded
// when the decoder falls behind, instead of leaving the pictures still to come behind: a decoder that
// has just started or sought grows its memory frame by frame, and fresh memory can cost a busy
// machine more than decoding does.
constexpr double startWindowSeconds = 1.0;
// A picture is converted this long before it is due; converting the largest pictures takes less.
constexpr double conversionLeadSeconds = 0.03;
// Playback that falls behind the playhead shows its pictures late rather than none. Once it is this
// far behind, it goes on from the playhead where a key frame lies in between (a seek there costs less
// than decoding on); this far behind, decoding can't keep up at all and only key frames are decoded
// until playback starts again.
constexpr double catchUpBehindSeconds = 0.05;
constexpr double keyFramesOnlyBehindSeconds = 1.0;
// While seeks decode, a picture of where they got to is shown at least this often.
constexpr double seekProgressSeconds = 0.05;
// An item that takes over at the playhead is made ready at the playhead, aimed again at where the
// playhead got to while it was decoded up to so many times. A picture that comes late shows at once.
constexpr int itemChangeRounds = 8;
// Blocks this large (a picture's) are mapped on their own and given back when freed.
constexpr int largeBlockBytes = 256 << 10;
// Two instants of a file closer than this are one.
constexpr double sameInstantSeconds = 1e-6;
// A picture due this little after the clock is due now: while playback starts, the clock's anchor is
// worked out again from the clock as it stands, and a picture's due time can come out a rounding
// after the instant it was meant for.
constexpr double dueSlackSeconds = 1e-9;
// The player's threads ask for a little more of the processor than ordinary work, where the system
// allows it, so a busy machine costs pictures last: presenting is short work that must be on time;
// decoding (and the decoder's own threads, which take its priority) comes next.
constexpr int presentingNiceness = -10;
constexpr int decodingNiceness = -5;

inline void raisePriority(int niceness)
{
    // Refused without the right to; the thread then runs as it was.
    (void)setpriority(PRIO_PROCESS, id_t(gettid()), niceness);
}

// The timeline time whose picture shows at `time`: the end of the timeline shows the last picture
// inside it, not the source picture that starts at the end (which belongs to what was cut away).
inline double pictureTime(const EditedComposition& item, double time)
{
    const double duration = item.durationSeconds();
    return time >= duration && duration > 0 ? std::max(0.0, duration - endPictureOffset) : time;
}

inline double durationOf(const Item& item)
{
    return item ? item->durationSeconds() : 0.0;
}

// The largest size within the box with the picture's shape, never larger than the picture.
inline QSize fittedSize(QSize picture, QSize box)
{
    if (picture.isEmpty() || box.isEmpty() || (picture.width() <= box.width() && picture.height() <= box.height()))
        return picture;
    QSize fitted = picture.scaled(box, Qt::KeepAspectRatio);
    return fitted.expandedTo(QSize(1, 1));
}

inline FramePtr referenceTo(const FramePtr& frame)
{
    return frame ? media_detail::referenceFrame(frame.get()) : FramePtr();
}

struct SeekRequest {
    std::uint64_t generation = 0;
    double time = 0;
    double before = 0;
    double after = 0;
};

// An item that is to take over at the playhead.
struct ItemChange {
    std::uint64_t serial = 0;
    Item item;
    std::uint64_t generation = 0;
};

// A file opened and placed ahead of the playhead for an item that took over there, for the decoding
// thread to go on with.
struct PreparedChange {
    std::uint64_t serial = 0;
    std::optional<SourceFrames> frames;
    std::optional<MediaError> error;
    double timelineSeconds = 0;
    // The serial the item took over with: its picture at timelineSeconds is queued already.
    std::uint64_t itemSerial = 0;
};

// A decoded picture on its way to the screen.
struct QueuedPicture {
    FramePtr frame; // null: nothing shows (empty time, no file)
    double sourceSeconds = 0;
    double timelineSeconds = 0; // from when it shows
    std::uint64_t itemSerial = 0;
    std::uint64_t generation = 0;
    std::uint64_t epoch = 0;
    // Shown as soon as it is converted: a seek's picture or where the seeks got to.
    bool immediate = false;
    // The seek it answers, 0 for none.
    std::uint64_t completesSeek = 0;
    // The first picture of an item that took over at the playhead, 0 for none.
    std::uint64_t completesChange = 0;
    // Decoded only once it was due: playback runs late because decoding is behind.
    bool late = false;
    int quarterTurns = 0;
    QSize uprightSize;

    QueuedPicture copy() const
    {
        QueuedPicture same;
        same.frame = referenceTo(frame);
        same.sourceSeconds = sourceSeconds;
        same.timelineSeconds = timelineSeconds;
        same.itemSerial = itemSerial;
        same.generation = generation;
        same.epoch = epoch;
        same.quarterTurns = quarterTurns;
        same.uprightSize = uprightSize;
        return same;
    }
};

// What the GUI thread asks of the player's threads and what they deliver, behind one mutex.
struct Shared {
    std::mutex mutex;
    std::condition_variable decodeWake;
    std::condition_variable presentWake;
    bool stop = false;
    // Bumped by every request, so a waiting thread looks again.
    std::uint64_t changes = 0;
    // Bumped only by requests that supersede the decoding under way: a seek, an item, an item change.
    std::atomic<std::uint64_t> requests{0};

    Item item;
    std::uint64_t itemSerial = 0;
    std::uint64_t itemGeneration = 0;
    // Pictures of earlier items are stale; during a change at the playhead the old item's pictures
    // before the change (changeFrom, on the timeline) stay good.
    std::uint64_t firstValidItemSerial = 0;
    double changeFrom = 0;
    std::optional<SeekRequest> seek;
    std::optional<ItemChange> change;
    std::optional<PreparedChange> prepared;
    double rate = 0;
    double anchorTimeline = 0;
    double anchorClock = 0;
    // Playback that starts (from a pause, or from a seek's picture while playing) runs from the first
    // picture after the start: the clock waits for that picture when it comes late, instead of
    // running ahead of it and making the pictures after it late too. Until the timeline reaches
    // startEnd, it then goes no further than the last picture decoded.
    bool starting = false;
    double startEnd = 0;
    // The first picture after the start once the presenting thread has taken it from the queue.
    std::optional<double> firstPictureTime;
    bool firstPictureShown = false;
    // The timeline instant of the last picture decoded since the start.
    std::optional<double> startDecodedUpTo;
    // Bumped whenever the queued playback pictures stop matching the playhead (a seek, a new item).
    std::uint64_t epoch = 0;
    QSize outputBox;

    std::deque<QueuedPicture> queue;
    // The presenting thread holds a picture meant to show at once (a seek's, or where the seeks got
    // to) that it took from the queue and has not shown yet.
    bool immediateInHand = false;
    std::uint64_t popped = 0;
    double lastPresentClock = -1e300;

    PlayerFrame frame;
    std::optional<MediaError> error;

    std::atomic<std::int64_t> framesDecoded{0};
    std::atomic<std::int64_t> framesPresented{0};
    std::atomic<std::int64_t> framesDropped{0};
    std::atomic<std::int64_t> seeksCompleted{0};
    std::atomic<double> itemChangeDecodeSeconds{0};

    bool isStale(const QueuedPicture& picture) const
    {
        if (picture.itemSerial < firstValidItemSerial)
            return true;
        return !picture.immediate
               && (picture.epoch != epoch || (picture.itemSerial < itemSerial && picture.timelineSeconds >= changeFrom));
    }
    // The clock instant at which playback left anchorTimeline. While starting, it moves on with the
    // clock: the playhead stays where playback started until the first picture is decoded, goes no
    // further than that picture until it is on screen, and then no further than the last decoded.
    double runningSince(double clockNow) const
    {
        if (!starting)
            return anchorClock;
        const auto limit = firstPictureShown ? startDecodedUpTo : firstPictureTimeLocked();
        if (!limit)
            return std::max(anchorClock, clockNow);
        return std::max(anchorClock, clockNow - std::max(*limit - anchorTimeline, 0.0) / rate);
    }
    // Decoded: taken by the presenting thread, or waiting in the queue.
    std::optional<double> firstPictureTimeLocked() const
    {
        if (firstPictureTime)
            return firstPictureTime;
        for (const QueuedPicture& picture : queue)
            if (!picture.immediate && !isStale(picture))
                return picture.timelineSeconds;
        return std::nullopt;
    }
    // When a picture is due on the clock: at once for a seek's pictures; never while paused or while
    // a seek waits for its picture.
    double dueClock(const QueuedPicture& picture, double clockNow) const
    {
        if (picture.immediate)
            return -1e300;
        if (rate <= 0 || seek)
            return 1e300;
        return runningSince(clockNow) + (picture.timelineSeconds - anchorTimeline) / rate;
    }
    bool isDue(const QueuedPicture& picture, double clockNow) const
    {
        return dueClock(picture, clockNow) <= clockNow + dueSlackSeconds;
    }
    // Whether a picture was overtaken by the clock: decoded in time, yet its successor is due by now;
    // after a jump of the clock the successor shows instead. One decoded late shows all the same:
    // playback that runs a little late shows every picture, late, instead of dropping each one its
    // successor comes close behind.
    bool overtaken(const QueuedPicture& picture, const QueuedPicture& next, double clockNow) const
    {
        return !picture.late && !picture.immediate && picture.completesChange == 0 && picture.completesSeek == 0
               && !next.immediate && isDue(next, clockNow);
    }
    // The playhead; the caller holds the mutex.
    double playhead(double clockNow) const
    {
        if (seek)
            return seek->time;
        if (rate <= 0)
            return anchorTimeline;
        const double time = anchorTimeline + (clockNow - runningSince(clockNow)) * rate;
        return std::clamp(time, 0.0, std::max(durationOf(item), anchorTimeline));
    }
    // Playback starts from the playhead as it stands; the caller holds the mutex.
    void beginStartLocked()
    {
        cancelStartLocked();
        starting = rate > 0;
        // Key frames alone come too far apart for that: the decoder makes each just in time.
        startEnd = rate > keyFramesOnlyAboveRate ? anchorTimeline : anchorTimeline + startWindowSeconds * rate;
        for (const QueuedPicture& picture : queue)
            if (!picture.immediate && !isStale(picture))
                startDecodedUpTo = std::max(startDecodedUpTo.value_or(picture.timelineSeconds), picture.timelineSeconds);
    }
    // How the decoding thread reckons the clock: while a seek waits for its picture, as if playback
    // went on from the seek's time now.
    std::pair<double, double> decodingAnchor(double clockNow) const
    {
        if (seek)
            return {seek->time, clockNow};
        return {anchorTimeline, runningSince(clockNow)};
    }
    // The clock runs on from where it stands; the caller holds the mutex.
    void endStartLocked(double clockNow)
    {
        if (!starting)
            return;
        anchorClock = runningSince(clockNow);
        cancelStartLocked();
    }
    // No start is under way any more (a seek, a new item, a pause, the end); the caller holds the
    // mutex and sets the anchors itself.
    void cancelStartLocked()
    {
        starting = false;
        firstPictureTime.reset();
        firstPictureShown = false;
        startDecodedUpTo.reset();
    }
    // A picture decoded or shown while starting; the caller holds the mutex. The clock keeps what the
    // playhead waited so far.
    void startPictureLocked(double timelineSeconds, bool shown, double clockNow)
    {
        if (!firstPictureShown && !shown) {
            startDecodedUpTo = std::max(startDecodedUpTo.value_or(timelineSeconds), timelineSeconds);
            return;
        }
        anchorClock = runningSince(clockNow);
        startDecodedUpTo = std::max(startDecodedUpTo.value_or(timelineSeconds), timelineSeconds);
        if (shown) {
            firstPictureTime.reset();
            firstPictureShown = true;
            if (timelineSeconds >= startEnd)
                endStartLocked(clockNow);
        }
    }
};

// Calls for the GUI thread, which owns the player. They travel as events to a receiver the player
// owns, so a call still on its way when the player goes is dropped.
struct GuiCalls {
    handover::CallReceiver* receiver = nullptr;
    std::function<void(std::uint64_t)> seekDone;
    std::function<void(std::uint64_t, double)> changeDone;
    std::function<void()> frameReady;

    void post(std::function<void()> call) const { postTo(receiver, std::move(call)); }
};

} // namespace pal::compositionplayer
