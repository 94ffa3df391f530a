#pragma once
// The program's one sound output: everything that plays live (click and key sounds now, the editor's
// track players later) is mixed here into a single stream of 48 kHz stereo float.
//
// Threads: voices and sources are created, added and triggered on any thread; mixing runs on the
// output's own thread (the sound server's, or the null output's) and never waits for a lock that
// another thread holds for long: the lists it reads are swapped as a whole, and a voice's trigger is
// a pair of atomics. A limiter keeps the sum within [-1, 1].

#include "platform/audio/PeakLimiter.h"

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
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

// Something that adds sound to the mix. mixInto runs on the mixing thread only and must not block.
class AudioSource {
public:
    virtual ~AudioSource() = default;
    // Adds `frames` stereo frames into mix (interleaved), the first at output frame `position`.
    virtual void mixInto(float* mix, std::size_t frames, std::int64_t position) = 0;
};

// One prepared player of one clip. play() starts it from the beginning, also while it still sounds.
class AudioVoice final : public AudioSource {
public:
    explicit AudioVoice(std::shared_ptr<const SoundClip> clip);
    void play(float gain);
    bool isPlaying() const { return m_playing.load(std::memory_order_relaxed); }
    const SoundClip& clip() const { return *m_clip; }
    void mixInto(float* mix, std::size_t frames, std::int64_t position) override;

private:
    std::shared_ptr<const SoundClip> m_clip;
    std::atomic<float> m_gain{1.0f};
    std::atomic<std::uint64_t> m_starts{0};
    std::atomic<bool> m_playing{false};
    std::uint64_t m_seenStarts = 0; // mixing thread only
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
    // The program's output, made on first use.
    static AudioOutput& shared();

    virtual ~AudioOutput();
    Backend backend() const { return m_backend; }

    std::shared_ptr<AudioVoice> makeVoice(std::shared_ptr<const SoundClip> clip);
    void addSource(std::shared_ptr<AudioSource> source);
    void removeSource(const AudioSource* source);

    // Frames mixed so far: the output's clock.
    std::int64_t framesRendered() const { return m_framesRendered.load(); }
    // How long a frame takes from being mixed to being heard.
    virtual double latencySeconds() const { return 0.0; }
    virtual std::int64_t underruns() const { return 0; }

    // Mixes the next frames into out (overwritten). The mixing thread calls this; so do tests of the
    // manual backend.
    void pull(float* out, std::size_t frames);

protected:
    explicit AudioOutput(Backend backend);

private:
    using SourceList = std::vector<std::shared_ptr<AudioSource>>;
    Backend m_backend;
    std::mutex m_writers; // taken by add and remove, never by the mixing thread
    std::atomic<std::shared_ptr<const SourceList>> m_sources;
    std::atomic<std::int64_t> m_framesRendered{0};
    PeakLimiter m_limiter{audioOutputChannels, audioOutputSampleRate}; // mixing thread only
};

} // namespace pal
