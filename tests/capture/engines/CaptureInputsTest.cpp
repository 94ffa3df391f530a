// The coordinator's sequence over the input interfaces, with synthetic inputs (this machine has no
// camera and no microphone to rely on) that write through the real writer and encoder.
#include "capture/engines/CaptureInputs.h"

#include "capture/engines/MediaTrackWriter.h"
#include "platform/media/MediaProbe.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QPromise>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace pal {
namespace {

constexpr int frameSize = 64;
constexpr int sampleRate = 48000;
constexpr int chunkFrames = 1024;
constexpr const char* knownDevice = "synthetic-0";

// A camera that paints grey frames at 30 per second, or a microphone that hums, from its own thread.
// A device name other than knownDevice is missing; breakDevice() makes it fail while running.
template <class Interface>
class SyntheticInput final : public Interface {
public:
    static constexpr bool isCamera = std::is_same_v<Interface, CameraCapturing>;

    SyntheticInput()
        : m_writer(isCamera ? "app.pallastrome.CameraCapture.writer" : "app.pallastrome.MicrophoneCapture.writer",
                   MediaTrackOriginMode::externalOrigin)
    {
    }
    ~SyntheticInput() override { m_source = {}; }

    CaptureInputControl::RuntimeErrorHandler onRuntimeError() const override { return m_onRuntimeError; }
    void setOnRuntimeError(CaptureInputControl::RuntimeErrorHandler handler) override { m_onRuntimeError = std::move(handler); }
    void setTimelineClock(std::shared_ptr<CaptureTimelineClock> clock) override { m_writer.setTimelineClock(std::move(clock)); }
    void setOrigin(HostTime origin) override { m_writer.setOrigin(origin); }

    QCoro::Task<std::expected<void, CaptureInputError>> start(std::conditional_t<isCamera, std::string, std::optional<std::string>> deviceID,
                                                              std::filesystem::path outputPath) override
    {
        const std::optional<std::string> named = deviceID; // the microphone's none is the default input
        if (named && *named != knownDevice)
            co_return std::unexpected(CaptureInputError{"No device has that identifier."});
        auto prepared = isCamera ? m_writer.prepare(outputPath, MediaTrackFileType::quickTimeMovie, MediaTrackMediaType::video,
                                                    h264OutputSettings(frameSize, frameSize, 30))
                                 : m_writer.prepare(outputPath, MediaTrackFileType::m4a, MediaTrackMediaType::audio,
                                                    aacOutputSettings(1, sampleRate));
        if (!prepared)
            co_return std::unexpected(CaptureInputError{prepared.error().description()});
        m_source = std::jthread([this](std::stop_token stop) { produce(stop); });
        co_return std::expected<void, CaptureInputError>{};
    }

    QCoro::Task<std::expected<void, CaptureInputError>> stop(std::optional<HostTime> = std::nullopt) override
    {
        m_source = {};
        auto promise = std::make_shared<QPromise<std::optional<std::string>>>();
        QFuture<std::optional<std::string>> finished = promise->future();
        promise->start();
        m_writer.finish([promise](std::expected<void, MediaTrackWriterError> result) {
            promise->addResult(result ? std::nullopt : std::optional(result.error().description()));
            promise->finish();
        });
        co_await finished;
        const std::optional<std::string> failure = finished.result();
        if (failure)
            co_return std::unexpected(CaptureInputError{*failure});
        co_return std::expected<void, CaptureInputError>{};
    }

    QCoro::Task<void> cancel() override
    {
        m_source = {};
        auto promise = std::make_shared<QPromise<void>>();
        QFuture<void> cancelled = promise->future();
        promise->start();
        m_writer.cancel([promise] { promise->finish(); });
        co_await cancelled;
    }

