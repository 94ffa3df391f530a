// Which output the program plays into, apart from the interface, which knows none of its backends:
// the sound server when it answers, else a null output that pulls the mix at the real rate (or, for
// tests, only when asked) and drops it.

#include "platform/audio/AudioOutput.h"

#include "platform/audio/PulseAudioOutput.h"
#include "platform/log/AppLog.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace pal {

namespace {

class NullOutput final : public AudioOutput {
public:
    explicit NullOutput(bool realtime)
        : AudioOutput(realtime ? Backend::nullRealtime : Backend::nullManual)
    {
        // Tests pull by hand: their clock is the sound pulled so far.
        m_manual = !realtime;
        if (!realtime)
            return;
        m_thread = std::jthread([this](std::stop_token stop) {
            constexpr std::size_t block = 480; // 10 ms
            std::vector<float> scratch(block * audioOutputChannels);
            auto next = std::chrono::steady_clock::now();
            while (!stop.stop_requested()) {
                const std::uint64_t wakesBefore = wakes();
                const bool idle = AudioOutput::pull(scratch.data(), block, clockSeconds() + latencySeconds());
                std::unique_lock lock(m_restLock);
                if (idle && restUnlessWoken(wakesBefore)) {
                    m_woken.wait(lock, stop, [this] { return !isResting(); });
                    next = std::chrono::steady_clock::now();
                    continue;
                }
                lock.unlock();
                next += std::chrono::milliseconds(10);
                std::this_thread::sleep_until(next);
            }
        });
    }
    ~NullOutput() override
    {
        // The thread may wait on members of this class: it ends before they go.
        m_thread = {};
    }

    double clockSeconds() const override
    {
        return m_manual ? double(framesRendered()) / audioOutputSampleRate : AudioOutput::clockSeconds();
    }
    double latencySeconds() const override { return m_latency; }
    void setLatency(double seconds) { m_latency = seconds; }

private:
    void resume() override
    {
        {
            const std::scoped_lock lock(m_restLock);
            if (!endRest())
                return;
        }
        m_woken.notify_all();
    }

    bool m_manual = false;
    double m_latency = 0;
    std::mutex m_restLock;
    std::condition_variable_any m_woken;
    std::jthread m_thread;
};

} // namespace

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

std::unique_ptr<AudioOutput> AudioOutput::createManual(double latencySeconds)
{
    auto output = std::make_unique<NullOutput>(false);
    output->setLatency(latencySeconds);
    return output;
}

AudioOutput& AudioOutput::shared()
{
    static const std::unique_ptr<AudioOutput> output = create();
    return *output;
}

} // namespace pal
