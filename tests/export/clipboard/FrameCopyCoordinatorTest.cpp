#include "export/FrameCopyCoordinator.h"

#include "export/FrameTestProjects.h"
#include "support/LogLines.h"
#include "support/X11ClipboardReader.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <thread>

namespace pal {
namespace {

using test::colourCodedFrameIndex;
using test::MediaFixtures;
using testing::readClipboardFromAnotherClient;
using Phase = FrameCopyState::Phase;

class FrameCopyCoordinatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(test::writeScreenRecording(package));
        QGuiApplication::clipboard()->setText(QStringLiteral("before the copy"));
    }

    // Records every state the coordinator publishes.
    void watch(FrameCopyCoordinator& coordinator)
    {
        QObject::connect(&coordinator, &FrameCopyCoordinator::stateChanged, &coordinator,
                         [this, &coordinator] { published.push_back(coordinator.state().phase); });
    }
    bool settles(const FrameCopyCoordinator& coordinator)
    {
        return QTest::qWaitFor([&] { return coordinator.state().phase != Phase::copying; }, 20'000);
    }

    MediaFixtures package;
    std::vector<Phase> published;
};

TEST_F(FrameCopyCoordinatorTest, PutsAPngOfTheExportSizeOnTheClipboardForOtherPrograms)
{
    FrameCopyCoordinator coordinator;
    watch(coordinator);
    coordinator.copyFrame(test::gappedProject(CanvasAspectRatio::vertical), package.folder(),
                          ExportResolutionPreset::uhd2160, 0.45);
    // A second request while the first is being made changes nothing and renders nothing.
    coordinator.copyFrame(test::gappedProject(), package.folder(), ExportResolutionPreset::native, 0.45);
    ASSERT_TRUE(settles(coordinator));
    EXPECT_EQ(published, (std::vector{Phase::copying, Phase::copied}));
    EXPECT_EQ(coordinator.state(), (FrameCopyState{Phase::copied, {}}));

    const auto png = readClipboardFromAnotherClient(FrameCopyCoordinator::pngMimeType);
    ASSERT_TRUE(png.has_value());
    const QImage pasted = QImage::fromData(*png, "PNG");
    EXPECT_EQ(pasted.size(), QSize(1216, 2160));
    EXPECT_EQ(colourCodedFrameIndex(pasted), 4);

    // Copied is no lock: the next request goes through copying again.
    coordinator.copyFrame(test::gappedProject(), package.folder(), ExportResolutionPreset::native, 1.65);
    ASSERT_TRUE(settles(coordinator));
    EXPECT_EQ(published, (std::vector{Phase::copying, Phase::copied, Phase::copying, Phase::copied}));
    const auto second = readClipboardFromAnotherClient(FrameCopyCoordinator::pngMimeType);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(colourCodedFrameIndex(QImage::fromData(*second, "PNG")), 16);
}

TEST_F(FrameCopyCoordinatorTest, AFrameThatCantBeMadeLeavesTheClipboardAsItWasAndSaysSo)
{
    RecordingProject project = test::gappedProject();
    project.media.screen = "missing.mov";
    FrameCopyCoordinator coordinator;
    watch(coordinator);
    testing::LogLines log;
    coordinator.copyFrame(project, package.folder(), ExportResolutionPreset::native, 0.5);
    ASSERT_TRUE(settles(coordinator));
    EXPECT_EQ(coordinator.state(), FrameCopyState::failed(QStringLiteral("Couldn't copy the frame.")));
    EXPECT_EQ(published, (std::vector{Phase::copying, Phase::failed}));
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().front().startsWith(QStringLiteral("Frame copy failed: "))) << log.lines().front().toStdString();
    EXPECT_EQ(readClipboardFromAnotherClient("UTF8_STRING"), QByteArray("before the copy"));

    // The editor dismissed the alert; a failure is no lock either.
    coordinator.resetToIdle();
    EXPECT_EQ(coordinator.state(), FrameCopyState{});
    coordinator.copyFrame(test::gappedProject(), package.folder(), ExportResolutionPreset::native, 0.5);
    ASSERT_TRUE(settles(coordinator));
    EXPECT_EQ(coordinator.state().phase, Phase::copied);
}

TEST_F(FrameCopyCoordinatorTest, TheFrameReachesTheClipboardAfterTheEditorClosed)
{
    auto coordinator = std::make_unique<FrameCopyCoordinator>();
    coordinator->copyFrame(test::gappedProject(), package.folder(), ExportResolutionPreset::native, 1.85);
    coordinator.reset();
    ASSERT_TRUE(QTest::qWaitFor(
        [] { return QGuiApplication::clipboard()->mimeData()->hasFormat(FrameCopyCoordinator::pngMimeType); }, 20'000));
    const auto png = readClipboardFromAnotherClient(FrameCopyCoordinator::pngMimeType);
    ASSERT_TRUE(png.has_value());
    EXPECT_EQ(colourCodedFrameIndex(QImage::fromData(*png, "PNG")), 18);
}

} // namespace
} // namespace pal
