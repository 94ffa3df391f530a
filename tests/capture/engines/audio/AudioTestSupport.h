#pragma once
// What the sound-capture tests share: the test run's sound server driven through pactl, tone players
// standing for other applications, a stand-in screen movie that sets the recording's origin, and
// the sound of a recorded file measured by frequency.

#include "capture/engines/HostTime.h"
#include "capture/engines/MediaTrackWriter.h"
#include "capture/engines/ScreenCaptureSession.h"
#include "support/Eventually.h"

#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace pal::testing {

// A module loaded on the sound server for as long as this lives (or until unload()).
class PulseModule {
public:
    explicit PulseModule(const std::vector<std::string>& arguments);
    ~PulseModule() { unload(); }
    PulseModule(const PulseModule&) = delete;
    PulseModule& operator=(const PulseModule&) = delete;
    bool isLoaded() const { return m_index.has_value(); }
    void unload();

private:
    std::optional<std::string> m_index;
};

// A sine source of the given pitch, described as "Sine source at <hertz> Hz". It hands over its
// sound in 2-second blocks, so it stands for a microphone in lists, not in timed recordings.
std::unique_ptr<PulseModule> loadSineSource(const std::string& name, int hertz);
bool runPactl(const QStringList& arguments);

// The tone player copied under an application's name, playing until it ends or this is destroyed.
class TonePlayer {
public:
    // However long a test takes, a busy machine included.
    static constexpr double untilStopped = 0;
    // Plays `hertz` for `seconds` (or untilStopped); with a burst, only the burst sounds (from burstAt,
    // for burstLength).
    TonePlayer(const std::filesystem::path& folder, const std::string& application, double hertz, double seconds,
               std::optional<std::pair<double, double>> burst = std::nullopt, const std::string& speaker = {});
    ~TonePlayer();
    // Blocks until the player's stream runs.
    bool waitUntilPlaying();
    // Blocks until the player says when its burst is heard.
    std::optional<HostTime> burstHeardAt();

private:
    std::optional<std::string> readLine(std::chrono::milliseconds timeout);
    QProcess m_process;
};

// A microphone that hears a tone as it sounds: a pipe source fed on a steady 10 ms schedule, so its
// sound arrives in step with the clock like a real device's. Nothing piles up while nobody records.
class FakeMicrophone {
public:
    // The description is one word.
    FakeMicrophone(const std::filesystem::path& folder, const std::string& name, const std::string& description, double hertz);
    ~FakeMicrophone();
    bool isReady() const { return m_source->isLoaded() && m_fifo >= 0; }
    // Takes the microphone away, as pulling its plug does.
    void unplug();

private:
    std::unique_ptr<PulseModule> m_source;
    int m_fifo = -1;
    std::jthread m_voice;
};

// Pictures at 30 per second from a thread into a movie, the way the screen capture writes its
// movie: its first written frame is the recording's origin, handed to onOrigin.
class StandInScreenMovie {
public:
    StandInScreenMovie(const std::filesystem::path& file, std::function<void(HostTime)> onOrigin);
    ~StandInScreenMovie();
    // As the recording's screen movie does at a stop: no picture after this moment, and the movie's
    // last picture lasts until it (however many the encoder had to drop meanwhile). Gives the moment.
    HostTime stopPictures();
    // Stops the pictures and completes the movie.
    bool finish();

private:
    MediaTrackWriter m_writer;
    std::jthread m_pictures;
    std::optional<HostTime> m_end;
};

// A screen recording of a small area of the test run's display with system audio from the sound
// server, written into a folder of its own.
class ScreenRecording {
public:
    explicit ScreenRecording(SystemAudioSelection selection);
    bool start();
    // Blocks until the movie's first frame (at most 5 s) and gives its time.
    HostTime waitForFirstFrame();
    // Records until `seconds` after the first frame.
    void recordUntil(double seconds);
    PrimaryVideoStopResult stop();
    // Stops, expecting every file to be finished (see expectFinishedCleanly).
    void stopCleanly();

    QTemporaryDir folder;
    std::filesystem::path movie;
    std::filesystem::path systemAudio;
    ScreenCaptureSession session;

private:
    std::mutex m_lock;
    std::optional<HostTime> m_firstFrame;
};

// A file's sound, mixed to mono at 48 kHz.
std::vector<float> decodeMono(const std::filesystem::path& file, int sampleRate = 48000);
// The level (dB of amplitude) of one frequency over frames [from, to) of mono sound.
double levelAt(const std::vector<float>& sound, int sampleRate, double hertz, double fromSeconds, double toSeconds);
// When a tone of that frequency first sounds (its level in 5 ms steps reaching half its peak), in seconds.
std::optional<double> onsetOf(const std::vector<float>& sound, int sampleRate, double hertz);
// The file's length, from its header.
double durationSeconds(const std::filesystem::path& file);

} // namespace pal::testing
