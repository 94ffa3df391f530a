#pragma once
// Players and media services that do nothing on their own: a test sees every seek, rate, observer
// and build request, and decides when and how each completes.

#include "editor/model/EditorMediaServices.h"
#include "editor/model/EditorPlaybackFollower.h"

#include <map>
#include <string>
#include <vector>

namespace pal::testing {

class FakePlayer final : public CompositionPlayer {
public:
    struct Seek {
        double time = 0;
        double tolerance = 0;
        SeekCompletion completion;
    };

    void replaceCurrentItem(Item item, std::uint64_t generation) override
    {
        m_item = std::move(item);
        itemGeneration = generation;
        ++replacements;
        time = 0;
    }
    // Kept until the test says the new item took over (completeChange).
    void replaceCurrentItemAtPlayhead(Item item, std::uint64_t generation, std::function<void(double)> replaced) override
    {
        changes.push_back({std::move(item), generation, std::move(replaced)});
    }
    void completeChange(std::size_t index)
    {
        Change& change = changes.at(index);
        m_item = change.item;
        itemGeneration = change.generation;
        if (auto done = std::exchange(change.replaced, {}))
            done(time);
    }
    Item currentItem() const override { return m_item; }
    double currentTime() const override { return time; }
    void seek(MediaTime at, MediaTime before, MediaTime, SeekCompletion completion) override
    {
        seeks.push_back({at.seconds(), before.seconds(), std::move(completion)});
        time = at.seconds();
    }
    void setRate(float rate) override { m_rate = rate; }
    float rate() const override { return m_rate; }
    ObserverToken addPeriodicTimeObserver(MediaTime interval, std::function<void(double)> callback) override
    {
        observers[++m_nextToken] = {interval, std::move(callback)};
        return m_nextToken;
    }
    void removeTimeObserver(ObserverToken token) override { observers.erase(token); }
    ObserverToken addEndObserver(const Item& item, std::function<void()> callback) override
    {
        endObservers[++m_nextToken] = {item, std::move(callback)};
        return m_nextToken;
    }
    void removeEndObserver(ObserverToken token) override { endObservers.erase(token); }
    ObserverToken addFrameConsumer(QSize, std::function<void()>) override { return ++m_nextToken; }
    void removeFrameConsumer(ObserverToken) override {}
    PlayerFrame currentFrame() const override { return frame; }
    std::optional<MediaError> itemError() const override { return std::nullopt; }
    PlayerStatistics statistics() const override { return {}; }

    // What the player's observers would hear at a time: it is there.
    void tick(double at)
    {
        time = at;
        auto copy = observers;
        for (auto& [token, observer] : copy)
            observer.second(at);
    }
    void reachEnd()
    {
        auto copy = endObservers;
        for (auto& [token, observer] : copy)
            if (observer.first == m_item)
                observer.second();
    }
    void completeSeek(std::size_t index, bool finished = true)
    {
        if (auto done = std::exchange(seeks.at(index).completion, {}))
            done(finished);
    }

    struct Change {
        Item item;
        std::uint64_t generation = 0;
        std::function<void(double)> replaced;
    };

    std::vector<Seek> seeks;
    std::vector<Change> changes;
    // What currentFrame() gives; set it before another thread reads it.
    PlayerFrame frame;
    std::uint64_t itemGeneration = 0;
    std::map<ObserverToken, std::pair<MediaTime, std::function<void(double)>>> observers;
    std::map<ObserverToken, std::pair<Item, std::function<void()>>> endObservers;
    int replacements = 0;
    double time = 0;

private:
    Item m_item;
    float m_rate = 0;
    ObserverToken m_nextToken = 0;
};

class FakeMediaServices final : public EditorMediaServices {
public:
    struct Build {
        TimelineItemRequest request;
        std::stop_token stop;
        std::function<void(ItemResult)> done;
    };

    std::shared_ptr<CompositionPlayer> makePlayer() override
    {
        auto player = std::make_shared<FakePlayer>();
        players.push_back(player.get());
        return player;
    }
    void loadDuration(const std::filesystem::path& url, std::function<void(DurationResult)> done) override
    {
        durationRequests.push_back(url);
        durationDone = std::move(done);
    }
    void loadVideoExtent(const std::filesystem::path&, std::function<void(std::optional<ReadableVideoExtent>)> done) override
    {
        extentDone = std::move(done);
    }
    void buildTimelineItem(TimelineItemRequest request, std::stop_token stop, std::function<void(ItemResult)> done) override
    {
        builds.push_back({std::move(request), stop, std::move(done)});
    }

    // Lays the request out as the real builder would, over a file of `mediaEnd` seconds.
    void completeBuild(std::size_t index, double mediaEnd = 1000)
    {
        Build& build = builds.at(index);
        auto layout = layoutTimelineComposition(build.request.url, build.request.mapper, build.request.timelineDuration,
                                                TimelineSourceFacts{0, mediaEnd});
        auto done = std::exchange(build.done, {});
        if (layout)
            done(std::make_shared<const EditedComposition>(std::move(*layout)));
        else
            done(std::unexpected(layout.error()));
    }
    void failBuild(std::size_t index, TimelineCompositionError error)
    {
        std::exchange(builds.at(index).done, {})(std::unexpected(error));
    }

    std::vector<FakePlayer*> players;
    std::vector<std::filesystem::path> durationRequests;
    std::function<void(DurationResult)> durationDone;
    std::function<void(std::optional<ReadableVideoExtent>)> extentDone;
    std::vector<Build> builds;
};

// Writes down each call as one line ("audio 2.5 forced", "overlays 2.5"), for checking order.
class RecordingFollower final : public EditorPlaybackFollower {
public:
    void updateAudioPlayback(double time, bool forceSeek, double) override
    {
        calls.push_back("audio " + number(time) + (forceSeek ? " forced" : ""));
    }
    void setAudioRate(float rate) override { calls.push_back("audio rate " + number(rate)); }
    void pauseAudio() override { calls.push_back("audio pause"); }
    void syncAudioTrackPlayers() override { calls.push_back("audio tracks"); }
    void syncOverlayPlayers(double time, double) override { calls.push_back("overlays " + number(time)); }
    void updateOverlayPlayers(double time) override { calls.push_back("overlay tick " + number(time)); }
    void playDueClickSounds(double time) override { calls.push_back("clicks " + number(time)); }
    void playDueKeySounds(double time) override { calls.push_back("keys " + number(time)); }
    void resetSoundSchedules(double time) override { calls.push_back("sounds reset " + number(time)); }
    void tearDown() override { calls.push_back("tear down"); }

    std::vector<std::string> calls;

private:
    static std::string number(double value)
    {
        std::string text = std::to_string(value);
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.')
            text.pop_back();
        return text;
    }
};

} // namespace pal::testing
