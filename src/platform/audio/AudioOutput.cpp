#include "platform/audio/AudioOutput.h"

#include "platform/media/AudioSampleReader.h"
#include "platform/media/MediaClock.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace pal {

namespace {

// Short sounds only: anything longer than this is refused rather than held in memory.
constexpr std::size_t maxClipFrames = std::size_t(audioOutputSampleRate) * 60;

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

AudioVoice::AudioVoice(std::shared_ptr<const SoundClip> clip, AudioOutput* output)
    : m_clip(std::move(clip))
    , m_output(output)
    , m_position(m_clip->frames()) // silent until played
{
}

void AudioVoice::play(float gain, double heardAt)
{
    m_gain.store(std::isfinite(gain) ? std::clamp(gain, 0.0f, 1.0f) : 0.0f, std::memory_order_relaxed);
    m_startAt.store(heardAt, std::memory_order_relaxed);
    m_starts.fetch_add(1, std::memory_order_release);
    m_playing.store(true, std::memory_order_release);
    if (m_output)
        m_output->wake();
}

void AudioVoice::mixInto(float* mix, std::size_t frames, const MixTiming& timing)
{
    const auto starts = m_starts.load(std::memory_order_acquire);
    if (starts != m_seenStarts) {
        m_seenStarts = starts;
        m_startPending = true;
        m_position = 0;
    }
    std::size_t skip = 0; // frames of this block before the start
    if (m_startPending) {
        const double at = m_startAt.load(std::memory_order_relaxed);
        const double offset = std::isfinite(at) ? std::round((at - timing.heardAt) * audioOutputSampleRate) : 0.0;
        if (offset >= double(frames))
            return; // due in a later block
        skip = offset > 0 ? std::size_t(offset) : 0;
        m_startPending = false;
    } else if (m_position >= m_clip->frames()) {
        return;
    }
    const float gain = m_gain.load(std::memory_order_relaxed);
    const auto count = std::min(frames - skip, m_clip->frames() - m_position);
    const float* source = m_clip->samples.data() + m_position * audioOutputChannels;
    float* out = mix + skip * audioOutputChannels;
    for (std::size_t i = 0; i < count * audioOutputChannels; ++i)
        out[i] += source[i] * gain;
    m_position += count;
    if (m_position >= m_clip->frames())
        m_playing.store(false, std::memory_order_relaxed);
}

AudioOutput::AudioOutput(Backend backend)
    : m_backend(backend)
{
    const std::scoped_lock guard(m_writers);
    publish({});
}

AudioOutput::~AudioOutput() = default;

std::shared_ptr<AudioVoice> AudioOutput::makeVoice(std::shared_ptr<const SoundClip> clip)
{
    auto voice = std::make_shared<AudioVoice>(std::move(clip), this);
    addSource(voice);
    return voice;
}

void AudioOutput::addSource(std::shared_ptr<AudioSource> source)
{
    {
        const std::scoped_lock guard(m_writers);
        SourceList next = *m_lists.back();
        next.push_back(std::move(source));
        publish(std::move(next));
    }
    wake();
}

void AudioOutput::wake()
{
    m_wakes.fetch_add(1);
    m_idleFrames.store(0);
    resume();
}

bool AudioOutput::restUnlessWoken(std::uint64_t wakesBeforePull)
{
    if (m_wakes.load() != wakesBeforePull)
        return false;
    m_resting.store(true);
    return true;
}

void AudioOutput::removeSource(const AudioSource* source)
{
    const std::scoped_lock guard(m_writers);
    SourceList next = *m_lists.back();
    std::erase_if(next, [&](const auto& s) { return s.get() == source; });
    publish(std::move(next));
}

void AudioOutput::publish(SourceList next)
{
    m_lists.push_back(std::make_unique<const SourceList>(std::move(next)));
    const SourceList* current = m_lists.back().get();
    m_sources.store(current);
    // Sequentially consistent with the mixing thread's claim in pull(): a list it may still be reading
    // shows here; any other old list is out of its reach for good.
    const SourceList* held = m_mixing.load();
    std::erase_if(m_lists, [&](const auto& list) { return list.get() != current && list.get() != held; });
}

double AudioOutput::clockSeconds() const
{
    return steadyMediaClock()->seconds();
}

void AudioOutput::pull(float* out, std::size_t frames)
{
    pull(out, frames, clockSeconds() + latencySeconds());
}

bool AudioOutput::pull(float* out, std::size_t frames, double heardAt)
{
    std::fill(out, out + frames * audioOutputChannels, 0.0f);
    const MixTiming timing{m_framesRendered.load(), heardAt};
    // Claim the current list, then make sure it still is current: a writer that swapped in between
    // may not have seen the claim. This never waits on a writer, only looks again.
    const SourceList* sources = m_sources.load();
    for (;;) {
        m_mixing.store(sources);
        const SourceList* now = m_sources.load();
        if (now == sources)
            break;
        sources = now;
    }
    bool idle = true;
    for (const auto& source : *sources) {
        source->mixInto(out, frames, timing);
        idle = idle && source->isIdle();
    }
    m_mixing.store(nullptr, std::memory_order_release);
    m_limiter.process(out, frames);
    m_framesRendered.fetch_add(std::int64_t(frames));
    const std::int64_t idleFrames = idle ? m_idleFrames.load() + std::int64_t(frames) : 0;
    m_idleFrames.store(idleFrames);
    return idleFrames >= std::int64_t(restAfterIdleSeconds * audioOutputSampleRate);
}

} // namespace pal
