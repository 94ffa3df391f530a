#include "platform/audio/AudioFilePlayer.h"

#include "platform/log/AppLog.h"
#include "platform/media/AudioSampleReader.h"
#include "platform/media/AudioTempoFilter.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <optional>

#include <sys/resource.h>
#include <unistd.h>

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
// Stretched sound starts this long (in output seconds) before the place asked for: the stretcher's
// first windows are partial, and the mix skips what lies before the schedule anyway.
constexpr double stretchPrerollSeconds = 0.05;

constexpr std::uint32_t noGeneration = 0xFFFFFFFF;

// Decoding works half a second ahead of the mix, so it can wait for the processor: the sound server
// (which moves the mix to the speakers) and the pictures must not. Lowering one's own priority is
// always allowed.
constexpr int decodingNiceness = 4;

// Where the stretcher puts the sound: output frame k of a stretch that started at input s carries
// the input at s + k × speed / rate + offset. The offset depends on the speed; it is measured once
// per speed with a tone burst through the stretcher itself.
double stretchOffsetSeconds(double speed)
{
    static std::mutex lock;
    static std::map<double, double> measured;
    std::lock_guard guard(lock);
    if (const auto found = measured.find(speed); found != measured.end())
        return found->second;
    constexpr double burstStart = 0.5;
    constexpr double burstLength = 0.1;
    const auto inputFrames = std::size_t(1.2 * audioOutputSampleRate);
    std::vector<float> input(inputFrames * audioOutputChannels, 0.0f);
    for (auto f = std::size_t(burstStart * audioOutputSampleRate); f < std::size_t((burstStart + burstLength) * audioOutputSampleRate); ++f) {
        const float v = 0.5f * float(std::sin(2 * M_PI * 1000.0 * double(f) / audioOutputSampleRate));
        input[2 * f] = input[2 * f + 1] = v;
    }
    double offset = 0;
    if (auto stretch = AudioTempoFilter::open(speed, audioOutputSampleRate, audioOutputChannels)) {
        std::vector<float> output;
        if (stretch->push(input, output) && stretch->finish(output)) {
            double energy = 0;
            double moment = 0;
            for (std::size_t f = 0; f < output.size() / 2; ++f) {
                const double e = double(output[2 * f]) * output[2 * f];
                energy += e;
                moment += e * double(f);
            }
            if (energy > 0)
                offset = (burstStart + burstLength / 2) - moment / energy / audioOutputSampleRate * speed;
        }
    }
    // A measurement that makes no sense (a speed so high the burst is skipped) counts as none.
    if (!std::isfinite(offset) || std::abs(offset) > 0.2)
        offset = 0;
    measured.emplace(speed, offset);
    return offset;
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

    // The schedule, written by the controlling thread, read by the mixing thread without a lock: the
    // version is odd while it is written.
    struct Schedule {
        std::uint32_t generation = noGeneration;
        double position = 0;
        double clock = 0;
        double rate = 0;
    };
    std::atomic<std::uint64_t> scheduleVersion{0};
    std::atomic<std::uint32_t> scheduleGeneration{noGeneration};
    std::atomic<double> schedulePosition{0};
    std::atomic<double> scheduleClock{0};
    std::atomic<double> scheduleRate{0};

    void publish(const Schedule& schedule)
    {
        scheduleVersion.fetch_add(1, std::memory_order_acq_rel);
        scheduleGeneration.store(schedule.generation, std::memory_order_relaxed);
        schedulePosition.store(schedule.position, std::memory_order_relaxed);
        scheduleClock.store(schedule.clock, std::memory_order_relaxed);
        scheduleRate.store(schedule.rate, std::memory_order_relaxed);
        scheduleVersion.fetch_add(1, std::memory_order_release);
    }
    Schedule schedule() const
    {
        for (;;) {
            const auto before = scheduleVersion.load(std::memory_order_acquire);
            Schedule schedule{scheduleGeneration.load(std::memory_order_relaxed),
                              schedulePosition.load(std::memory_order_relaxed),
                              scheduleClock.load(std::memory_order_relaxed), scheduleRate.load(std::memory_order_relaxed)};
            std::atomic_thread_fence(std::memory_order_acquire);
            if (before % 2 == 0 && scheduleVersion.load(std::memory_order_relaxed) == before)
                return schedule;
        }
    }

    std::array<Block, queuedBlocks> blocks;
    std::atomic<std::uint64_t> written{0}; // decoder only
    std::atomic<std::uint64_t> read{0};    // mixer only
    std::atomic<float> targetGain{0.0f};
    std::atomic<std::int64_t> starved{0};
    // Set by the decoder while the queue is full (or holds the rest of the file), cleared by the
    // mixer whenever it takes a block.
    std::atomic<std::uint32_t> preparedGeneration{noGeneration};
    // Where the sound of a generation ends (the file's end, or where it could no longer be read).
    std::atomic<std::uint32_t> endGeneration{noGeneration};
    std::atomic<double> endPosition{0};

    bool isFull() const { return written.load() - read.load() >= std::uint64_t(queuedBlocks); }
    // No sound of an earlier place than `generation` is left for the mix to drop: the oldest block
    // queued is of it, or none is.
    bool holdsNothingBefore(std::uint32_t generation) const
    {
        const auto r = read.load(std::memory_order_acquire);
        return r == written.load(std::memory_order_acquire) || blocks[r % queuedBlocks].generation == generation;
    }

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
    // Fades in from silence, after a jump or a pause, rather than starting mid-wave.
    void fadeIn(float target)
    {
        gain = 0;
        startRamp(target);
    }

    // Passes over `frames` frames of the current generation's sound; says how many it could.
    std::size_t skip(std::size_t frames, std::uint32_t generation, std::uint64_t& r)
    {
        std::size_t skipped = 0;
        while (skipped < frames && r < written.load(std::memory_order_acquire)) {
            const Block& block = blocks[r % queuedBlocks];
            if (block.generation != generation) {
                ++r;
                offset = 0;
                continue;
            }
            if (block.end)
                break;
            const auto take = std::min<std::size_t>(frames - skipped, block.frames - offset);
            offset += std::uint32_t(take);
            skipped += take;
            if (offset == block.frames) {
                ++r;
                offset = 0;
            }
        }
        return skipped;
    }

    // Paused, with nothing of an earlier place left for the mix to drop (the decoder waits for that
    // room).
    bool isIdle() const override
    {
        const Schedule now = schedule();
        return now.rate <= 0 && holdsNothingBefore(now.generation);
    }

    void mixInto(float* mix, std::size_t frames, const MixTiming& timing) override
    {
        const Schedule schedule = this->schedule();
        const auto current = schedule.generation;
        const auto firstRead = read.load(std::memory_order_relaxed);
        auto r = firstRead;
        // Sound of an earlier place is dropped unheard, also while paused, so the decoder has room
        // for the new place.
        while (r < written.load(std::memory_order_acquire) && blocks[r % queuedBlocks].generation != current) {
            ++r;
            offset = 0;
        }
        const auto finish = [&] {
            read.store(r, std::memory_order_release);
            if (r != firstRead)
                preparedGeneration.store(noGeneration);
        };
        if (!(schedule.rate > 0)) {
            wasRunning = false;
            finish();
            return;
        }
        const float target = targetGain.load(std::memory_order_relaxed);
        if (target != rampTarget)
            startRamp(target);

        // Where the schedule wants this block to start, against where the queued sound stands.
        std::size_t done = 0;
        bool jumped = startedGeneration != current || !wasRunning;
        if (r < written.load(std::memory_order_acquire)) {
            const Block& block = blocks[r % queuedBlocks];
            if (block.generation == current && !block.end && block.step > 0) {
                const double wanted = schedule.position + (timing.heardAt - schedule.clock) * schedule.rate;
                const double queued = block.position + double(offset) * block.step;
                const double apartFrames = (wanted - queued) / block.step;
                // Starting, the sound is put in its place to the frame; running, a little jitter of
                // the output's latency is no reason to jump.
                const double tolerance = jumped ? 0.5 : scheduleToleranceSeconds * audioOutputSampleRate;
                if (apartFrames > tolerance) {
                    skip(std::size_t(std::llround(apartFrames)), current, r);
                    jumped = true;
                } else if (apartFrames < -tolerance) {
                    // Too early: silence until the queued sound is due.
                    done = std::min(frames, std::size_t(std::llround(-apartFrames)));
                    jumped = true;
                }
            }
        }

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
            if (block.end)
                break;
            if (jumped) {
                jumped = false;
                startedGeneration = current;
                wasRunning = true;
                fadeIn(target);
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
            if (offset == block.frames) {
                ++r;
                offset = 0;
            }
        }
        finish();
    }
};

