#include "export/FrameCopyCoordinator.h"

#include "export/FrameTestProjects.h"
#include "platform/capture/X11Connection.h"
#include "support/LogLines.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

#include <poll.h>

#include <future>
#include <optional>
#include <thread>

namespace pal {
namespace {

using test::colourCodedFrameIndex;
using test::MediaFixtures;
using Phase = FrameCopyState::Phase;

// What the clipboard holds for `target`, read the way any other program reads it: over a connection
// of its own, asking the owner to convert the selection into a property of its window. Nothing when
// the owner refuses, gives no answer in five seconds, or starts an incremental transfer.
std::optional<QByteArray> readClipboardOverX(const char* target)
{
    auto x = X11Connection::open();
    if (!x)
        return std::nullopt;
    xcb_connection_t* c = x->get();
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, x->root(), 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t property = x->atom("PAL_CLIPBOARD_READ");
    const xcb_atom_t incremental = x->atom("INCR");
    xcb_convert_selection(c, window, x->atom("CLIPBOARD"), x->atom(target), property, XCB_CURRENT_TIME);
    xcb_flush(c);

    pollfd watched{xcb_get_file_descriptor(c), POLLIN, 0};
    for (;;) {
        XcbReply<xcb_generic_event_t> event(xcb_poll_for_event(c));
        if (!event) {
            if (xcb_connection_has_error(c) || ::poll(&watched, 1, 5000) <= 0)
                return std::nullopt;
            continue;
        }
        if ((event->response_type & 0x7f) != XCB_SELECTION_NOTIFY)
            continue;
        const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(event.get());
        if (notify->property == XCB_ATOM_NONE)
            return std::nullopt;
        XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            c, xcb_get_property(c, true, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 64 * 1024 * 1024), nullptr));
        if (!reply || reply->type == incremental)
            return std::nullopt;
        const auto* bytes = static_cast<const char*>(xcb_get_property_value(reply.get()));
        return QByteArray(bytes, xcb_get_property_value_length(reply.get()));
    }
}

// Reads on a thread of its own while this one keeps answering the X server as the clipboard's owner.
std::optional<QByteArray> readClipboardFromAnotherClient(const char* target)
{
    auto reading = std::async(std::launch::async, [target] { return readClipboardOverX(target); });
    while (reading.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        QCoreApplication::processEvents();
    return reading.get();
}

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
