#include "recorder/sources/CaptureSourcePickerView.h"

#include "recorder/RecorderTestModels.h"
#include "recorder/area/AreaSelectionOverlay.h"
#include "ui/controls/ButtonStyles.h"
#include "ui/controls/TextAndSymbol.h"
#include "ui/controls/ToggleRows.h"

#include <QCoroTask>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace pal::source_picker_test {
namespace {

using Content = SourcePickerContent;
using Kind = CaptureSourceKind;

std::vector<AreaOverlayScreen> oneScreen()
{
    return {{nullptr, QRect(0, 0, 800, 600), 1.0, "Built-in", displayIdentifier("A"), QPointF(0, 0)}};
}

class SourcePickerTest : public ::testing::Test {
protected:
    SourcePickerTest()
        : settings(std::filesystem::path(dir.path().toStdString()) / "settings.json"), areaSelection(oneScreen)
    {
        screen.content = ScreenContentSnapshot{{{"A", true, {0, 0, 800, 600}}, {"B", false, {800, 0, 1024, 768}}},
                                               {test::windowSnapshot(7, "editor", "Notes", {10, 10, 400, 300}),
                                                test::windowSnapshot(8, "browser", "News", {50, 50, 400, 300})},
                                               1.0};
        model = test::sourceList(screen, devices, settings);
    }

    void load() { QCoro::waitFor(model->refresh()); }

    QTemporaryDir dir;
    SettingsStore settings;
    test::ScriptedScreen screen;
    test::ScriptedExternalDevices devices;
    AreaSelectionController areaSelection;
    std::unique_ptr<CaptureSourceListModel> model;
};

TEST_F(SourcePickerTest, FirstShowingListsOnceAndShowsProgressUntilLoaded)
{
    CaptureSourcePickerView picker(*model, areaSelection);
    EXPECT_EQ(picker.shownContent(), Content::progress);
    picker.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->loadState().kind == CaptureSourceLoadState::Kind::loaded; }, 30000));
    EXPECT_EQ(screen.listings, 1);
    EXPECT_EQ(picker.shownContent(), Content::list);
    ASSERT_EQ(picker.rows().size(), 2u);

    picker.hide();
    picker.show();
    QTest::qWait(50);
    EXPECT_EQ(screen.listings, 1); // a loaded model is kept as it is

    QTest::mouseClick(picker.refreshButton(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen.listings == 2; }, 30000)) << screen.listings << " listings";
}

TEST_F(SourcePickerTest, EachKindShowsItsListOrItsEmptyNote)
{
    devices.byMediaType[CaptureMediaType::muxed] = {{"S1", "Office iPhone", std::nullopt, {CaptureMediaType::video, CaptureMediaType::muxed}}};
    load();
    CaptureSourcePickerView picker(*model, areaSelection);

    const auto titles = [&] {
        std::vector<std::pair<QString, QString>> shown;
        for (SelectableRow* row : picker.rows())
            shown.emplace_back(row->titleLabel()->text(), row->subtitleLabel() ? row->subtitleLabel()->text() : QString());
        return shown;
    };
    using Rows = std::vector<std::pair<QString, QString>>;
    EXPECT_EQ(titles(), (Rows{{"Display 1 (800×600)", ""}, {"Display 2 (1024×768)", ""}}));
    picker.setKind(Kind::window);
    EXPECT_EQ(titles(), (Rows{{"News", "browser"}, {"Notes", "editor"}}));
    // A phone's screen can't be recorded on Linux: the note says so, over the phones that were found,
    // which can't be chosen.
    picker.setKind(Kind::iosDevice);
    EXPECT_EQ(picker.shownText(), "Recording a connected phone's screen isn't available on Linux.");
    EXPECT_TRUE(picker.rows().empty()) << "nothing to choose";
    EXPECT_EQ(picker.foundPhones(), QStringList{"Office iPhone"});

    screen.content->monitors.clear();
    screen.content->windows.clear();
    devices.byMediaType.clear();
    load();
    const std::pair<Kind, QString> notes[] = {
        {Kind::display, "No displays found."},
        {Kind::window, "No windows found. Open an app, then look again."},
        {Kind::iosDevice, "Recording a connected phone's screen isn't available on Linux."},
    };
    for (const auto& [kind, note] : notes) {
        picker.setKind(kind);
        EXPECT_EQ(picker.shownContent(), Content::emptyNote) << note.toStdString();
        EXPECT_EQ(picker.shownText(), note);
    }
}

