#include "settings/SettingsHarness.h"

#include "settings/EditorSettingsContent.h"
#include "settings/ExportSettingsContent.h"
#include "settings/RecordingSettingsContent.h"
#include "settings/SettingsCategories.h"
#include "ui/controls/OptionPickers.h"
#include "ui/controls/PanelSection.h"
#include "ui/controls/TextAndSymbol.h"
#include "ui/controls/ToggleRows.h"

#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <variant>

namespace pal {
namespace {

namespace fs = std::filesystem;

void clickOption(SegmentedGlass* picker, std::size_t index)
{
    QTest::mouseClick(picker, Qt::LeftButton, {}, picker->segmentRect(index).center().toPoint());
}

void flip(SettingToggle* toggle)
{
    QTest::mouseClick(toggle->toggleSwitch(), Qt::LeftButton);
}

class SettingsViewTest : public ::testing::Test {
protected:
    SettingsView& openView()
    {
        view = harness.openView();
        return *view;
    }

    test::SettingsHarness harness;
    std::unique_ptr<SettingsView> view;
};

TEST_F(SettingsViewTest, APendingCategoryOpensItsPageAndIsTakenWhenTheScreenShows)
{
    for (const SettingsCategory category : allSettingsCategories) {
        SCOPED_TRACE(settingsCategoryTitle(category).toStdString());
        harness.appState.setPendingSettingsCategory(category);
        SettingsView& shown = openView();
        EXPECT_EQ(shown.currentCategory(), category);
        EXPECT_TRUE(shown.pageFrame(category)->isVisible());
        EXPECT_TRUE(shown.categoryRow(category)->isSelected());
        EXPECT_EQ(harness.appState.pendingSettingsCategory(), std::nullopt);
        view.reset();
    }

    // While the screen shows, a new request switches at once; while it is hidden, it waits.
    SettingsView& shown = openView();
    harness.appState.setPendingSettingsCategory(SettingsCategory::shortcuts);
    EXPECT_EQ(shown.currentCategory(), SettingsCategory::shortcuts);
    EXPECT_EQ(harness.appState.pendingSettingsCategory(), std::nullopt);
    shown.hide();
    harness.appState.setPendingSettingsCategory(SettingsCategory::editor);
    EXPECT_EQ(shown.currentCategory(), SettingsCategory::shortcuts);
    shown.show();
    EXPECT_EQ(shown.currentCategory(), SettingsCategory::editor);
    EXPECT_EQ(harness.appState.pendingSettingsCategory(), std::nullopt);

    // Without a pending request the screen keeps the page it showed last; a click on a row switches.
    shown.hide();
    shown.show();
    EXPECT_EQ(shown.currentCategory(), SettingsCategory::editor);
    QTest::mouseClick(shown.categoryRow(SettingsCategory::recording), Qt::LeftButton);
    EXPECT_EQ(shown.currentCategory(), SettingsCategory::recording);
    EXPECT_TRUE(shown.pageFrame(SettingsCategory::recording)->isVisible());
}

TEST_F(SettingsViewTest, TheExportPageIsListedOnlyOverTheExportSettings)
{
    auto services = harness.services();
    services.exportChoices = nullptr;
    harness.appState.setPendingSettingsCategory(SettingsCategory::exportSettings);
    SettingsView withoutExport(services);
    withoutExport.show();
    EXPECT_FALSE(withoutExport.offers(SettingsCategory::exportSettings));
    EXPECT_EQ(withoutExport.currentCategory(), SettingsCategory::general);
    EXPECT_EQ(harness.appState.pendingSettingsCategory(), std::nullopt);
}

using StoredValue = std::variant<bool, std::int64_t, std::string>;

StoredValue readStored(const SettingsStore& store, const std::string& key, const StoredValue& like)
{
    if (std::holds_alternative<bool>(like))
        return store.boolean(key).value_or(!std::get<bool>(like));
    if (std::holds_alternative<std::int64_t>(like))
        return store.integer(key).value_or(-1);
    return store.string(key).value_or("<missing>");
}

TEST_F(SettingsViewTest, EveryControlWritesItsStoreUnderItsOwnKey)
{
    struct Case {
        const char* name;
        SettingsCategory page;
        std::function<void(SettingsView&)> edit;
        std::string key;
        StoredValue stored;
    };
    const std::vector<Case> cases{
        {"frame rate", SettingsCategory::recording,
         [](SettingsView& v) { clickOption(v.recordingContent()->frameRatePicker(), 0); }, "recording.frameRate",
         std::int64_t(30)},
        {"countdown", SettingsCategory::recording,
         [](SettingsView& v) { clickOption(v.recordingContent()->countdownPicker(), 0); },
         "recording.countdownSeconds", std::int64_t(0)},
        {"after recording", SettingsCategory::recording,
         [](SettingsView& v) { clickOption(v.recordingContent()->destinationPicker(), 1); },
         "recording.postDestination", std::string("editor")},
        {"compact recorder", SettingsCategory::recording,
         [](SettingsView& v) { flip(v.recordingContent()->compactRecorderToggle()); },
         "recording.usesCompactRecorderByDefault", false},
        {"remember inputs", SettingsCategory::recording,
         [](SettingsView& v) { flip(v.recordingContent()->remembersInputsToggle()); }, "recording.remembersInputs",
         true},
        {"hide desktop icons", SettingsCategory::recording,
         [](SettingsView& v) { flip(v.recordingContent()->hidesDesktopIconsToggle()); },
         "recording.hidesDesktopIcons", true},
        {"hide from taskbar", SettingsCategory::general,
         [](SettingsView& v) { flip(v.generalContent()->hideFromTaskbarToggle()); }, "app.hidesDockIcon", true},
        {"slice deletion", SettingsCategory::editor,
         [](SettingsView& v) { QTest::mouseClick(v.editorContent()->liftRow(), Qt::LeftButton); },
         "editor.sliceDeleteMode", std::string("lift")},
        {"preview mode", SettingsCategory::editor,
         [](SettingsView& v) { clickOption(v.editorContent()->previewModePicker(), 1); }, "preview.performanceMode",
         std::string("performance")},
        {"power saving", SettingsCategory::editor,
         [](SettingsView& v) { flip(v.editorContent()->powerSavingToggle()); }, "preview.powerSaving", true},
    };
    SettingsView& shown = openView();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shown.showCategory(c.page);
        EXPECT_NE(readStored(*harness.reread(), c.key, c.stored), c.stored) << "already stored before the edit";
        c.edit(shown);
        EXPECT_EQ(readStored(*harness.reread(), c.key, c.stored), c.stored);
    }
    // Each store took its own value and nothing else: the stores read back what the controls set.
    const auto file = harness.reread();
    const AppSettingsStore reopened(*file, harness.defaultFolder());
    EXPECT_EQ(reopened.recordingFrameRate(), 30);
    EXPECT_EQ(reopened.countdownSeconds(), 0);
    EXPECT_EQ(reopened.sliceDeleteMode(), SliceDeleteMode::lift);
    EXPECT_EQ(PreviewPerformanceSettingsStore(*file).settings(),
              (PreviewPerformanceSettings{PreviewPerformanceMode::performance, true}));
}

TEST_F(SettingsViewTest, ControlsFollowChangesMadeElsewhere)
{
    SettingsView& shown = openView();
    // The recorder and the editor's own popover change the same stores.
    harness.appSettings.setCountdownSeconds(5);
    harness.appSettings.setUsesCompactRecorderByDefault(false);
    harness.appSettings.setSliceDeleteMode(SliceDeleteMode::lift);
    harness.preview.setMode(PreviewPerformanceMode::performance);
    harness.exportChoices.setFormat("gif");

    EXPECT_EQ(shown.recordingContent()->countdownPicker()->selection(), QVariant(5));
    EXPECT_FALSE(shown.recordingContent()->compactRecorderToggle()->isOn());
    EXPECT_TRUE(shown.editorContent()->liftRow()->isSelected());
    EXPECT_FALSE(shown.editorContent()->rippleRow()->isSelected());
    EXPECT_EQ(shown.editorContent()->previewModePicker()->selection(), QVariant(QStringLiteral("performance")));
    EXPECT_TRUE(shown.editorContent()->previewModeCaption()->text().contains("half size"));
    EXPECT_EQ(shown.exportContent()->formatPicker()->selection(), QVariant(QStringLiteral("gif")));
}

TEST_F(SettingsViewTest, ARegularFileChosenAsRecordingsFolderShowsTheErrorAndKeepsThePreviousFolder)
{
    SettingsView& shown = openView();
    GeneralSettingsContent* general = shown.generalContent();
    const fs::path chosen = harness.root() / "Screencasts";
    fs::create_directories(chosen);
    harness.nextChosenFolder = chosen;
    QTest::mouseClick(general->chooseFolderButton(), Qt::LeftButton);
    EXPECT_EQ(harness.appSettings.recordingDirectory(), chosen);
    EXPECT_EQ(general->folderLabel()->text(), displayedFolderPath(chosen));
    EXPECT_EQ(general->folderMessage()->message(), std::nullopt);

    const fs::path file = harness.root() / "notes.txt";
    std::ofstream(file) << "not a folder";
    harness.nextChosenFolder = file;
    QTest::mouseClick(general->chooseFolderButton(), Qt::LeftButton);
    EXPECT_EQ(general->folderMessage()->message(), "Choose a folder that exists and is writable.");
    EXPECT_TRUE(general->folderMessage()->isVisible());
    EXPECT_EQ(general->folderLabel()->text(), displayedFolderPath(chosen));
    EXPECT_EQ(harness.appSettings.recordingDirectory(), chosen);
    EXPECT_EQ(harness.reread()->string("app.recordingDirectoryBookmark"), chosen.string());

    // A cancelled dialog changes nothing; the next accepted folder clears the message.
    harness.nextChosenFolder.reset();
    QTest::mouseClick(general->chooseFolderButton(), Qt::LeftButton);
    EXPECT_EQ(harness.appSettings.recordingDirectory(), chosen);
    harness.nextChosenFolder = harness.root() / "Later" / "Not yet made";
    QTest::mouseClick(general->chooseFolderButton(), Qt::LeftButton);
    EXPECT_EQ(harness.appSettings.recordingDirectory(), harness.root() / "Later" / "Not yet made");
    EXPECT_EQ(general->folderMessage()->message(), std::nullopt);
    EXPECT_FALSE(general->folderMessage()->isVisible());
}

// Without a tray the general page has no taskbar setting, and its summary (in the page list and
// the header) does not name one; a tray that comes while the screen is hidden shows in both.
TEST_F(SettingsViewTest, HideFromTaskbarIsOfferedOnlyWhileASystemTrayExists)
{
    const auto expectTaskbar = [](SettingsView& shown, bool tray) {
        const QString summary = tray ? QStringLiteral("Login, taskbar and folder") : QStringLiteral("Login and folder");
        EXPECT_EQ(shown.generalContent()->taskbarSection()->isVisible(), tray);
        EXPECT_EQ(shown.categoryRow(SettingsCategory::general)->subtitleLabel()->text(), summary);
        EXPECT_EQ(shown.headerSummary(), summary);
    };
    for (const bool tray : {true, false}) {
        SCOPED_TRACE(tray ? "tray" : "no tray");
        harness.trayAvailable = tray;
        harness.appState.setPendingSettingsCategory(SettingsCategory::general);
        SettingsView& shown = openView();
        expectTaskbar(shown, tray);
        if (!tray) {
            SCOPED_TRACE("a tray came while the screen was hidden");
            shown.hide();
            harness.trayAvailable = true;
            shown.show();
            expectTaskbar(shown, true);
        }
        view.reset();
    }
}

TEST_F(SettingsViewTest, LaunchAtLoginSwitchShowsTheAutostartEntryAndWhyItCouldNotChange)
{
    SettingsView& shown = openView();
    GeneralSettingsContent* general = shown.generalContent();
    const fs::path entry = harness.root() / "autostart" / "app.pallastrome.desktop";
    flip(general->launchAtLoginToggle());
    EXPECT_TRUE(fs::exists(entry));
    EXPECT_TRUE(general->launchAtLoginToggle()->isOn());

    // Removed behind our back: the page reads the entry again when it is shown.
    fs::remove(entry);
    shown.showCategory(SettingsCategory::recording);
    shown.showCategory(SettingsCategory::general);
    EXPECT_FALSE(general->launchAtLoginToggle()->isOn());

    // A file where the autostart folder should be: the entry cannot be written.
    fs::remove_all(harness.root() / "autostart");
    std::ofstream(harness.root() / "autostart") << "x";
    flip(general->launchAtLoginToggle());
    EXPECT_FALSE(general->launchAtLoginToggle()->isOn());
    EXPECT_EQ(general->launchAtLoginMessage()->message(), "Pallastrome couldn't update the Launch at Login setting.");
    EXPECT_TRUE(general->launchAtLoginMessage()->isVisible());
}

TEST_F(SettingsViewTest, ExportPageOffersTheRatesOfTheCurrentFormatAndQualityOnlyForMp4)
{
    SettingsView& shown = openView();
    shown.showCategory(SettingsCategory::exportSettings);
    ExportSettingsContent* page = shown.exportContent();
    const auto titles = [](SegmentedGlass* picker) {
        QStringList out;
        for (const SegmentOption& option : picker->options())
            out << option.title;
        return out;
    };
    EXPECT_EQ(titles(page->frameRatePicker()), (QStringList{"30 fps", "60 fps"}));
    EXPECT_EQ(page->frameRatePicker()->selection(), QVariant(qint64(60)));
    EXPECT_TRUE(page->qualitySection()->isVisible());

    clickOption(page->formatPicker(), 1);
    EXPECT_EQ(harness.exportChoices.format(), "gif");
    EXPECT_EQ(titles(page->frameRatePicker()), (QStringList{"10 fps", "15 fps", "30 fps"}));
    EXPECT_TRUE(page->frameRatePicker()->isVisible());
    EXPECT_EQ(page->frameRatePicker()->selection(), QVariant(qint64(15)));
    EXPECT_FALSE(page->qualitySection()->isVisible());

    // Each format keeps its own rate.
    clickOption(page->frameRatePicker(), 2);
    EXPECT_EQ(harness.exportChoices.frameRate(), 30);
    clickOption(page->formatPicker(), 0);
    EXPECT_EQ(page->frameRatePicker()->selection(), QVariant(qint64(60)));
    clickOption(page->qualityPicker(), 2);
    EXPECT_EQ(harness.exportChoices.quality(), "best");
    QTest::mouseClick(page->resolutionPicker()->tiles()[2], Qt::LeftButton);
    EXPECT_EQ(harness.exportChoices.resolution(), "uhd2160");

    // The choices are the export settings' own: in the settings file, and back on the page when
    // they change elsewhere (the export popover).
    const auto stored = harness.reread();
    EXPECT_EQ(stored->string("export.format"), "mp4");
    EXPECT_EQ(stored->integer("export.gifFrameRate"), 30);
    EXPECT_EQ(stored->string("export.quality"), "best");
    EXPECT_EQ(stored->string("export.resolution"), "uhd2160");
    harness.exportStore.setFormat(ExportFormat::gif);
    EXPECT_EQ(page->formatPicker()->selection(), QVariant(QStringLiteral("gif")));
    EXPECT_EQ(page->frameRatePicker()->selection(), QVariant(qint64(30)));
    EXPECT_FALSE(page->qualitySection()->isVisible());
}

} // namespace
} // namespace pal
