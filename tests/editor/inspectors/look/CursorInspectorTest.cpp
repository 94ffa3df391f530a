// The Cursor tab over an open project: what an absent setting shows, which rows each style and
// click sound brings, the border width's clamped reading, and the undo steps of its controls.
#include "LookInspectorFixture.h"

#include "editor/inspectors/look/CursorInspector.h"
#include "editor/inspectors/look/LookThumbnails.h"
#include "features/decorations/background/EditorImageCache.h"

#include <QColorDialog>

namespace pal {
namespace {

using testing::LookInspectorTest;

class CursorInspectorTest : public LookInspectorTest {
protected:
    CursorInspector* openWith(CursorSettings cursor)
    {
        RecordingProject p = project();
        p.cursor = cursor;
        open(p, {.extras = {.pointerMovement = true}});
        return show(new CursorInspector(document(), EditorImageCache::shared()));
    }

    // The record of a project made before any of the optional settings existed.
    static CursorSettings bareCursor()
    {
        CursorSettings cursor;
        cursor.visible = true;
        cursor.size = 1;
        cursor.smoothing = 0.5;
        return cursor;
    }
};

TEST_F(CursorInspectorTest, ARecordWithoutOptionalSettingsShowsTheirFallbacks)
{
    CursorInspector* panel = openWith(bareCursor());
    EXPECT_EQ(rows(panel), (std::vector<std::string>{
                               "Show Cursor: on",
                               "[Size]", "Scale: 1.0×", "---",
                               "[Style]", "styles: System", "Color: #ff000000", "Border Color: #ffffffff",
                               "Border Width: 1.0 px", "---",
                               "[Motion]",
                               "text: Smoothing", "picker: Natural", "note: Smooth, natural motion without lagging behind drags.",
                               "text: Motion Blur", "picker: Off",
                               "note: Adds directional blur, with a soft trailing echo that appears only during fast movement.",
                               "text: Click Reaction", "picker: Default",
                               "note: Squashes the cursor on every click, independent of Click Effect below.", "---",
                               "[Behavior]", "Hide When Static: off", "Loop Back to Start: off", "---",
                               "[Click Sound]", "picker: None", "---", "label: CLICK EFFECT", "picker: Circle",
                           }));
    EXPECT_EQ(current().cursor, bareCursor()) << "showing fallbacks writes nothing";
    EXPECT_EQ(undoSteps(), 0u);
}

TEST_F(CursorInspectorTest, TheStyleTilesWrapOntoRowsTheColumnMakesRoomFor)
{
    CursorInspector* panel = openWith(bareCursor());
    CursorStyleGrid* grid = panel->styleGrid();
    ASSERT_LT(grid->columnCount(), int(grid->tiles().size())) << "the column is too narrow for one row of seven";
    for (CursorStyleTile* tile : grid->tiles())
        EXPECT_TRUE(grid->rect().contains(tile->geometry())) << rawValue(tile->style().value_or(CursorStyleID::classic));
    // Nothing below the grid lies over its last row.
    const int gridBottom = grid->mapTo(panel, QPoint(0, grid->height())).y();
    for (QWidget* row : grid->parentWidget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (row != grid && row->isVisibleTo(panel) && row->y() > grid->y()) {
            EXPECT_GE(row->mapTo(panel, QPoint(0, 0)).y(), gridBottom);
        }
}

TEST_F(CursorInspectorTest, HidingTheCursorLeavesOnlyTheClickSoundAndKeepsEverySetting)
{
    CursorSettings cursor = bareCursor();
    cursor.style = CursorStyleID::toy;
    cursor.trailLevel = CursorTrailLevel::strong;
    CursorInspector* panel = openWith(cursor);
    toggle(panel, "Show Cursor")->toggleSwitch()->click();
    EXPECT_EQ(rows(panel), (std::vector<std::string>{"Show Cursor: off", "---", "[Click Sound]", "picker: None", "---",
                                                     "label: CLICK EFFECT", "picker: Circle"}));
    toggle(panel, "Show Cursor")->toggleSwitch()->click();
    EXPECT_EQ(panel->styleGrid()->selection(), CursorStyleID::toy);
    CursorSettings expected = cursor;
    EXPECT_EQ(current().cursor, expected);
}

TEST_F(CursorInspectorTest, EachStyleShowsItsOwnColourAndBorderRows)
{
    CursorSettings cursor = bareCursor();
    cursor.styleBorderWidthMultiplier = 1.5;
    cursor.systemBorderWidth = 2.5;
    CursorInspector* panel = openWith(cursor);
    const auto styleRows = [&] {
        std::vector<std::string> shown;
        bool inStyle = false;
        for (const std::string& row : rows(panel)) {
            if (row == "[Style]")
                inStyle = true;
            else if (inStyle && row == "---")
                break;
            else if (inStyle)
                shown.push_back(row);
        }
        return shown;
    };
    const auto pick = [&](const QString& name) {
        for (CursorStyleTile* tile : panel->styleGrid()->tiles())
            if (tile->toolTip() == name)
                tile->click();
    };

    pick("Confetti");
    EXPECT_EQ(current().cursor.style, CursorStyleID::confetti);
    EXPECT_EQ(styleRows(), (std::vector<std::string>{
                               "styles: Confetti", "note: Confetti's fill comes from its own built-in gradient and can't be tinted.",
                               "Border Color: #ffffffff", "Border Width: 1.50×"}));
    pick("Toy");
    EXPECT_EQ(styleRows(), (std::vector<std::string>{"styles: Toy", "Fill: #ff000000", "Border Color: #ffffffff",
                                                     "Border Width: 1.50×"}));
    pick("System");
    EXPECT_FALSE(current().cursor.style.has_value()) << "System removes the stored style";
    EXPECT_EQ(styleRows(), (std::vector<std::string>{"styles: System", "Color: #ff000000", "Border Color: #ffffffff",
                                                     "Border Width: 2.5 px"}));
    EXPECT_EQ(current().cursor.styleBorderWidthMultiplier, 1.5) << "the glyph border keeps its value for later";
    EXPECT_FALSE(current().cursor.styleColor) << "choosing styles changes no colour";
}

TEST_F(CursorInspectorTest, TheSystemBorderWidthReadsWithinItsRangeAndStaysStoredUntilMoved)
{
    for (const auto& [stored, shown] : {std::pair{6.0, "4.0 px"}, std::pair{-1.0, "0.0 px"}}) {
        CursorSettings cursor = bareCursor();
        cursor.systemBorderWidth = stored;
        CursorInspector* panel = openWith(cursor);
        EXPECT_EQ(slider(panel, "Border Width")->formattedValue().toStdString(), shown);
        EXPECT_EQ(current().cursor.systemBorderWidth, stored);
        // The System tile is drawn with the clamped width as well.
        const double width = stored > 4 ? 4.0 : 0.0;
        const QImage expected = lookthumbnails::systemCursorTile(CursorSettings::defaultStyleColor,
                                                                 CursorSettings::defaultStyleBorderColor, width, 1.0);
        CursorStyleTile* systemTile = panel->styleGrid()->systemTile();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !systemTile->picture().isNull(); }, 10000));
        EXPECT_EQ(systemTile->picture().convertToFormat(QImage::Format_ARGB32), expected.convertToFormat(QImage::Format_ARGB32));