TEST_F(SourcePickerTest, AFailedListingShowsItsMessageForEveryKindAndTheTilesStillWork)
{
    screen.content.reset();
    load();
    CaptureSourcePickerView picker(*model, areaSelection);
    QSignalSpy edited(&picker, &CaptureSourcePickerView::kindEdited);
    picker.show();
    for (Kind kind : {Kind::display, Kind::window, Kind::area, Kind::iosDevice}) {
        QTest::mouseClick(picker.tile(kind), Qt::LeftButton);
        EXPECT_EQ(picker.kind(), kind);
        EXPECT_EQ(picker.shownContent(), Content::failure);
        EXPECT_EQ(picker.shownText(), CaptureSourceListModel::failureMessage);
    }
    EXPECT_EQ(edited.count(), 4);
}

TEST_F(SourcePickerTest, RowsSelectAndTilesOnlyChangeTheKind)
{
    load();
    CaptureSourcePickerView picker(*model, areaSelection);
    picker.show();
    const CaptureSource first = *model->selection();
    EXPECT_TRUE(picker.rows()[0]->isSelected());
    EXPECT_FALSE(picker.rows()[1]->isSelected());

    QTest::mouseClick(picker.tile(Kind::window), Qt::LeftButton);
    EXPECT_TRUE(picker.tile(Kind::window)->isSelected());
    EXPECT_FALSE(picker.tile(Kind::display)->isSelected());
    EXPECT_EQ(model->selection(), first);
    for (SelectableRow* row : picker.rows())
        EXPECT_FALSE(row->isSelected());

    QTest::mouseClick(picker.rows()[1], Qt::LeftButton);
    ASSERT_TRUE(model->selection());
    EXPECT_EQ(std::get<WindowSource>(model->selection()->value).title, "Notes");
    EXPECT_EQ(settings.string("captureSource.kind"), "window"); // remembered by the model
    EXPECT_TRUE(picker.rows()[1]->isSelected());
}

TEST_F(SourcePickerTest, TheAreaKindPromptsThenShowsTheConfirmedAreaAndACancelKeepsTheSelection)
{
    load();
    CaptureSourcePickerView picker(*model, areaSelection);
    picker.show();
    picker.setKind(Kind::window);
    QTest::mouseClick(picker.rows()[0], Qt::LeftButton);
    const CaptureSource window = *model->selection();

    picker.setKind(Kind::area);
    EXPECT_EQ(picker.shownContent(), Content::areaPrompt);
    EXPECT_EQ(picker.shownText(), "Drag to select a specific area of a display to record.");
    ASSERT_NE(picker.areaButton(), nullptr);
    EXPECT_EQ(picker.areaButton()->text(), QString::fromUtf8("Select Area…"));

    QTest::mouseClick(picker.areaButton(), Qt::LeftButton);
    ASSERT_TRUE(areaSelection.isSelecting());
    areaSelection.finishAreaSelection(std::nullopt, std::nullopt);
    EXPECT_EQ(model->selection(), window);
    EXPECT_EQ(picker.shownContent(), Content::areaPrompt);

    picker.beginAreaSelection();
    areaSelection.finishAreaSelection(QRectF(10, 20, 300, 200), 0);
    ASSERT_TRUE(model->selection());
    ASSERT_EQ(model->selection()->kind(), Kind::area);
    EXPECT_EQ(picker.shownContent(), Content::selectedArea);
    ASSERT_EQ(picker.rows().size(), 1u);
    EXPECT_EQ(picker.rows()[0]->titleLabel()->text(), QString::fromUtf8("300 × 200 on Built-in"));
    EXPECT_EQ(picker.rows()[0]->subtitleLabel()->text(), "Selected area");
    EXPECT_TRUE(picker.rows()[0]->isSelected());
    EXPECT_EQ(picker.areaButton()->text(), QString::fromUtf8("Select a Different Area…"));
}

TEST_F(SourcePickerTest, HoverFillsOnlyAnUnselectedTile)
{
    SourceTypeTile chosen(Kind::display, true);
    SourceTypeTile other(Kind::window, false);
    for (SourceTypeTile* tile : {&chosen, &other}) {
        tile->resize(160, 48);
        tile->show();
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(tile, &enter);
        EXPECT_TRUE(tile->isHovering());
    }
    // The unselected tile lightens under the pointer; the chosen one keeps its look.
    const auto corner = [](SourceTypeTile& tile) { return tile.grab().toImage().pixelColor(40, 4); };
    SourceTypeTile idle(Kind::window, false);
    idle.resize(160, 48);
    idle.show();
    EXPECT_NE(corner(other), corner(idle));
    SourceTypeTile chosenIdle(Kind::display, true);
    chosenIdle.resize(160, 48);
    chosenIdle.show();
    EXPECT_EQ(corner(chosen), corner(chosenIdle));
}

} // namespace
} // namespace pal::source_picker_test
