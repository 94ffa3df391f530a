#pragma once
// The output on the sound server: one playback stream, fed from the server's own thread, which is
// where the mix is made. Each write asks the server how long the sound it queues will wait before it
// is heard, so sources can place their sound in time.

#include "platform/audio/AudioOutput.h"

namespace pal {

class PulseAudioOutput final : public AudioOutput {
public:
    // Fails within a second or two when no server answers.
    static std::expected<std::unique_ptr<PulseAudioOutput>, std::string> open();
    ~PulseAudioOutput() override;

    double latencySeconds() const override { return m_latency.load(); }
    std::int64_t underruns() const override { return m_underruns.load(); }

    // The queue the server granted the stream, in seconds: what it keeps waiting ahead of the sink.
    // It grows after an underrun. Any thread.
    double queueSeconds() const { return m_queue.load(); }
    // How long the last frame of the latest write waits before it is heard: with the queue kept full,
    // about queueSeconds() plus the sink's own short delay.
    double latencyAfterWriteSeconds() const { return m_latencyAfterWrite.load(); }

private:
    PulseAudioOutput();
    void resume() override;
    // Mixes and writes what the server asked for; under the loop's lock.
    void answerRequest(std::size_t bytes);
    // Makes the playback stream and connects it; under the loop's lock. False when the server refused.
    bool connectStream();
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    std::atomic<std::int64_t> m_underruns{0};
    // Measured at each write: how long the sound written now waits before it is heard.
    std::atomic<double> m_latency{0};
    std::atomic<double> m_latencyAfterWrite{0};
    std::atomic<double> m_queue{0};
};

} // namespace pal