        slider(panel, "Border Width")->resetButton()->click();
        EXPECT_EQ(current().cursor.systemBorderWidth, 1.0);
        close();
    }
}

TEST_F(CursorInspectorTest, AHandEditedScaleReadsAsFramesDrawItAndStaysStoredUntilMoved)
{
    for (const auto& [stored, shown] : {std::pair{9.0, "2.5×"}, std::pair{0.1, "0.5×"}}) {
        CursorSettings cursor = bareCursor();
        cursor.size = stored;
        CursorInspector* panel = openWith(cursor);
        EXPECT_EQ(slider(panel, "Scale")->formattedValue().toStdString(), shown);
        EXPECT_EQ(current().cursor.size, stored);
        close();
    }
}

TEST_F(CursorInspectorTest, ClickSoundVolumeShowsWithASoundAndKeepsItsValueWhenHidden)
{
    CursorInspector* panel = openWith(bareCursor());
    EXPECT_EQ(slider(panel, "Volume"), nullptr);
    choose(panel, "Classic");
    EXPECT_EQ(current().cursor.clickSoundOption, ClickSoundOption::classic);
    ASSERT_NE(slider(panel, "Volume"), nullptr);
    EXPECT_EQ(slider(panel, "Volume")->formattedValue(), "80%");
    EXPECT_FALSE(current().cursor.clickSoundVolume.has_value());

    drag(slider(panel, "Volume"), 0.8, 0.3);
    EXPECT_NEAR(*current().cursor.clickSoundVolume, 0.3, 1e-9);
    choose(panel, "None");
    EXPECT_EQ(slider(panel, "Volume"), nullptr);
    EXPECT_NEAR(*current().cursor.clickSoundVolume, 0.3, 1e-9);
    choose(panel, "Soft");
    EXPECT_EQ(slider(panel, "Volume")->formattedValue(), "30%");
    slider(panel, "Volume")->resetButton()->click();
    EXPECT_EQ(current().cursor.clickSoundVolume, 0.8);
}