    void breakDevice() { m_broken = true; }

private:
    void produce(const std::stop_token& stop)
    {
        const auto period = std::chrono::nanoseconds(isCamera ? 1'000'000'000 / 30 : std::int64_t(chunkFrames) * 1'000'000'000 / sampleRate);
        for (auto next = std::chrono::steady_clock::now(); !stop.stop_requested(); next += period) {
            std::this_thread::sleep_until(next);
            if (m_broken.exchange(false) && m_onRuntimeError)
                m_onRuntimeError(CaptureInputError{"The device was disconnected."});
            const std::int64_t now = monotonicNow().nanoseconds;
            m_writer.append(MediaTrackWriterSample{now, now, true, payload()});
        }
    }

    std::shared_ptr<const MediaTrackWriterPayload> payload() const
    {
        if constexpr (isCamera) {
            MediaTrackWriterVideoFrame frame{frameSize, frameSize, frameSize * 4, {}};
            frame.bgra.assign(std::size_t(frame.bytesPerRow) * frameSize, 0x80);
            return std::make_shared<const MediaTrackWriterPayload>(std::move(frame));
        } else {
            MediaTrackWriterAudioChunk chunk{1, sampleRate, std::vector<float>(chunkFrames, 0.25f)};
            return std::make_shared<const MediaTrackWriterPayload>(std::move(chunk));
        }
    }

    MediaTrackWriter m_writer;
    CaptureInputControl::RuntimeErrorHandler m_onRuntimeError;
    std::atomic<bool> m_broken = false;
    std::jthread m_source;
};

// What the coordinator does with one input, from either interface.
template <class Interface, class DeviceID>
void driveLikeTheCoordinator(const char* fileName, DeviceID device)
{
    SCOPED_TRACE(fileName);
    QTemporaryDir folder;
    const std::filesystem::path file = std::filesystem::path(folder.path().toStdString()) / fileName;
    auto synthetic = std::make_unique<SyntheticInput<Interface>>();
    SyntheticInput<Interface>& input = *synthetic;
    Interface& capture = input;

    std::atomic<int> runtimeErrors = 0;
    capture.setTimelineClock(std::make_shared<CaptureTimelineClock>());
    capture.setOnRuntimeError([&](CaptureInputError) { ++runtimeErrors; });

    // A device that isn't there fails the start with the engine's own words, and leaves no file.
    const auto missing = QCoro::waitFor(capture.start(DeviceID("no-such-device"), file));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().description, "No device has that identifier.");
    QCoro::waitFor(capture.cancel());
    EXPECT_FALSE(std::filesystem::exists(file));

    const HostTime started = monotonicNow();
    ASSERT_TRUE(QCoro::waitFor(capture.start(device, file)));
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // held back: no origin yet
    const HostTime origin = monotonicNow();
    capture.setOrigin(origin);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    input.breakDevice();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const HostTime stopping = monotonicNow();
    const auto stopped = QCoro::waitFor(capture.stop());
    ASSERT_TRUE(stopped) << stopped.error().description;
    EXPECT_EQ(runtimeErrors, 1);

    // The file starts at the origin, not at the start: it lasts from the origin to the stop, measured
    // here rather than assumed, since a busy machine stretches the sleeps.
    const auto info = probeMedia(file);
    ASSERT_TRUE(info) << mediaErrorDescription(info.error());
    EXPECT_NEAR(info->duration->seconds(), (stopping - origin).seconds(), 0.1);
    EXPECT_LT(info->duration->seconds(), (stopping - started).seconds() - 0.2);

    // A cancelled recording leaves nothing behind.
    const std::filesystem::path abandoned = file.parent_path() / ("abandoned-" + file.filename().string());
    auto second = std::make_unique<SyntheticInput<Interface>>();
    Interface& other = *second;
    ASSERT_TRUE(QCoro::waitFor(other.start(device, abandoned)));
    other.setOrigin(monotonicNow());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    QCoro::waitFor(other.cancel());
    EXPECT_FALSE(std::filesystem::exists(abandoned));
}

TEST(CaptureInputs, TheCoordinatorsSequenceRecordsFromTheOriginThroughEitherInterface)
{
    driveLikeTheCoordinator<MicrophoneCapturing>("microphone.m4a", std::optional<std::string>());
    driveLikeTheCoordinator<CameraCapturing>("camera.mov", std::string(knownDevice));
}

} // namespace
} // namespace pal
