#pragma once
// The decoding thread of the composition player. Not for use outside the player.

#include "platform/media/detail/CompositionPlayerShared.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

namespace pal::compositionplayer {

// Makes an item that takes over at the playhead ready on a thread of its own that waits for the
// next one: the work starts at once, instead of after a new thread is made and first run, which a
// busy machine can put off for tens of milliseconds.
class ChangePreparer {
public:
    using Work = std::function<void(const ItemChange&, std::stop_token)>;
    explicit ChangePreparer(Work work);
    // Stops the change under way at its next frame.
    ~ChangePreparer();
    ChangePreparer(const ChangePreparer&) = delete;
    ChangePreparer& operator=(const ChangePreparer&) = delete;

    // The change under way, if any, stops at its next frame and this one follows.
    void start(ItemChange change);
    void drop();

private:
    std::mutex m_mutex;
    std::condition_variable_any m_wake;
    std::optional<ItemChange> m_next;
    std::stop_source m_current;
    std::jthread m_thread; // last: the rest is there before it runs
};

// The decoding thread: opens the item's file, answers seeks and decodes ahead of the playhead while
// playing; an item that takes over at the playhead is made ready on a thread of its own meanwhile.
class Decoding {
public:
    Decoding(std::shared_ptr<Shared> shared, std::shared_ptr<MediaClock> clock, int threads, GuiCalls gui)
        : m_shared(std::move(shared)), m_clock(std::move(clock)), m_threads(threads), m_gui(std::move(gui)),
          m_preparer([shared = m_shared, clock = m_clock, threads](const ItemChange& change, std::stop_token stop) {
              prepareChange(shared, clock, threads, change, std::move(stop));
          })
    {
    }

    void run();

private:
    struct Snapshot {
        Item item;
        std::uint64_t itemSerial = 0;
        std::uint64_t itemGeneration = 0;
        std::optional<SeekRequest> seek;
        std::optional<ItemChange> change;
        bool preparedWaiting = false;
        double rate = 0;
        double anchorTimeline = 0;
        double anchorClock = 0;
        std::uint64_t epoch = 0;

        double dueClock(double timeline) const { return anchorClock + (timeline - anchorTimeline) / rate; }
    };

    Snapshot snapshotLocked() const;
    void useItem(const Snapshot& now);
    void answerSeek(const Snapshot& now);
    // Queues pictures ahead of the playhead; says how long to wait before looking again (below 0:
    // until something changes).
    double decodeAhead(const Snapshot& now);
    // False when decoding failed.
    bool queuePictureAtCursor(const Snapshot& now, double clockNow);
    // True when the new item took over at once.
    bool beginChange(const Snapshot& now);
    // Opens the new item's file and decodes its picture at the playhead; the picture is queued and the
    // decoder left for this thread to take over.
    static void prepareChange(const std::shared_ptr<Shared>& shared, const std::shared_ptr<MediaClock>& clock, int threads,
                              const ItemChange& change, std::stop_token stop);
    void takeOverPrepared();
    void queue(QueuedPicture picture);
    QueuedPicture pictureOfShown(const Snapshot& now, double timelineSeconds) const;
    void showProgress(const Snapshot& now, double timelineSeconds);
    void recordError(std::optional<MediaError> error);
    // Playback that waits for its first picture runs on without it.
    void endStart();
    // While paused: decodes the next frame after the playhead's picture; says how long to wait before
    // looking again (below 0: until something changes).
    double decodeWhilePaused();
    std::size_t queueLimit() const;
    bool supersededSince(std::uint64_t requests) const { return m_shared->requests.load() != requests; }
    void countDecoded(std::int64_t before);

    std::shared_ptr<Shared> m_shared;
    std::shared_ptr<MediaClock> m_clock;
    int m_threads;
    GuiCalls m_gui;

    std::optional<SourceFrames> m_frames;
    std::uint64_t m_itemSerial = ~std::uint64_t(0);
    std::uint64_t m_answeredSeek = 0;
    // Where playback decoding stands: the timeline instant of the next picture to queue, for the
    // playhead of one epoch.
    std::optional<double> m_cursor;
    std::uint64_t m_cursorEpoch = ~std::uint64_t(0);
    // The rate at which decoding fell too far behind to go on with every picture.
    std::optional<double> m_keyFramesOnlyRate;
    double m_lastQueuedTimeline = -1e300;
    std::optional<double> m_lastQueuedSource;
    double m_lastProgressSource = -1e300;
    // The change of item under way.
    std::uint64_t m_changeSerial = 0;
    // When the last seek was answered or the last item taken on, on the player's clock.
    double m_lastRequestClock = -1e300;
    ChangePreparer m_preparer;
};

} // namespace pal::compositionplayer
