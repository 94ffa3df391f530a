#include "platform/audio/AudioOutput.h"

#include "platform/audio/PulseAudioOutput.h"
#include "platform/log/AppLog.h"
#include "platform/media/AudioSampleReader.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

namespace pal {

namespace {

// Short sounds only: anything longer than this is refused rather than held in memory.
constexpr std::size_t maxClipFrames = std::size_t(audioOutputSampleRate) * 60;

class NullOutput final : public AudioOutput {
public:
    explicit NullOutput(bool realtime)
        : AudioOutput(realtime ? Backend::nullRealtime : Backend::nullManual)
    {
        if (!realtime)
            return;
        m_thread = std::jthread([this](std::stop_token stop) {
            constexpr std::size_t block = 480; // 10 ms
            std::vector<float> scratch(block * audioOutputChannels);
            auto next = std::chrono::steady_clock::now();
            while (!stop.stop_requested()) {
                pull(scratch.data(), block);
                next += std::chrono::milliseconds(10);
                std::this_thread::sleep_until(next);
            }
        });
    }

private:
    std::jthread m_thread;
};

} // namespace

std::expected<std::shared_ptr<const SoundClip>, std::string> loadSoundClip(const std::filesystem::path& file)
{
    AudioReadOptions options;
    options.sampleRate = audioOutputSampleRate;
    options.channelCount = audioOutputChannels;
    options.open.allowedDemuxers = {"wav", "mov", "mp4", "m4a"};
    auto sound = readWholeSound(file, options, maxClipFrames);
    if (!sound)
        return std::unexpected(std::string(mediaErrorDescription(sound.error())));
    if (sound->frameCount() > maxClipFrames)
        return std::unexpected(std::string("The sound is too long to play as an effect."));
    auto clip = std::make_shared<SoundClip>();
    clip->samples = std::move(sound->samples);
    return clip;
}

AudioVoice::AudioVoice(std::shared_ptr<const SoundClip> clip)
    : m_clip(std::move(clip))
    , m_position(m_clip->frames()) // silent until played
{
}

void AudioVoice::play(float gain)
{
    m_gain.store(std::isfinite(gain) ? std::clamp(gain, 0.0f, 1.0f) : 0.0f, std::memory_order_relaxed);
    m_starts.fetch_add(1, std::memory_order_release);
    m_playing.store(true, std::memory_order_relaxed);
}

void AudioVoice::mixInto(float* mix, std::size_t frames, std::int64_t)
{
    const auto starts = m_starts.load(std::memory_order_acquire);
    if (starts != m_seenStarts) {
        m_seenStarts = starts;
        m_position = 0;
    } else if (m_position >= m_clip->frames()) {
        return;
    }
    const float gain = m_gain.load(std::memory_order_relaxed);
    const auto count = std::min(frames, m_clip->frames() - m_position);
    const float* source = m_clip->samples.data() + m_position * audioOutputChannels;
    for (std::size_t i = 0; i < count * audioOutputChannels; ++i)
        mix[i] += source[i] * gain;
    m_position += count;
    if (m_position >= m_clip->frames())
        m_playing.store(false, std::memory_order_relaxed);
}

AudioOutput::AudioOutput(Backend backend)
    : m_backend(backend)
    , m_sources(std::make_shared<const SourceList>())
{
}

AudioOutput::~AudioOutput() = default;

std::unique_ptr<AudioOutput> AudioOutput::create(Backend preferred)
{
    if (preferred == Backend::pulseAudio) {
        auto pulse = PulseAudioOutput::open();
        if (pulse)
            return std::move(*pulse);
        AppLog::info(LogCategory::audio, "No sound server: playing into a silent output (%{public}s)", {pulse.error()});
        preferred = Backend::nullRealtime;
    }
    return std::make_unique<NullOutput>(preferred == Backend::nullRealtime);
}

AudioOutput& AudioOutput::shared()
{
    static const std::unique_ptr<AudioOutput> output = create();
    return *output;
}

std::shared_ptr<AudioVoice> AudioOutput::makeVoice(std::shared_ptr<const SoundClip> clip)
{
    auto voice = std::make_shared<AudioVoice>(std::move(clip));
    addSource(voice);
    return voice;
}

void AudioOutput::addSource(std::shared_ptr<AudioSource> source)
{
    // Writers take turns on a small lock; the mixing thread only ever loads the current list.
    const std::scoped_lock guard(m_writers);
    auto next = std::make_shared<SourceList>(*m_sources.load());
    next->push_back(std::move(source));
    m_sources.store(std::move(next));
}

void AudioOutput::removeSource(const AudioSource* source)
{
    const std::scoped_lock guard(m_writers);
    auto next = std::make_shared<SourceList>(*m_sources.load());
    std::erase_if(*next, [&](const auto& s) { return s.get() == source; });
    m_sources.store(std::move(next));
}

void AudioOutput::pull(float* out, std::size_t frames)
{
    std::fill(out, out + frames * audioOutputChannels, 0.0f);
    const auto position = m_framesRendered.load();
    const auto sources = m_sources.load();
    for (const auto& source : *sources)
        source->mixInto(out, frames, position);
    m_limiter.process(out, frames);
    m_framesRendered.fetch_add(std::int64_t(frames));
}

} // namespace pal
