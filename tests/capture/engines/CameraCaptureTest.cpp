#include "capture/engines/CameraCapture.h"
#include "capture/engines/CameraDeviceList.h"
#include "capture/engines/CameraPreviewController.h"
#include "platform/media/CameraPictureConverter.h"
#include "platform/media/MediaProbe.h"
#include "platform/media/VideoFrameReader.h"
#include "support/SyntheticCamera.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCoroTask>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace pal {
namespace {

using Encoding = CameraFormatCapability::Encoding;

TEST(CameraFormats, TheRecordingTakesTheLargestFastFormatAndThePreviewASmallOne)
{
    const std::vector<CameraFormatCapability> webcam = {
        {Encoding::yuyv422, 640, 480, 30},   {Encoding::yuyv422, 1280, 720, 10}, {Encoding::yuyv422, 1920, 1080, 5},
        {Encoding::motionJPEG, 640, 480, 30}, {Encoding::motionJPEG, 1280, 720, 30}, {Encoding::motionJPEG, 1920, 1080, 30},
        {Encoding::motionJPEG, 3840, 2160, 30}, {Encoding::other, 1920, 1080, 60}};
    struct Case {
        const char* what;
        std::vector<CameraFormatCapability> formats;
        CameraPreset preset;
        std::optional<CameraFormatCapability> chosen;
    };
    const std::vector<Case> cases = {
        {"1080p motion JPEG, not 4K, not slow YUV", webcam, CameraPreset::high, CameraFormatCapability{Encoding::motionJPEG, 1920, 1080, 30}},
        {"the preview size, JPEG at a tie", webcam, CameraPreset::medium, CameraFormatCapability{Encoding::motionJPEG, 640, 480, 30}},
        {"only slow formats: the fastest", {{Encoding::yuyv422, 1280, 720, 10}, {Encoding::yuyv422, 640, 480, 15}}, CameraPreset::high,
         CameraFormatCapability{Encoding::yuyv422, 640, 480, 15}},
        {"only formats above 1080p: the smallest", {{Encoding::motionJPEG, 3840, 2160, 30}, {Encoding::motionJPEG, 2560, 1440, 30}},
         CameraPreset::high, CameraFormatCapability{Encoding::motionJPEG, 2560, 1440, 30}},
        {"nothing readable", {{Encoding::other, 640, 480, 30}}, CameraPreset::high, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(chooseCameraFormat(c.formats, c.preset), c.chosen) << c.what;
}

TEST(CameraPictures, PackedYuvAndMotionJpegBecomeBgra)
{
    // Two pixels of mid grey, as Y U Y V.
    const std::vector<std::uint8_t> yuyv = {126, 128, 126, 128};
    auto packed = CameraPictureConverter::create(CameraPictureFormat::yuyv422);
    ASSERT_TRUE(packed.has_value());
    const auto grey = (*packed)->convert(yuyv, 2, 1, 4, 2, 1);
    ASSERT_TRUE(grey.has_value()) << grey.error();
    EXPECT_NEAR(grey->bytes[0], 128, 4);
    EXPECT_NEAR(grey->bytes[1], 128, 4);
    EXPECT_EQ(grey->bytes[3], 255);
    EXPECT_FALSE((*packed)->convert(yuyv, 4, 4, 8, 4, 4).has_value()) << "a short buffer is refused";

    QImage red(64, 48, QImage::Format_RGB32);
    red.fill(QColor(220, 30, 30));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    ASSERT_TRUE(red.save(&buffer, "JPEG", 95));
    auto decoder = CameraPictureConverter::create(CameraPictureFormat::motionJPEG);
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(jpeg.constData()), std::size_t(jpeg.size()));
    const auto decoded = (*decoder)->convert(bytes, 64, 48, 0, 32, 24);
    ASSERT_TRUE(decoded.has_value()) << decoded.error();
    EXPECT_EQ(decoded->width, 32);
    EXPECT_NEAR(decoded->bytes[2], 220, 8); // red
    EXPECT_NEAR(decoded->bytes[1], 30, 8);
    EXPECT_FALSE((*decoder)->convert(std::span(bytes.data(), 20), 64, 48, 0, 64, 48).has_value());
}

TEST(CameraDevices, TheListKeepsItsChoiceWhileItIsThere)
{
    auto backend = std::make_shared<test::SyntheticCameraBackend>();
    backend->listed = {{"a", "Desk Cam", false}, {"phone", "Ann's iPhone Camera", false}, {"lent", "Ann's iPhone", true},
                       {"pad", "IPAD screen", false}, {"b", "Room Cam", false}};
    CameraDeviceListModel model{CameraDeviceProvider(backend)};
    model.refresh();
    std::vector<std::string> ids;
    for (const auto& d : model.devices())
        ids.push_back(d.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"a", "lent", "b"}));
    EXPECT_EQ(model.selectedDeviceID(), "a");
    model.setSelectedDeviceID("b");
    model.refresh();
    EXPECT_EQ(model.selectedDeviceID(), "b");
    backend->listed.erase(backend->listed.end() - 1); // "b" unplugged
    model.refresh();
    EXPECT_EQ(model.selectedDeviceID(), "a");
    backend->listed.clear();
    model.refresh();
    EXPECT_EQ(model.selectedDeviceID(), std::nullopt);
    EXPECT_TRUE(v4l2CameraBackend(QTemporaryDir().path().toStdString())->devices().empty());
}

