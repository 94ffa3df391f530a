#include "export/ExportPipelines.h"
#include "export/FrameTestProjects.h"
#include "export/ui/CopyFrameButtonView.h"
#include "export/ui/ExportButtonView.h"
#include "export/ui/ExportUiFixture.h"
#include "export/ui/QuickExportView.h"
#include "project/ProjectDocument.h"
#include "project/ProjectStore.h"
#include "support/ManualScheduler.h"
#include "support/X11ClipboardReader.h"
#include "ui/controls/ButtonStyles.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace pal {
namespace {

namespace fs = std::filesystem;
using testing::readClipboardFromAnotherClient;
using testing::waitForOutcome;

// The file another program would paste: the one URI of the clipboard's text/uri-list.
std::optional<fs::path> pastedFile()
{
    const auto list = readClipboardFromAnotherClient("text/uri-list");
    if (!list)
        return std::nullopt;
    const QStringList lines = QString::fromUtf8(*list).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    if (lines.size() != 1)
        return std::nullopt;
    const QUrl url(lines.front());
    if (!url.isLocalFile())
        return std::nullopt;
    return fs::path(url.toLocalFile().toStdString());
}

bool isMP4(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    char head[8] = {};
    in.read(head, 8);
    return in && std::string_view(head + 4, 4) == "ftyp";
}

class ExportClipboardTest : public ::testing::Test, protected testing::ExportUiFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(test::writeScreenRecording(media));
        QGuiApplication::clipboard()->setText(QStringLiteral("before the copy"));
        exportSettings.setFormat(ExportFormat::mp4);
        exportSettings.setResolution(ExportResolutionPreset::native);
        exportSettings.setMp4FrameRate(30);
    }

    test::MediaFixtures media;
    testing::ManualScheduler scheduler;
};

TEST_F(ExportClipboardTest, CopyExportOfAnMp4EndsOnCopiedAndOtherProgramsPasteTheStagedFile)
{
    ProjectDocument document(test::gappedProject(), media.folder(), scheduler);
    ExportButtonView view(document, exportSettings, standardExportRunner(), notifications);
    view.show();
    view.rowButton("Export")->click();
    ASSERT_TRUE(view.isShowingOptions());
    view.optionsButton("Copy Export")->click();
    waitForOutcome(view.coordinator());
    ASSERT_EQ(view.rowTexts(), (QStringList{"Copied", "Show in File Manager", "Done"}));

    const auto* finished = view.coordinator().state().as<ExportState::Finished>();
    ASSERT_TRUE(finished);
    const auto pasted = pastedFile();
    ASSERT_TRUE(pasted.has_value());
    EXPECT_EQ(*pasted, finished->result.url);
    EXPECT_EQ(pasted->parent_path(), folder() / "cache" / "Pallastrome" / "QuickExports");
    EXPECT_TRUE(isMP4(*pasted));
    // File managers read their own list of copied files.
    EXPECT_EQ(readClipboardFromAnotherClient("x-special/gnome-copied-files"),
              "copy\n" + QUrl::fromLocalFile(QString::fromStdString(pasted->string())).toEncoded());
}

TEST_F(ExportClipboardTest, TheQuickExportPanelsCopyReachesOtherPrograms)
{
    const fs::path package = media.folder();
    ASSERT_TRUE(ProjectStore::save(test::gappedProject(), package).has_value());
    QuickExportServices services;
    services.runner = standardExportRunner();
    services.isUsableVideo = [](const fs::path&) { return true; };
    testing::QuickExportTestWindow window(appState, exportSettings, services);
    appState.showQuickExport(package, std::nullopt);
    QuickExportView* panel = window.panel();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->shownContent() == QuickExportModel::Content::main; }, 10'000));
    panel->rowButton("Copy")->click();
    waitForOutcome(panel->model().coordinator());
    EXPECT_EQ(panel->rowTexts(), (QStringList{"Ready", "Edit", "Done"}));
    const auto pasted = pastedFile();
    ASSERT_TRUE(pasted.has_value());
    EXPECT_TRUE(isMP4(*pasted));
}

TEST_F(ExportClipboardTest, TheCopiedFrameIsAPngOfTheExportSize)
{
    ProjectDocument document(test::gappedProject(CanvasAspectRatio::vertical), media.folder(), scheduler);
    CopyFrameButtonView button(document, [] { return 0.45; }, ExportResolutionPreset::hd1080, {}, &scheduler);
    button.show();
    button.button()->click();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return button.model().state() != FrameCopyButtonModel::CopyState::copying; }, 20'000));
    EXPECT_EQ(button.model().state(), FrameCopyButtonModel::CopyState::copied);
    const auto png = readClipboardFromAnotherClient("image/png");
    ASSERT_TRUE(png.has_value());
    const QImage pasted = QImage::fromData(*png, "PNG");
    EXPECT_EQ(pasted.size(), QSize(608, 1080));
    EXPECT_EQ(test::colourCodedFrameIndex(pasted), 4);
}

} // namespace
} // namespace pal
