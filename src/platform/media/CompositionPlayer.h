#pragma once
// A player of one edited composition, muted by design: the editor's sound comes from its own track
// and sound players. It keeps a playhead on the composition's timeline, runs it at a rate against a
// media clock, seeks exactly or within a tolerance, tells observers the time at a fixed wall-clock
// interval while it runs, and tells end observers when playback reaches the end of an item.
//
// Threads: every call and every callback is on the thread that made the player (the GUI thread),
// except currentFrame() and statistics(), which any thread may call. The player has two threads of
// its own: one decodes a few pictures ahead of the playhead, the other converts each to the
// consumers' size and hands it over when its time comes. A player must be destroyed on the thread
// that made it; makeSharedCompositionPlayer gives one that any thread may let go of.
//
// Seeks: a new seek supersedes every seek still pending; their completions run with finished =
// false, the newest one's with true once its picture is on hand (or at once in empty time). A seek
// that is superseded still shows what it decoded when nothing was shown for a while, so a drag
// keeps showing pictures. While a seek is pending the playhead reads the seek's time; a running
// player goes on from there once the seek has completed.
//
// Starts: playback that starts (from a pause, or from a seek's picture while running) goes on from
// the first picture after the start. When that picture, or another of the start's first second,
// comes late (a busy machine, a decoder that has just sought), the playhead waits at it rather than
// running ahead and leaving it and the pictures after it behind. While paused, the pictures after
// the playhead's are decoded ahead, so playback or a step forwards starts with them in hand.
//
// Frames: each consumer states the largest size it shows pictures at; pictures are delivered
// scaled down to fit the largest of those, turned upright, and shared by every consumer: a frame
// is an implicitly shared QImage, never copied per consumer. Empty time has no picture. Every
// frame says which instant of the timeline and of the file it shows, and the generation of the
// item it belongs to (the number given with the item).

#include "platform/media/EditedComposition.h"
#include "platform/media/MediaClock.h"
#include "platform/media/MediaError.h"
#include "platform/media/MediaTime.h"
#include "platform/media/PlayerFrame.h"

#include <QImage>
#include <QSize>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace pal {

struct PlayerStatistics {
    std::int64_t framesDecoded = 0;
    std::int64_t framesPresented = 0;
    // Pictures decoded for playback that were due before they could be shown.
    std::int64_t framesDropped = 0;
    std::int64_t seeksCompleted = 0;
    // Wall-clock seconds the last item that took over at the playhead took to open its file and
    // decode up to the picture it took over with.
    double itemChangeDecodeSeconds = 0;
};

class CompositionPlayer {
public:
    using Item = std::shared_ptr<const EditedComposition>;
    using SeekCompletion = std::function<void(bool finished)>;
    using ObserverToken = std::uint64_t;

    virtual ~CompositionPlayer() = default;

    // Null removes the item. The playhead goes to 0 and the player keeps its rate. Frames of the item
    // carry `generation`.
    virtual void replaceCurrentItem(Item item, std::uint64_t generation) = 0;
    // The item takes over at the playhead; the time and the rate go on. While playing, the old item
    // plays on until the new one's picture at the playhead is ready, so the picture never stops; then
    // they change over at once and `replaced` runs with the timeline time of the change. Paused, it
    // is a replacement followed by an exact seek to the playhead, and `replaced` runs when that seek
    // completes. A seek or a pause before the change makes it at once; another replacement cancels
    // it (`replaced` then never runs).
    virtual void replaceCurrentItemAtPlayhead(Item item, std::uint64_t generation,
                                              std::function<void(double time)> replaced) = 0;
    // The item now playing (during a change at the playhead, the old one until it is replaced).
    virtual Item currentItem() const = 0;

    // Timeline seconds of the playhead.
    virtual double currentTime() const = 0;
    virtual void seek(MediaTime time, MediaTime toleranceBefore, MediaTime toleranceAfter,
                      SeekCompletion completion = {}) = 0;

    // 0 pauses; playback runs forwards only.
    virtual void setRate(float rate) = 0;
    virtual float rate() const = 0;
    void pause() { setRate(0); }

    // Runs the callback every interval of wall-clock time while the rate is not 0, and once after
    // each completed seek and each change of rate. Several observers may be added.
    virtual ObserverToken addPeriodicTimeObserver(MediaTime interval, std::function<void(double time)> callback) = 0;
    virtual void removeTimeObserver(ObserverToken token) = 0;
    // Runs the callback each time playback of that item reaches its end; the player then stops there.
    virtual ObserverToken addEndObserver(const Item& item, std::function<void()> callback) = 0;
    virtual void removeEndObserver(ObserverToken token) = 0;

    // A consumer of pictures no larger than maxSize; the callback runs when a new frame is there.
    virtual ObserverToken addFrameConsumer(QSize maxSize, std::function<void()> frameChanged) = 0;
    virtual void removeFrameConsumer(ObserverToken token) = 0;
    // Any thread.
    virtual PlayerFrame currentFrame() const = 0;
    // Why the current item's file can't be shown, if it can't.
    virtual std::optional<MediaError> itemError() const = 0;
    // Any thread.
    virtual PlayerStatistics statistics() const = 0;
};

struct CompositionPlayerOptions {
    std::shared_ptr<MediaClock> clock = steadyMediaClock();
    // 0 lets the decoder choose.
    int decoderThreadCount = 0;
};

// The player over the media layer's decoders. Must be made on a thread with a Qt event loop, and
// destroyed on it.
std::unique_ptr<CompositionPlayer> makeCompositionPlayer(CompositionPlayerOptions options = {});
// The same player owned shared: the last owner may let go of it on any thread; it is then destroyed
// on the thread that made it.
std::shared_ptr<CompositionPlayer> makeSharedCompositionPlayer(CompositionPlayerOptions options = {});

} // namespace pal
