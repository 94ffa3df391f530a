#include "export/ui/CopyFrameButtonView.h"

#include "export/ui/ExportUiFixture.h"
#include "project/ProjectDocument.h"
#include "support/LogLines.h"
#include "support/ManualScheduler.h"
#include "ui/controls/ButtonStyles.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

namespace pal {
namespace {

namespace fs = std::filesystem;

using State = FrameCopyButtonModel::CopyState;
using namespace std::chrono_literals;

class CopyFrameButtonTest : public ::testing::Test, protected testing::ExportUiFixture {
protected:
    void SetUp() override { QGuiApplication::clipboard()->setText("before the copy"); }

    std::unique_ptr<CopyFrameButtonView> makeButton(ExportResolutionPreset resolution = ExportResolutionPreset::hd1080)
    {
        auto button = std::make_unique<CopyFrameButtonView>(
            document, [this] { return playhead; }, resolution,
            [this](const RecordingProject&, const fs::path& package, ExportResolutionPreset preset,
                   double time) -> std::expected<QByteArray, std::string> {
                renders->push_back({package, preset, time});
                while (!release->load())
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                if (fails)
                    return std::unexpected(std::string("the screen recording is missing"));
                return testing::flatPNG({608, 1080});
            },
            &scheduler);
        button->show();
        return button;
    }
    bool settles(const CopyFrameButtonView& button)
    {
        return QTest::qWaitFor([&] { return button.model().state() != State::copying; }, 10'000);
    }

    struct Render {
        fs::path package;
        ExportResolutionPreset preset;
        double time;
    };
    testing::ManualScheduler scheduler;
    ProjectDocument document{testing::projectLasting(10), "/home/ana/Videos/Demo.pallastrome", scheduler};
    double playhead = 2.5;
    std::shared_ptr<std::vector<Render>> renders = std::make_shared<std::vector<Render>>();
    std::shared_ptr<std::atomic<bool>> release = std::make_shared<std::atomic<bool>>(true);
    std::atomic<bool> fails = false;
};

TEST_F(CopyFrameButtonTest, CopiesTheFrameAtTheClickAndShowsTheOutcomeForAMoment)
{
    auto view = makeButton(ExportResolutionPreset::uhd2160);
    GlassIconButton* button = view->button();
    EXPECT_EQ(button->toolTip(), "Copy current frame as image");
    EXPECT_EQ(button->symbol(), "doc.on.doc");

    release->store(false);
    button->click();
    playhead = 7.0; // the playhead moves on while the frame renders
    EXPECT_EQ(view->model().state(), State::copying);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->symbol(), "doc.on.doc");
    button->click(); // disabled: nothing happens
    release->store(true);
    ASSERT_TRUE(settles(*view));
    ASSERT_EQ(renders->size(), 1u);
    EXPECT_EQ(renders->front().time, 2.5);
    EXPECT_EQ(renders->front().preset, ExportResolutionPreset::uhd2160);
    EXPECT_EQ(renders->front().package, "/home/ana/Videos/Demo.pallastrome");

    EXPECT_EQ(view->model().state(), State::copied);
    EXPECT_EQ(button->symbol(), "checkmark");
    EXPECT_TRUE(button->isEnabled());
    const QMimeData* pasted = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(pasted);
    EXPECT_EQ(QImage::fromData(pasted->data("image/png"), "PNG").size(), QSize(608, 1080));

    scheduler.advance(1399ms);
    EXPECT_EQ(button->symbol(), "checkmark");
    scheduler.advance(1ms);
    EXPECT_EQ(view->model().state(), State::idle);
    EXPECT_EQ(button->symbol(), "doc.on.doc");
}

TEST_F(CopyFrameButtonTest, AFailedRenderIsLoggedAndLeavesTheClipboardAlone)
{
    auto view = makeButton();
    fails = true;
    testing::LogLines log;
    view->button()->click();
    ASSERT_TRUE(settles(*view));
    EXPECT_EQ(view->model().state(), State::failed);
    EXPECT_EQ(view->button()->symbol(), "exclamationmark.triangle");
    EXPECT_TRUE(log.lines().contains("Copy current frame failed: the screen recording is missing"))
        << log.lines().join('\n').toStdString();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before the copy");
    scheduler.advance(1400ms);
    EXPECT_EQ(view->button()->symbol(), "doc.on.doc");
}

TEST_F(CopyFrameButtonTest, AnEarlierOutcomeDoesNotEndALaterCopy)
{
    auto view = makeButton();
    view->button()->click();
    ASSERT_TRUE(settles(*view));
    scheduler.advance(1000ms);

    // A second copy while the first one's check mark shows; its render takes a while.
    release->store(false);
    view->button()->click();
    EXPECT_EQ(view->model().state(), State::copying);
    scheduler.advance(400ms); // the first copy's moment is over
    EXPECT_EQ(view->model().state(), State::copying);
    EXPECT_FALSE(view->button()->isEnabled());
    release->store(true);
    ASSERT_TRUE(settles(*view));
    EXPECT_EQ(view->model().state(), State::copied);
    scheduler.advance(1399ms);
    EXPECT_EQ(view->model().state(), State::copied);
    scheduler.advance(1ms);
    EXPECT_EQ(view->model().state(), State::idle);
}

} // namespace
} // namespace pal
