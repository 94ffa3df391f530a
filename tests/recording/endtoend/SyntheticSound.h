#pragma once
// Sound for recordings on machines where the sound server has no microphone and no application
// playing: a tone made on a thread of its own in 10 ms chunks stamped with the monotonic clock, as a
// capture source delivers them. The microphone writes it through the real track writer.

#include "capture/engines/CaptureInputs.h"
#include "capture/engines/MediaTrackWriter.h"
#include "capture/engines/SystemAudioStream.h"
#include "platform/media/MediaTrackWriterSettings.h"

#include <QCoroFuture>
#include <QPromise>

#include <cmath>
#include <mutex>
#include <thread>

namespace pal::test {

// Calls `deliver` with consecutive chunks of a sine tone until stopped; the first chunk is stamped now.
inline std::jthread playTone(int sampleRate, int channels, double frequency,
                             std::function<void(MediaTrackWriterSample)> deliver)
{
    return std::jthread([=](std::stop_token stop) {
        const int chunkFrames = sampleRate / 100;
        const std::int64_t begin = monotonicNow().nanoseconds;
        for (std::int64_t chunk = 0; !stop.stop_requested(); ++chunk) {
            const std::int64_t due = begin + chunk * 10'000'000;
            while (monotonicNow().nanoseconds < due && !stop.stop_requested())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            MediaTrackWriterAudioChunk sound{channels, sampleRate, std::vector<float>(std::size_t(chunkFrames * channels))};
            for (int i = 0; i < chunkFrames; ++i) {
                const auto value = 0.25f * float(std::sin(2 * 3.14159265358979 * frequency * double(chunk * chunkFrames + i) / sampleRate));
                for (int c = 0; c < channels; ++c)
                    sound.interleaved[std::size_t(i * channels + c)] = value;
            }
            deliver(MediaTrackWriterSample{due, due, true, std::make_shared<const MediaTrackWriterPayload>(std::move(sound))});
        }
    });
}

class ToneMicrophone final : public MicrophoneCapturing {
public:
    ToneMicrophone() : m_writer("test.ToneMicrophone.writer", MediaTrackOriginMode::externalOrigin) {}
    ~ToneMicrophone() override { halt(); }

    RuntimeErrorHandler onRuntimeError() const override { return m_onRuntimeError; }
    void setOnRuntimeError(RuntimeErrorHandler handler) override { m_onRuntimeError = std::move(handler); }
    void setTimelineClock(std::shared_ptr<CaptureTimelineClock> clock) override { m_writer.setTimelineClock(std::move(clock)); }
    void setOrigin(HostTime origin) override { m_writer.setOrigin(origin); }

    QCoro::Task<std::expected<void, CaptureInputError>> start(std::optional<std::string>, std::filesystem::path outputPath) override
    {
        if (auto ready = m_writer.prepare(outputPath, MediaTrackFileType::m4a, MediaTrackMediaType::audio, aacOutputSettings(1, 44100));
            !ready)
            co_return std::unexpected(CaptureInputError{ready.error().description()});
        m_thread = playTone(44100, 1, 300, [this](MediaTrackWriterSample sample) { m_writer.append(std::move(sample)); });
        co_return std::expected<void, CaptureInputError>{};
    }

    QCoro::Task<std::expected<void, CaptureInputError>> stop(std::optional<HostTime> end = std::nullopt) override
    {
        // As the real microphone: the file ends at the recording's end, not where the tone stopped.
        const HostTime ending = end.value_or(monotonicNow());
        m_writer.setEndTime(ending);
        halt();
        auto promise = std::make_shared<QPromise<std::expected<void, MediaTrackWriterError>>>();
        QFuture<std::expected<void, MediaTrackWriterError>> finishing = promise->future();
        promise->start();
        m_writer.finish(
            [promise](std::expected<void, MediaTrackWriterError> result) {
                promise->addResult(std::move(result));
                promise->finish();
            },
            ending);
        const auto finished = co_await finishing;
        if (!finished)
            co_return std::unexpected(CaptureInputError{finished.error().description()});
        co_return std::expected<void, CaptureInputError>{};
    }

    QCoro::Task<void> cancel() override
    {
        halt();
        auto promise = std::make_shared<QPromise<void>>();
        QFuture<void> cancelling = promise->future();
        promise->start();
        m_writer.cancel([promise] { promise->finish(); });
        co_await cancelling;
    }

private:
    void halt()
    {
        if (m_thread.joinable()) {
            m_thread.request_stop();
            m_thread.join();
        }
    }

    MediaTrackWriter m_writer;
    RuntimeErrorHandler m_onRuntimeError;
    std::jthread m_thread;
};

// Other applications' sound as the screen capture receives it.
class ToneSystemAudio final : public SystemAudioStream {
public:
    ~ToneSystemAudio() override { halt(); }

    QCoro::Task<std::expected<void, SystemAudioStreamError>> start(SystemAudioSelection, SampleHandler onSample,
                                                                   StopHandler) override
    {
        m_thread = playTone(sampleRate, channelCount, 440, std::move(onSample));
        co_return std::expected<void, SystemAudioStreamError>{};
    }
    QCoro::Task<> stop() override
    {
        halt();
        co_return;
    }

private:
    void halt()
    {
        if (m_thread.joinable()) {
            m_thread.request_stop();
            m_thread.join();
        }
    }
    std::jthread m_thread;
};

} // namespace pal::test
