#pragma once
// A model for the editor's sound and overlay followers to read, and players that record what they
// are told, so every rule about positions, volumes and rates can be checked without a sound server.

#include "editor/audio/AudioTrackPlayer.h"
#include "editor/audio/EditorSoundEffects.h"
#include "editor/audio/OverlayVideoPlayer.h"
#include "editor/audio/PlaybackContext.h"
#include "support/EventLoopWait.h"

#include <QCoreApplication>

#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace pal::testing {

class TestPlaybackContext final : public PlaybackContext {
public:
    RecordingProject project_;
    std::filesystem::path package = "/nonexistent-package";
    double time = 0;
    double recordingLength = 0;
    bool playing = false;
    double rate = 1;
    int fps = 30;
    // The output sound is heard on, when the test plays on one; else this latency and clock.
    const AudioOutput* output = nullptr;
    double latency = 0;
    double clock = 0;

    const RecordingProject& project() const override { return project_; }
    const std::filesystem::path& packagePath() const override { return package; }
    const TimelineMapper& screenMapper() override
    {
        if (!m_screenKey || m_screenKey->first != project_.trimRange || m_screenKey->second != project_.clipSegments) {
            m_screen = TimelineMapper(project_.clipSegments.items(), project_.trimRange.start, project_.trimRange.end);
            m_screenKey.emplace(project_.trimRange, project_.clipSegments);
        }
        return m_screen;
    }
    const TimelineMapper& keySoundMapper() override
    {
        m_keySounds = TimelineMapper(project_.keySoundSegments.items(), project_.trimRange.start, project_.trimRange.end);
        return m_keySounds;
    }
    double currentTime() const override { return time; }
    double screenDuration() const override { return recordingLength; }
    bool isPlaying() const override { return playing; }
    double playbackRate() const override { return rate; }
    int previewUpdateFPS() const override { return fps; }
    double soundLatencySeconds() const override { return output ? output->latencySeconds() : latency; }
    double clockSeconds() const override { return output ? output->clockSeconds() : clock; }

private:
    std::optional<std::pair<TrimRange, CowList<ClipSegment>>> m_screenKey;
    TimelineMapper m_screen;
    TimelineMapper m_keySounds;
};

// What a track player was told; outlives the player so a test can see that it was paused and dropped.
struct TrackPlayerLog {
    std::filesystem::path file;
    std::vector<double> seeks;
    double time = std::numeric_limits<double>::quiet_NaN(); // where the player says it is
    float volume = -1;
    std::optional<double> rate;
    int pauses = 0;
    bool alive = true;
};

class RecordingTrackPlayer final : public AudioTrackPlayer {
public:
    explicit RecordingTrackPlayer(std::shared_ptr<TrackPlayerLog> log) : m_log(std::move(log)) {}
    ~RecordingTrackPlayer() override { m_log->alive = false; }
    double currentTime() const override { return m_log->time; }
    void seek(double seconds) override
    {
        m_log->seeks.push_back(seconds);
        m_log->time = seconds;
    }
    void setVolume(float volume) override { m_log->volume = volume; }
    void setRate(double rate) override { m_log->rate = rate; }
    void pause() override
    {
        ++m_log->pauses;
        m_log->rate = 0;
    }

private:
    std::shared_ptr<TrackPlayerLog> m_log;
};

// Every player made, in order.
struct TrackPlayerRecorder {
    std::vector<std::shared_ptr<TrackPlayerLog>> made;

    AudioTrackPlayerFactory factory()
    {
        return [this](const std::filesystem::path& file) {
            made.push_back(std::make_shared<TrackPlayerLog>());
            made.back()->file = file;
            return std::make_unique<RecordingTrackPlayer>(made.back());
        };
    }
};

struct OverlayPlayerLog {
    std::filesystem::path file;
    std::vector<std::pair<double, double>> seeks; // position, tolerance
    double rate = 0;
    int pauses = 0;
    bool alive = true;
};

class RecordingOverlayPlayer final : public OverlayVideoPlayer {
public:
    explicit RecordingOverlayPlayer(std::shared_ptr<OverlayPlayerLog> log) : m_log(std::move(log)) {}
    ~RecordingOverlayPlayer() override { m_log->alive = false; }
    void seek(double seconds, double tolerance) override { m_log->seeks.emplace_back(seconds, tolerance); }
    void play(double rate) override { m_log->rate = rate; }
    void pause() override
    {
        ++m_log->pauses;
        m_log->rate = 0;
    }
    double currentTime() const override { return m_log->seeks.empty() ? 0 : m_log->seeks.back().first; }
    bool isPlaying() const override { return m_log->rate > 0; }
    QImage currentFrame() const override { return {}; }

private:
    std::shared_ptr<OverlayPlayerLog> m_log;
};

struct OverlayPlayerRecorder {
    std::vector<std::shared_ptr<OverlayPlayerLog>> made;

    OverlayVideoPlayerFactory factory()
    {
        return [this](const std::filesystem::path& file) {
            made.push_back(std::make_shared<OverlayPlayerLog>());
            made.back()->file = file;
            return std::make_unique<RecordingOverlayPlayer>(made.back());
        };
    }
};

struct PlayedSound {
    std::string what; // "click" or the key's label
    double volume = 0;
    int option = 0; // click option or key-sound pack

    bool operator==(const PlayedSound&) const = default;
};

class RecordingSoundEffects final : public EditorSoundEffects {
public:
    std::vector<PlayedSound> played;
    // When each was to be heard, on the output's clock.
    std::vector<double> heardAt;

    void playClick(ClickSoundOption option, double volume, double at) override
    {
        played.push_back({"click", volume, int(option)});
        heardAt.push_back(at);
    }
    void playKey(const std::string& keyLabel, KeySoundPack pack, double volume, double at) override
    {
        played.push_back({keyLabel, volume, int(pack)});
        heardAt.push_back(at);
    }
};

// Runs the event loop until the condition holds (results of pool threads come back through it).
template <class Condition>
bool processEventsUntil(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    const auto deadline = std::chrono::steady_clock::now() + limit * waitLimitScale;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace pal::testing