AudioFilePlayer::AudioFilePlayer(AudioOutput& output, std::filesystem::path path, MediaOpenOptions open)
    : m_output(output)
    , m_path(std::move(path))
    , m_open(std::move(open))
    , m_queue(std::make_shared<Queue>())
{
    m_positionClock = m_output.clockSeconds();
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

void AudioFilePlayer::reschedule(double position, double rate)
{
    m_position = position;
    m_positionClock = m_output.clockSeconds();
    m_queue->publish(Queue::Schedule{m_generation, m_position, m_positionClock, rate});
    // A paused decoder sleeps until it sees the rate: taking the lock after the rate is out means
    // it either reads the new rate or is already waiting for this notification.
    { const std::scoped_lock guard(m_commandLock); }
    m_commandChanged.notify_one();
    // Sound to play, or an earlier place's sound for the mix to drop.
    m_output.wake();
}

void AudioFilePlayer::restart(double position, double tempo)
{
    if (++m_generation == noGeneration)
        ++m_generation;
    m_tempo = tempo;
    {
        const std::scoped_lock guard(m_commandLock);
        m_command = Command{m_generation, position, tempo};
    }
    m_commandChanged.notify_one();
    reschedule(position, m_rate);
}

void AudioFilePlayer::seek(double seconds)
{
    restart(std::isfinite(seconds) ? std::max(seconds, 0.0) : 0.0, m_tempo);
}

void AudioFilePlayer::setRate(double rate)
{
    const double now = currentTime();
    if (!(rate > 0)) {
        m_rate = 0;
        reschedule(now, 0);
        return;
    }
    if (rate == m_rate)
        return;
    m_rate = rate;
    // Sound already stretched for another rate is thrown away: the new rate is heard at once.
    if (rate != m_tempo)
        restart(now, rate);
    else
        reschedule(now, rate);
}

void AudioFilePlayer::setVolume(float volume)
{
    m_volume = std::isfinite(volume) && volume > 0 ? volume : 0.0f;
    m_queue->targetGain.store(m_volume, std::memory_order_relaxed);
}

double AudioFilePlayer::currentTime() const
{
    double position = m_position;
    if (m_rate > 0)
        position += std::max(0.0, m_output.clockSeconds() - m_positionClock) * m_rate;
    if (m_queue->endGeneration.load(std::memory_order_acquire) == m_generation)
        position = std::min(position, std::max(m_queue->endPosition.load(std::memory_order_relaxed), m_position));
    return position;
}

bool AudioFilePlayer::isPrepared() const
{
    return m_queue->preparedGeneration.load() == m_generation;
}

std::int64_t AudioFilePlayer::starvedFrames() const { return m_queue->starved.load(std::memory_order_relaxed); }

void AudioFilePlayer::decode(std::stop_token stop)
{
    (void)setpriority(PRIO_PROCESS, id_t(gettid()), decodingNiceness);
    Queue& queue = *m_queue;
    std::uint32_t served = noGeneration;
    double start = 0;      // file seconds of the first frame read
    double startLabel = 0; // file seconds carried by the first output frame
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
            tempo = command.tempo;
            reader.reset();
            stretch.reset();
            pending.clear();
            pendingHead = 0;
            framesIn = framesOut = 0;
            ended = endQueued = false;
            silent = !(tempo >= minimumTempo && tempo <= maximumTempo);
            // Stretched sound starts a little early; the mix passes over what it doesn't want.
            start = tempo != 1 && !silent ? std::max(0.0, command.position - stretchPrerollSeconds * tempo) : command.position;
            startLabel = start + (tempo != 1 && !silent ? stretchOffsetSeconds(tempo) : 0.0);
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
            if (ended) {
                // Nothing of the file can be played: it ends where it was asked to start.
                queue.endPosition.store(command.position, std::memory_order_relaxed);
                queue.endGeneration.store(served, std::memory_order_release);
            }
        }

        if (endQueued || queue.isFull()) {
            // A queue still full of an earlier place's sound holds none of this one's until the mix
            // drops it: not prepared yet. Checked again after the mark, so a block the mixer took
            // meanwhile is never missed.
            if (queue.holdsNothingBefore(served)) {
                queue.preparedGeneration.store(served);
                if (!endQueued && !queue.isFull())
                    queue.preparedGeneration.store(noGeneration);
            }
            std::unique_lock lock(m_commandLock);
            const auto sentElsewhere = [&] { return m_command.generation != served; };
            // Paused, the mix takes nothing: the decoder sleeps until the player plays or is sent
            // elsewhere, so paused tracks cost nothing.
            if (queue.scheduleRate.load(std::memory_order_relaxed) > 0)
                m_commandChanged.wait_for(lock, stop, refillInterval, sentElsewhere);
            else
                m_commandChanged.wait(lock, stop, [&] {
                    return sentElsewhere() || queue.scheduleRate.load(std::memory_order_relaxed) > 0;
                });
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
            block.position = silent ? start : std::max(command.position, start + double(framesIn) / audioOutputSampleRate);
            queue.endPosition.store(block.position, std::memory_order_relaxed);
            queue.endGeneration.store(served, std::memory_order_release);
            endQueued = true;
        } else {
            const std::size_t values = std::min(available, blockValues);
            std::copy_n(pending.begin() + std::ptrdiff_t(pendingHead), values, block.samples.begin());
            block.frames = std::uint32_t(values / audioOutputChannels);
            block.end = false;
            block.position = startLabel + double(framesOut) * tempo / audioOutputSampleRate;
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
