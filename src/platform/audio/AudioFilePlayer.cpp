#include "platform/audio/AudioFilePlayer.h"

#include "platform/log/AppLog.h"
#include "platform/media/AudioSampleReader.h"
#include "platform/media/AudioTempoFilter.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>

namespace pal {

namespace {

// A volume change glides over 10 ms: fast enough to follow a 30 Hz update, slow enough not to click.
constexpr int rampFrames = audioOutputSampleRate / 100;
// Rates outside this range would need a long chain of stretching stages for sound nobody can follow;
// they play silence.
constexpr double minimumTempo = 1.0 / 64;
constexpr double maximumTempo = 10000;
// With the queue full the decoder looks again this often; the queue holds about half a second.
constexpr auto refillInterval = std::chrono::milliseconds(10);

// The mixed position travels as one word: the low 16 bits of its stretch's generation above the
// position in microseconds, so a reader never pairs a position with the wrong stretch.
constexpr int generationShift = 48;
constexpr std::uint64_t positionMask = (std::uint64_t(1) << generationShift) - 1;
constexpr std::uint32_t noGeneration = 0xFFFF;

std::uint64_t packPosition(std::uint32_t generation, double seconds)
{
    const double micros = std::clamp(std::round(seconds * 1e6), 0.0, double(positionMask));
    return (std::uint64_t(generation & 0xFFFF) << generationShift) | std::uint64_t(micros);
}

} // namespace

struct AudioFilePlayer::Queue final : AudioSource {
    struct Block {
        std::array<float, std::size_t(blockFrames) * audioOutputChannels> samples{};
        std::uint32_t frames = 0;
        std::uint32_t generation = 0;
        double position = 0; // file seconds of the first frame; for the end mark, where the file ends
        double step = 0;     // file seconds per output frame
        bool end = false;
    };

    std::array<Block, queuedBlocks> blocks;
    std::atomic<std::uint64_t> written{0}; // decoder only
    std::atomic<std::uint64_t> read{0};    // mixer only
    std::atomic<std::uint32_t> generation{0};
    std::atomic<bool> running{false};
    std::atomic<float> targetGain{0.0f};
    std::atomic<std::uint64_t> mixed{packPosition(noGeneration, 0)};
    std::atomic<std::int64_t> starved{0};
    // Set by the decoder while the queue is full (or holds the rest of the file), cleared by the
    // mixer whenever it takes a block.
    std::atomic<std::uint32_t> preparedGeneration{noGeneration};

    bool isFull() const { return written.load() - read.load() >= std::uint64_t(queuedBlocks); }

    // Mixing thread only.
    std::uint32_t offset = 0;
    std::uint32_t startedGeneration = noGeneration;
    bool wasRunning = false;
    float gain = 0;
    float rampTarget = 0;
    float rampStep = 0;
    int rampLeft = 0;

    void startRamp(float target)
    {
        rampTarget = target;
        rampStep = (target - gain) / float(rampFrames);
        rampLeft = rampFrames;
    }

