#include "export/ui/ExportSettingsForm.h"

#include "export/ui/ExportUiFixture.h"
#include "export/ui/ProgressRing.h"
#include "ui/controls/OptionPickers.h"

#include <QTest>

#include <gtest/gtest.h>

namespace pal {
namespace {

class ExportSettingsFormTest : public ::testing::Test, protected testing::ExportUiFixture {};

QStringList optionTitles(const SegmentedGlass* picker)
{
    QStringList titles;
    for (const auto& option : picker->options())
        titles.push_back(option.title);
    return titles;
}

TEST_F(ExportSettingsFormTest, RowsAndFrameRatesFollowTheFormatAndEachFormatKeepsItsRate)
{
    exportSettings.setFormat(ExportFormat::mp4);
    exportSettings.setMp4FrameRate(60);
    exportSettings.setGifFrameRate(15);
    ExportSettingsForm form(exportSettings, 1080, CanvasAspectRatio::widescreen, true);
    form.show();
    EXPECT_EQ(form.rowTitles(), (std::vector<QString>{"Format", "Resolution", "Frame Rate", "Quality"}));
    EXPECT_EQ(optionTitles(form.frameRatePicker()), (QStringList{"30 fps", "60 fps"}));
    EXPECT_EQ(form.frameRatePicker()->selection().toLongLong(), 60);

    // Picking GIF in the form writes the store; the form then offers the GIF rates at GIF's rate.
    form.formatPicker()->chooseOption(1);
    EXPECT_EQ(exportSettings.format(), ExportFormat::gif);
    EXPECT_EQ(form.rowTitles(), (std::vector<QString>{"Format", "Resolution", "Frame Rate"}));
    EXPECT_EQ(optionTitles(form.frameRatePicker()), (QStringList{"10 fps", "15 fps", "30 fps"}));
    EXPECT_EQ(form.frameRatePicker()->selection().toLongLong(), 15);

    form.frameRatePicker()->chooseOption(2);
    EXPECT_EQ(exportSettings.gifFrameRate(), 30);
    EXPECT_EQ(exportSettings.mp4FrameRate(), 60);
    form.formatPicker()->chooseOption(0);
    EXPECT_EQ(form.frameRatePicker()->selection().toLongLong(), 60);

    // Quality and resolution write through too, and another form on the same store follows.
    ExportSettingsForm other(exportSettings, 1080, CanvasAspectRatio::widescreen, false);
    form.qualityPicker()->chooseOption(0);
    form.resolutionPicker()->tiles()[3]->click();
    EXPECT_EQ(exportSettings.quality(), ExportQuality::smaller);
    EXPECT_EQ(exportSettings.resolution(), ExportResolutionPreset::native);
    EXPECT_EQ(other.qualityPicker()->selection(), form.qualityPicker()->selection());
    EXPECT_EQ(other.resolutionPicker()->selection(), QVariant(int(ExportResolutionPreset::native)));
    // The choices outlive the form: the settings file holds them.
    SettingsStore reread(folder() / "settings.json");
    ExportSettingsStore again(reread);
    EXPECT_EQ(again.quality(), ExportQuality::smaller);
    EXPECT_EQ(again.gifFrameRate(), 30);
}

TEST_F(ExportSettingsFormTest, TheUpscaleNoteShowsFor4KOfASmallerSourceOnly)
{
    exportSettings.setResolution(ExportResolutionPreset::uhd2160);
    ExportSettingsForm small(exportSettings, 1440, CanvasAspectRatio::widescreen, true);
    ExportSettingsForm large(exportSettings, 2160, CanvasAspectRatio::widescreen, true);
    ExportSettingsForm quiet(exportSettings, 1440, CanvasAspectRatio::widescreen, false);
    EXPECT_TRUE(small.isShowingUpscaleNote());
    EXPECT_FALSE(large.isShowingUpscaleNote());
    EXPECT_FALSE(quiet.isShowingUpscaleNote());
    small.resolutionPicker()->tiles()[3]->click(); // Source
    EXPECT_FALSE(small.isShowingUpscaleNote());
}

TEST(ProgressRing, DrawsAtLeastAStartAndTellsScreenReadersThePercent)
{
    const struct {
        double progress;
        double arc;
        const char* spoken;
    } cases[] = {{0, 0.02, "0 percent"}, {0.5, 0.5, "50 percent"}, {0.999, 0.999, "99 percent"}, {1, 1, "100 percent"}};
    for (const auto& c : cases) {
        ProgressRing ring(c.progress);
        EXPECT_DOUBLE_EQ(ring.shownArc(), c.arc);
        EXPECT_EQ(ring.accessibleName(), "Export progress");
        EXPECT_EQ(ring.accessibleDescription(), QString::fromUtf8(c.spoken));
        EXPECT_EQ(ring.size(), QSize(20, 20));
    }
    // A change glides to the new value rather than jumping.
    ProgressRing ring(0.1);
    ring.show();
    ring.setProgress(0.9);
    EXPECT_LT(ring.shownArc(), 0.9);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ring.shownArc() == 0.9; }, 2000));
    EXPECT_EQ(ring.accessibleDescription(), "90 percent");
}

} // namespace
} // namespace pal