TEST_F(CursorInspectorTest, ADragIsOneUndoStepAtItsEndAndPickersWaitForTheDocumentsTimer)
{
    CursorInspector* panel = openWith(bareCursor());
    drag(slider(panel, "Scale"), 1.0, 2.0);
    EXPECT_NEAR(current().cursor.size, 2.0, 1e-9);
    EXPECT_EQ(slider(panel, "Scale")->formattedValue(), "2.0×");
    EXPECT_EQ(undoSteps(), 1u) << "closed at the release";
    EXPECT_EQ(document().undoActionName(), "Edit Cursor");

    choose(panel, "Silky");
    choose(panel, "Strong");
    toggle(panel, "Hide When Static")->toggleSwitch()->click();
    EXPECT_EQ(undoSteps(), 1u);
    EXPECT_EQ(rows(panel)[13], "note: The strongest jitter reduction while steady drags stay attached.");
    settle();
    EXPECT_EQ(undoSteps(), 2u);
    EXPECT_EQ(current().cursor.smoothingLevel, CursorSmoothingLevel::slow);
    EXPECT_EQ(current().cursor.trailLevel, CursorTrailLevel::strong);
    EXPECT_EQ(current().cursor.autoHideStatic, true);

    document().undo();
    EXPECT_EQ(rows(panel)[12], "picker: Natural");
    document().undo();
    EXPECT_EQ(slider(panel, "Scale")->formattedValue(), "1.0×");
}

TEST_F(CursorInspectorTest, APickedColourIsStoredAsThePickerGivesIt)
{
    CursorInspector* panel = openWith(bareCursor());
    ColorWell* fill = find<ColorWell>(panel, [](ColorWell* well) { return well->accessibleName() == "Color"; });
    ASSERT_NE(fill, nullptr);
    fill->click();
    ASSERT_NE(fill->picker(), nullptr);
    fill->picker()->setCurrentColor(QColor(255, 0, 0, 128));
    const ColorComponents stored = *current().cursor.styleColor;
    EXPECT_NEAR(stored.red, 1.0, 1.0 / 255);
    EXPECT_NEAR(stored.green, 0.0, 1.0 / 255);
    EXPECT_NEAR(stored.opacity, 0.5, 1.0 / 255);
    fill->picker()->setCurrentColor(QColor(0, 0, 255));
    fill->picker()->reject();
    EXPECT_NEAR(current().cursor.styleColor->red, 0.0, 1.0 / 255) << "Cancel puts back the colour from before the picker";
    EXPECT_NEAR(current().cursor.styleColor->opacity, 1.0, 1.0 / 255);
    EXPECT_EQ(fill->color(), QColor(Qt::black));
}

} // namespace
} // namespace pal
