// The microphone on the test run's sound server, whose only device is a null sink's monitor; sources
// loaded for a case stand for microphones.
#include "capture/engines/MicrophoneCapture.h"

#include "AudioTestSupport.h"
#include "platform/media/MediaProbe.h"
#include "support/LogLines.h"

#include <QCoroTask>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

namespace pal {
namespace {

using namespace std::chrono_literals;
using testing::PulseModule;

constexpr const char* fakeMicrophone = "pallastrome_fake_mic";
constexpr int micRate = MicrophoneCapture::sampleRate;

// The countdown before the screen's first frame: the microphone starts during it. The fake
// microphone first hands over a backlog faster than it plays, and its timing settles within it.
void waitThroughCountdown(const MicrophoneCapture& microphone)
{
    ASSERT_TRUE(testing::eventually([&] { return microphone.writer().statistics().receivedSamples > 0; }));
    std::this_thread::sleep_for(2s);
}

std::string readAll(const std::filesystem::path& file)
{
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(MicrophoneDevices, MonitorsAreLeftOutAndNamesSortWithoutRegardToCase)
{
    const std::vector<PulseSourceInfo> listed = {
        {"null.monitor", "Monitor of Null", true},
        {"usb-b", "b headset", false},
        {"usb-lower", "a mic", false},
        {"usb-upper", "A Mic", false},
        {"bare", "", false},
    };
    const std::vector<MicrophoneDevice> expected = {
        {"usb-lower", "a mic"}, {"usb-upper", "A Mic"}, {"usb-b", "b headset"}, {"bare", "bare"}};
    EXPECT_EQ(MicrophoneDeviceProvider::devices(listed), expected);
}

TEST(MicrophoneCapture, StartFailsByCaseWhenThereIsNoSuchMicrophoneAndLeavesFilesAlone)
{
    QTemporaryDir dir;
    const std::filesystem::path folder = dir.path().toStdString();
    struct Case {
        const char* what;
        bool withFakeMicrophone;
        std::optional<std::string> device;
        bool fileAlreadyThere;
        std::string failure; // how the description begins
    };
    const std::vector<Case> cases = {
        {"no microphone, none named: the default is a monitor", false, std::nullopt, false, "noDeviceAvailable"},
        {"a name no device has", true, "nothing-by-this-name", false, "selectedDeviceUnavailable"},
        {"a monitor named", true, "pallastrome_null.monitor", false, "selectedDeviceUnavailable"},
        {"a file already there", true, fakeMicrophone, true, "The media file couldn't be created"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto fake = c.withFakeMicrophone ? testing::loadSineSource(fakeMicrophone, 300) : nullptr;
        ASSERT_TRUE(!fake || fake->isLoaded());
        const auto file = folder / (std::string(c.what) + ".m4a");
        if (c.fileAlreadyThere)
            std::ofstream(file) << "a recording from before";
        MicrophoneCapture capture;
        const auto started = QCoro::waitFor(capture.start(c.device, file));
        ASSERT_FALSE(started.has_value());
        EXPECT_TRUE(started.error().description.starts_with(c.failure)) << started.error().description;
        EXPECT_EQ(std::filesystem::exists(file), c.fileAlreadyThere);
        if (c.fileAlreadyThere) {
            EXPECT_EQ(readAll(file), "a recording from before");
        }
        QCoro::waitFor(capture.cancel());
    }

    // Without a sound server there is no microphone either.
    const QByteArray server = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:/nonexistent/pulse/native");
    MicrophoneCapture unnamed;
    const auto none = QCoro::waitFor(unnamed.start(std::nullopt, folder / "unnamed.m4a"));
    MicrophoneCapture named;
    const auto missing = QCoro::waitFor(named.start(fakeMicrophone, folder / "named.m4a"));
    qputenv("PULSE_SERVER", server);
    ASSERT_FALSE(none.has_value());
    EXPECT_TRUE(none.error().description.starts_with("noDeviceAvailable")) << none.error().description;
    ASSERT_FALSE(missing.has_value());
    EXPECT_TRUE(missing.error().description.starts_with("selectedDeviceUnavailable")) << missing.error().description;
}

TEST(MicrophoneCapture, TheDefaultMicrophoneIsRecordedFromTheScreenMoviesFirstFrameToItsEnd)
{
    QTemporaryDir dir;
    const std::filesystem::path folder = dir.path().toStdString();
    testing::FakeMicrophone desk(folder, "pallastrome_desk_mic", "Headset", 300);
    ASSERT_TRUE(desk.isReady());
    const auto sine = testing::loadSineSource(fakeMicrophone, 700);
    ASSERT_TRUE(sine->isLoaded());
    // A busy sound server may list the new sources a moment after loading them.
    const std::vector<MicrophoneDevice> loaded{{"pallastrome_desk_mic", "Headset"}, {fakeMicrophone, "Sine source at 700 Hz"}};
    EXPECT_TRUE(testing::eventually([&] { return MicrophoneDeviceProvider::availableDevices() == loaded; }, 60s))
        << "listed: " << MicrophoneDeviceProvider::availableDevices().size() << " device(s)";
    ASSERT_TRUE(testing::runPactl({"set-default-source", "pallastrome_desk_mic"}));

    testing::LogLines log;
    MicrophoneCapture microphone;
    const auto clock = std::make_shared<CaptureTimelineClock>();
    microphone.setTimelineClock(clock);
    std::atomic<int> runtimeErrors = 0;
    microphone.setOnRuntimeError([&](CaptureInputError) { ++runtimeErrors; });
    const auto started = QCoro::waitFor(microphone.start(std::nullopt, folder / "microphone.m4a"));
    ASSERT_TRUE(started.has_value()) << started.error().description;
    EXPECT_TRUE(log.lines().contains("Microphone capture started (<private>)")) << log.lines().join('\n').toStdString();
    waitThroughCountdown(microphone);
    testing::StandInScreenMovie screen(folder / "screen.mov", [&](HostTime origin) { microphone.setOrigin(origin); });
    std::this_thread::sleep_for(2s);
    // As the recording ends: the pictures stop and the recording's clock holds still from that moment,
    // the movie is written out first, and the microphone is stopped only then (here half a second
    // later, as on a busy machine), told where the recording ended, so both files end together.
    const HostTime end = screen.stopPictures();
    clock->pause(end);
    ASSERT_TRUE(screen.finish());
    std::this_thread::sleep_for(500ms);
    const auto stopped = QCoro::waitFor(microphone.stop(end));
    ASSERT_TRUE(stopped.has_value()) << stopped.error().description;
    EXPECT_EQ(runtimeErrors, 0);

    const auto info = probeMedia(folder / "microphone.m4a");
    ASSERT_TRUE(info.has_value());
    ASSERT_EQ(info->audioTracks.size(), 1u);
    EXPECT_EQ(info->audioTracks[0].channelCount, 1);
    EXPECT_EQ(info->audioTracks[0].sampleRate, micRate);
    const double screenLength = testing::durationSeconds(folder / "screen.mov");
    EXPECT_GT(screenLength, 1.9);
    EXPECT_NEAR(testing::durationSeconds(folder / "microphone.m4a"), screenLength, 1.0 / 30) << "within a frame";
    const auto sound = testing::decodeMono(folder / "microphone.m4a", micRate);
    const double voice = testing::levelAt(sound, micRate, 300, 0.1, 1.9);
    EXPECT_GT(voice, -20);
    for (const double other : {150.0, 450.0, 700.0, 1000.0})
        EXPECT_LT(testing::levelAt(sound, micRate, other, 0.1, 1.9), voice - 30) << other << " Hz";
    // Sound from the start (past the encoder's first frame, which fades in): no silence at the front.
    EXPECT_GT(testing::levelAt(sound, micRate, 300, 0.025, 0.075), voice - 3);
}

TEST(MicrophoneCapture, UnpluggingTheMicrophoneReportsOnceAndKeepsTheSoundUpToThere)
{
    QTemporaryDir dir;
    const std::filesystem::path folder = dir.path().toStdString();
    testing::FakeMicrophone desk(folder, "pallastrome_desk_mic", "Headset", 300);
    ASSERT_TRUE(desk.isReady());

    testing::LogLines log;
    MicrophoneCapture microphone;
    std::atomic<int> runtimeErrors = 0;
    std::atomic<std::int64_t> reportedNs = 0;
    microphone.setOnRuntimeError([&](CaptureInputError) {
        reportedNs = monotonicNow().nanoseconds;
        ++runtimeErrors;
    });
    ASSERT_TRUE(QCoro::waitFor(microphone.start("pallastrome_desk_mic", folder / "microphone.m4a")).has_value());
    waitThroughCountdown(microphone);
    const HostTime origin = monotonicNow();
    microphone.setOrigin(origin);
    std::this_thread::sleep_for(1500ms);
    const double unpluggedAt = (monotonicNow() - origin).seconds();
    desk.unplug();
    EXPECT_TRUE(testing::eventually([&] { return runtimeErrors > 0; }));
    std::this_thread::sleep_for(2s); // recording goes on until the coordinator stops it
    const auto stopped = QCoro::waitFor(microphone.stop());
    ASSERT_TRUE(stopped.has_value()) << stopped.error().description;
    EXPECT_EQ(runtimeErrors, 1);
    EXPECT_EQ(log.lines().filter("Microphone session runtime error: ").size(), 1) << log.lines().join('\n').toStdString();

    // Unloading the device takes a while on a busy machine; the sound goes on until it is gone, and
    // nothing is added once the capture has said so (not the two seconds up to the stop). A starved
    // sound server delivers its last blocks late and may lose some, so the bounds allow half a second.
    const double reportedAt = (HostTime{reportedNs} - origin).seconds();
    const double duration = testing::durationSeconds(folder / "microphone.m4a");
    EXPECT_GT(duration, unpluggedAt - 0.5);
    EXPECT_LT(duration, reportedAt + 0.5);
    const auto sound = testing::decodeMono(folder / "microphone.m4a", micRate);
    EXPECT_GT(testing::levelAt(sound, micRate, 300, 0.1, unpluggedAt - 0.6), -20);
}

} // namespace
} // namespace pal
