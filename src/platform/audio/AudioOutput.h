#pragma once
// The program's one sound output: everything that plays live (click and key sounds now, the editor's
// track players later) is mixed here into a single stream of 48 kHz stereo float.
//
// Threads: voices and sources are created, added and triggered on any thread; mixing runs on the
// output's own thread (the sound server's, or the null output's) and never waits for a lock that
// another thread holds for long: the lists it reads are swapped as a whole, and a voice's trigger is
// a pair of atomics. A limiter keeps the sum within [-1, 1].
//
// Timing: each block is mixed knowing when it will be heard on the output's clock, so a source can
// place its sound on a schedule (the editor's tracks play in step with the pictures that way).

#include "platform/audio/PeakLimiter.h"

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace pal {

inline constexpr int audioOutputSampleRate = 48000;
inline constexpr int audioOutputChannels = 2;

// A short sound decoded once into memory, interleaved stereo at the output's rate.
struct SoundClip {
    std::vector<float> samples;
    std::size_t frames() const { return samples.size() / audioOutputChannels; }
};

// Decodes a sound file (WAV, or AAC in an M4A) into a clip. Playing a clip never opens a file.
std::expected<std::shared_ptr<const SoundClip>, std::string> loadSoundClip(const std::filesystem::path& file);

// Where a block of the mix stands: its first frame's number, and when that frame will be heard on
// the output's clock (AudioOutput::clockSeconds).
struct MixTiming {
    std::int64_t position = 0;
    double heardAt = 0;
};

class AudioOutput;

// Something that adds sound to the mix. mixInto and isIdle run on the mixing thread only and must
// not block.
class AudioSource {
public:
    virtual ~AudioSource() = default;
    // Adds `frames` stereo frames into mix (interleaved).
    virtual void mixInto(float* mix, std::size_t frames, const MixTiming& timing) = 0;
    // Whether the source adds nothing until it is told to sound again (a voice that finished, a
    // paused player); whoever tells it wakes the output (AudioOutput::wake).
    virtual bool isIdle() const { return false; }
};

// One prepared player of one clip. play() starts it from the beginning, also while it still sounds:
// as soon as the output can, or so that its start is heard at a moment of the output's clock.
class AudioVoice final : public AudioSource {
public:
    // A voice for the output wakes it whenever it plays.
    explicit AudioVoice(std::shared_ptr<const SoundClip> clip, AudioOutput* output = nullptr);
    void play(float gain, double heardAt = std::numeric_limits<double>::quiet_NaN());
    bool isPlaying() const { return m_playing.load(std::memory_order_relaxed); }
    const SoundClip& clip() const { return *m_clip; }
    void mixInto(float* mix, std::size_t frames, const MixTiming& timing) override;
    bool isIdle() const override { return !isPlaying(); }

private:
    std::shared_ptr<const SoundClip> m_clip;
    AudioOutput* m_output = nullptr;
    std::atomic<float> m_gain{1.0f};
    std::atomic<double> m_startAt{0};
    std::atomic<std::uint64_t> m_starts{0};
    std::atomic<bool> m_playing{false};
    std::uint64_t m_seenStarts = 0; // mixing thread only
    bool m_startPending = false;  // mixing thread only
    std::size_t m_position = 0; // mixing thread only
};

class AudioOutput {
public:
    enum class Backend {
        pulseAudio, // the sound server
        nullRealtime, // no server: the mix is pulled at the real rate and dropped
        nullManual, // tests: nothing runs until pull()
    };

    // The sound server when it answers, else the real-time null output. Never blocks for long.
    static std::unique_ptr<AudioOutput> create(Backend preferred = Backend::pulseAudio);
    // The manual backend, for tests, as if each frame pulled were heard this long later.
    static std::unique_ptr<AudioOutput> createManual(double latencySeconds);
    // The program's output, made on first use.
    static AudioOutput& shared();

    virtual ~AudioOutput();
    Backend backend() const { return m_backend; }

    std::shared_ptr<AudioVoice> makeVoice(std::shared_ptr<const SoundClip> clip);
    // A source added may sound at once: the output wakes.
    void addSource(std::shared_ptr<AudioSource> source);
    void removeSource(const AudioSource* source);

    // After a second in which every source was idle the output rests: the sound server's stream is
    // corked and let go (the null output's thread sleeps), so a paused editor costs nothing, on the
    // server's side either. A source that is about to sound wakes it; the sound is then placed by
    // the latency as always. Any thread.
    static constexpr double restAfterIdleSeconds = 1.0;
    void wake();
    bool isResting() const { return m_resting.load(); }

    // Frames mixed so far.
    std::int64_t framesRendered() const { return m_framesRendered.load(); }
    // The clock that says when sound is heard, in seconds: the steady clock of the media players
    // (steadyMediaClock), or for the manual backend the frames pulled so far. Any thread.
    virtual double clockSeconds() const;
    // How long a frame takes from being mixed to being heard, as last measured. Any thread.
    virtual double latencySeconds() const { return 0.0; }
    virtual std::int64_t underruns() const { return 0; }

    // Mixes the next frames into out (overwritten), to be heard after the latency. The mixing thread
    // calls this; so do tests of the manual backend. One thread at a time.
    void pull(float* out, std::size_t frames);

protected:
    explicit AudioOutput(Backend backend);
    // The same, for an output that knows when these frames will be heard. Says whether every source
    // has been idle for restAfterIdleSeconds since the last wake.
    bool pull(float* out, std::size_t frames, double heardAt);
    // The backend's side of resting. The mixing thread, after a pull that said to, calls
    // restUnlessWoken under the lock that resume() takes too, with the wakes() it read before the
    // pull: a wake after that read is never lost.
    std::uint64_t wakes() const { return m_wakes.load(); }
    // True when the output now rests; the backend then stops asking for sound.
    bool restUnlessWoken(std::uint64_t wakesBeforePull);
    // Called by wake() on the waking thread: a resting backend asks for sound again (taking the
    // lock restUnlessWoken runs under), and says so by clearing the rest (endRest).
    virtual void resume() {}
    // Under that lock: whether the output rested, which it no longer does.
    bool endRest() { return m_resting.exchange(false); }

private:
    using SourceList = std::vector<std::shared_ptr<AudioSource>>;
    // Makes `next` the list the mixing thread reads; frees the lists it can no longer be reading.
    // Writers only, under m_writers.
    void publish(SourceList next);

    Backend m_backend;
    // The mixing thread never waits for a writer: it reads the current list through a plain atomic
    // pointer and says which list it holds. Writers take turns on a small lock, swap in a new list
    // and free old lists only once the mixing thread doesn't hold them, so a source is let go on the
    // writer's side, never inside the real-time mix.
    std::mutex m_writers;
    std::atomic<const SourceList*> m_sources{nullptr};
    std::atomic<const SourceList*> m_mixing{nullptr}; // the list a pull is reading, if any
    std::vector<std::unique_ptr<const SourceList>> m_lists; // the current one last; under m_writers
    std::atomic<std::int64_t> m_framesRendered{0};
    PeakLimiter m_limiter{audioOutputChannels, audioOutputSampleRate}; // mixing thread only
    // Idle frames mixed in a row since the last wake.
    std::atomic<std::int64_t> m_idleFrames{0};
    std::atomic<std::uint64_t> m_wakes{0};
    std::atomic<bool> m_resting{false};
};

} // namespace pal