class CameraRecording : public ::testing::Test {
protected:
    std::filesystem::path movie() const { return std::filesystem::path(dir.path().toStdString()) / "camera.mov"; }
    QTemporaryDir dir;
    std::shared_ptr<test::SyntheticCameraBackend> backend = std::make_shared<test::SyntheticCameraBackend>();
};

TEST_F(CameraRecording, AnOddSizedCameraRecordsAtEvenSizeFromItsOffsetAfterTheOrigin)
{
    backend->options.width = 1281;
    backend->options.height = 721;
    CameraCapture capture(backend);
    auto clock = std::make_shared<CaptureTimelineClock>();
    capture.setTimelineClock(clock);
    // The recording's first screen frame came 0.3 s before the camera's first picture.
    const auto origin = clock->now() - HostTime::fromSeconds(0.3);
    ASSERT_TRUE(QCoro::waitFor(capture.start("synthetic-0", movie())));
    capture.setOrigin(origin);
    QThread::msleep(700);
    ASSERT_TRUE(QCoro::waitFor(capture.stop()));

    const auto info = probeMedia(movie());
    ASSERT_TRUE(info.has_value());
    ASSERT_EQ(info->videoTracks.size(), 1u);
    EXPECT_EQ(info->videoTracks[0].width, 1280);
    EXPECT_EQ(info->videoTracks[0].height, 720);
    auto reader = VideoFrameReader::open(movie());
    ASSERT_TRUE(reader.has_value());
    const auto first = reader->readNext();
    ASSERT_TRUE(first.has_value() && first->has_value());
    // Not moved to 0: the picture sits at its own time after the origin, which is at least 0.3 s.
    const double firstTime = (*first)->time.seconds();
    EXPECT_GE(firstTime, 0.299);
    const auto times = backend->emittedTimes();
    EXPECT_TRUE(std::ranges::any_of(times, [&](std::int64_t t) {
        return std::abs(double(t - origin.nanoseconds) / 1e9 - firstTime) < 0.002;
    })) << firstTime;
}

TEST_F(CameraRecording, ADisconnectIsOneRuntimeErrorAndTheFileKeepsWhatCameBefore)
{
    backend->options.disconnectAfterFrames = 12;
    CameraCapture capture(backend);
    std::atomic<int> errors = 0;
    capture.setOnRuntimeError([&](CaptureInputError) { ++errors; });
    auto clock = std::make_shared<CaptureTimelineClock>();
    capture.setTimelineClock(clock);
    const auto origin = clock->now();
    ASSERT_TRUE(QCoro::waitFor(capture.start("synthetic-0", movie())));
    capture.setOrigin(origin);
    for (int i = 0; i < 500 && errors == 0; ++i)
        QThread::msleep(10);
    QThread::msleep(100); // room for a second report, which must not come
    EXPECT_EQ(errors, 1);
    ASSERT_TRUE(QCoro::waitFor(capture.stop()));
    const auto info = probeMedia(movie());
    ASSERT_TRUE(info.has_value());
    ASSERT_TRUE(info->duration.has_value());
    EXPECT_GT(info->duration->seconds(), 0.25);

    CameraCapture missing(backend);
    const auto refused = QCoro::waitFor(missing.start("unplugged", movie().parent_path() / "other.mov"));
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().description, "deviceNotFound");
}

TEST(CameraPreview, OnlyTheNewestRequestedCameraIsLeftRunning)
{
    auto backend = std::make_shared<test::SyntheticCameraBackend>();
    backend->listed = {{"A", "A", false}, {"B", "B", false}, {"C", "C", false}};
    backend->options = {320, 240, 30, -1, std::chrono::milliseconds(120)};
    CameraPreviewController preview(backend);
    preview.start("A");
    preview.start("B");
    preview.start("C");
    preview.start("C"); // the same camera again: nothing new
    preview.lifecycle().drain();
    EXPECT_EQ(backend->running, 1);
    EXPECT_LE(backend->opened, 2) << "B is overtaken before it opens; only A may have started";
    EXPECT_EQ(preview.currentDeviceID(), "C");
    // Pictures arrive mirrored on the main thread.
    for (int i = 0; i < 100 && preview.picture().isNull(); ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
    ASSERT_FALSE(preview.picture().isNull());
    EXPECT_EQ(qBlue(preview.picture().pixel(300, 100)), 128) << "the pattern's left half shows on the right";
    EXPECT_EQ(qBlue(preview.picture().pixel(10, 100)), 0);
    preview.stop();
    preview.lifecycle().drain();
    EXPECT_EQ(backend->running, 0);
    preview.start("C");
    preview.lifecycle().drain();
    EXPECT_EQ(backend->running, 1);
}

} // namespace
} // namespace pal