    void mixInto(float* mix, std::size_t frames, std::int64_t) override
    {
        const auto current = generation.load(std::memory_order_acquire);
        const auto firstRead = read.load(std::memory_order_relaxed);
        auto r = firstRead;
        // Sound of an earlier place is dropped unheard, also while paused, so the decoder has room
        // for the new place.
        while (r < written.load(std::memory_order_acquire) && blocks[r % queuedBlocks].generation != current) {
            ++r;
            offset = 0;
        }
        read.store(r, std::memory_order_release);
        if (r != firstRead)
            preparedGeneration.store(noGeneration);
        if (!running.load(std::memory_order_relaxed)) {
            wasRunning = false;
            return;
        }
        const float target = targetGain.load(std::memory_order_relaxed);
        if (target != rampTarget)
            startRamp(target);

        std::size_t done = 0;
        while (done < frames) {
            if (r == written.load(std::memory_order_acquire)) {
                if (startedGeneration == current)
                    starved.fetch_add(std::int64_t(frames - done), std::memory_order_relaxed);
                break;
            }
            const Block& block = blocks[r % queuedBlocks];
            if (block.generation != current) {
                ++r;
                offset = 0;
                continue;
            }
            if (block.end) {
                mixed.store(packPosition(current, block.position), std::memory_order_release);
                break;
            }
            if (startedGeneration != current || !wasRunning) {
                // A new place, or playing again after a pause: fade in instead of starting mid-wave.
                startedGeneration = current;
                wasRunning = true;
                gain = 0;
                startRamp(target);
            }
            const auto count = std::min<std::size_t>(frames - done, block.frames - offset);
            float* out = mix + done * audioOutputChannels;
            const float* in = block.samples.data() + std::size_t(offset) * audioOutputChannels;
            for (std::size_t f = 0; f < count; ++f) {
                if (rampLeft > 0) {
                    gain += rampStep;
                    if (--rampLeft == 0)
                        gain = rampTarget;
                }
                out[2 * f] += in[2 * f] * gain;
                out[2 * f + 1] += in[2 * f + 1] * gain;
            }
            offset += std::uint32_t(count);
            done += count;
            mixed.store(packPosition(current, block.position + double(offset) * block.step), std::memory_order_release);
            if (offset == block.frames) {
                ++r;
                offset = 0;
            }
        }
        read.store(r);
        if (r != firstRead)
            preparedGeneration.store(noGeneration);
    }
};

AudioFilePlayer::AudioFilePlayer(AudioOutput& output, std::filesystem::path path, MediaOpenOptions open)
    : m_output(output)
    , m_path(std::move(path))
    , m_open(std::move(open))
    , m_queue(std::make_shared<Queue>())
{
    restart(0, 1);
    m_output.addSource(m_queue);
    m_decoder = std::jthread([this](std::stop_token stop) { decode(stop); });
}

AudioFilePlayer::~AudioFilePlayer()
{
    // The decoder goes first (on this thread, never the mixing one), then the queue leaves the mix.
    m_decoder = {};
    m_output.removeSource(m_queue.get());
}

void AudioFilePlayer::restart(double position, double tempo)
{
    if (++m_generation % 0x10000 == noGeneration)
        ++m_generation;
    m_requestedPosition = position;
    m_tempo = tempo;
    {
        const std::scoped_lock guard(m_commandLock);
        m_command = Command{m_generation, position, tempo};
    }
    m_queue->generation.store(m_generation, std::memory_order_release);
    m_commandChanged.notify_one();
}

void AudioFilePlayer::seek(double seconds)
{
    restart(std::isfinite(seconds) ? std::max(seconds, 0.0) : 0.0, m_tempo);
}

void AudioFilePlayer::setRate(double rate)
{
    if (!(rate > 0)) {
        m_rate = 0;
        m_queue->running.store(false, std::memory_order_relaxed);
        return;
    }
    m_rate = rate;
    // Sound already stretched for another rate is thrown away: the new rate is heard at once.
    if (rate != m_tempo)
        restart(currentTime(), rate);
    m_queue->running.store(true, std::memory_order_relaxed);
}

void AudioFilePlayer::setVolume(float volume)
{
    m_volume = std::isfinite(volume) && volume > 0 ? volume : 0.0f;
    m_queue->targetGain.store(m_volume, std::memory_order_relaxed);
}

double AudioFilePlayer::currentTime() const
{
    const auto mixed = m_queue->mixed.load(std::memory_order_acquire);
    if ((mixed >> generationShift) == (m_generation & 0xFFFF))
        return double(mixed & positionMask) / 1e6;
    return m_requestedPosition;
}

bool AudioFilePlayer::isPrepared() const
{
    return m_queue->preparedGeneration.load() == m_generation;
}

std::int64_t AudioFilePlayer::starvedFrames() const { return m_queue->starved.load(std::memory_order_relaxed); }

void AudioFilePlayer::decode(std::stop_token stop)
{
    Queue& queue = *m_queue;
    std::uint32_t served = 0;
    double start = 0;
    double tempo = 1;
    std::optional<AudioSampleReader> reader;
    std::optional<AudioTempoFilter> stretch;
    bool silent = false; // a rate beyond what can be stretched plays silence
    bool ended = false;
    bool endQueued = false;
    bool failureLogged = false;
    std::int64_t framesIn = 0;  // decoded frames of the file since `start`
    std::int64_t framesOut = 0; // frames queued since `start`
    std::vector<float> pending;
    std::size_t pendingHead = 0; // values of `pending` already queued

    const auto fail = [&](MediaError error) {
        if (!failureLogged)
            AppLog::warning(LogCategory::audio, "Couldn't play the sound file %{private}s: %{public}s",
                            {m_path, mediaErrorDescription(error)});
        failureLogged = true;
        ended = true;
    };

    while (!stop.stop_requested()) {
        Command command;
        {
            std::unique_lock lock(m_commandLock);
            command = m_command;
        }
        if (command.generation != served) {
            served = command.generation;
            start = command.position;
            tempo = command.tempo;
            reader.reset();
            stretch.reset();
            pending.clear();
            pendingHead = 0;
            framesIn = framesOut = 0;
            ended = endQueued = false;
            silent = !(tempo >= minimumTempo && tempo <= maximumTempo);
            if (!silent) {
                AudioReadOptions options;
                options.open = m_open;
                options.sampleRate = audioOutputSampleRate;
                options.channelCount = audioOutputChannels;
                options.start = MediaTime{std::llround(start * audioOutputSampleRate), audioOutputSampleRate};
                if (auto opened = AudioSampleReader::open(m_path, options))
                    reader.emplace(std::move(*opened));
                else
                    fail(opened.error());
                if (reader && tempo != 1) {
                    if (auto made = AudioTempoFilter::open(tempo, audioOutputSampleRate, audioOutputChannels))
                        stretch.emplace(std::move(*made));
                    else
                        fail(made.error());
                }
            }
        }

        if (endQueued || queue.isFull()) {
            // Checked again after the mark, so a block the mixer took meanwhile is never missed.
            queue.preparedGeneration.store(served);
            if (!endQueued && !queue.isFull())
                queue.preparedGeneration.store(noGeneration);
            std::unique_lock lock(m_commandLock);
            m_commandChanged.wait_for(lock, stop, refillInterval, [&] { return m_command.generation != served; });
            continue;
        }

        const std::size_t blockValues = std::size_t(blockFrames) * audioOutputChannels;
        const std::size_t available = pending.size() - pendingHead;
        if (available < blockValues && !ended) {
            if (silent) {
                pending.resize(pending.size() + blockValues, 0.0f);
            } else {
                auto chunk = reader->readNext();
                if (!chunk) {
                    fail(chunk.error());
                } else if (!*chunk) {
                    ended = true;
                } else {
                    framesIn += std::int64_t((*chunk)->frameCount());
                    if (stretch) {
                        if (auto done = stretch->push((*chunk)->samples, pending); !done)
                            fail(done.error());
                    } else {
                        pending.insert(pending.end(), (*chunk)->samples.begin(), (*chunk)->samples.end());
                    }
                }
                if (ended && stretch)
                    (void)stretch->finish(pending);
            }
            continue; // look for a new command between reads
        }

        auto& block = queue.blocks[queue.written.load(std::memory_order_relaxed) % queuedBlocks];
        block.generation = served;
        block.step = tempo / audioOutputSampleRate;
        if (available == 0) {
            // Everything of the file has been queued: mark where it ends.
            block.frames = 0;
            block.end = true;
            block.position = silent ? start : start + double(framesIn) / audioOutputSampleRate;
            endQueued = true;
        } else {
            const std::size_t values = std::min(available, blockValues);
            std::copy_n(pending.begin() + std::ptrdiff_t(pendingHead), values, block.samples.begin());
            block.frames = std::uint32_t(values / audioOutputChannels);
            block.end = false;
            block.position = start + double(framesOut) * tempo / audioOutputSampleRate;
            framesOut += block.frames;
            pendingHead += values;
            if (pendingHead * 2 >= pending.size()) {
                pending.erase(pending.begin(), pending.begin() + std::ptrdiff_t(pendingHead));
                pendingHead = 0;
            }
        }
        queue.written.fetch_add(1, std::memory_order_release);
    }
}

} // namespace pal
