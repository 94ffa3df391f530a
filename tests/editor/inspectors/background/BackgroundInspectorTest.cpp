// The Background section's kinds, presets and colours: what each tile writes, which section and
// which preset show as chosen, and that a tap that changes nothing leaves no undo step.
#include "BackgroundFixture.h"

#include "editor/inspectors/support/InspectorColorRow.h"
#include "ui/controls/GlassSlider.h"
#include "ui/controls/SettingSlider.h"

#include <QColorDialog>

namespace pal::testing {
namespace {

using Section = BackgroundInspector::Section;

class BackgroundKinds : public BackgroundFixture {};

const CanvasBackground& preset(std::span<const BackgroundPreset> presets, const std::string& name)
{
    return std::ranges::find(presets, name, &BackgroundPreset::name)->background;
}

TEST_F(BackgroundKinds, GradientOnASolidStartsFromTheVioletBloomMeshWithItsTileChosen)
{
    open(solid(0.2, 0.3, 0.4));
    tapCategory(BackgroundCategory::gradient);

    EXPECT_EQ(background(), preset(BackgroundPreset::meshPresets(), "Violet Bloom"));
    EXPECT_EQ(inspector().section(), Section::mesh);
    EXPECT_EQ(inspector().selectedCategory(), BackgroundCategory::gradient);
    EXPECT_EQ(selectedPresetNames(), std::vector<QString>{QStringLiteral("Violet Bloom")});
    EXPECT_EQ(inspector().sectionWidget()->findChildren<ColorWell*>().size(), 4u);
    auto* vignette = inspector().sectionWidget()->findChild<SettingSlider*>();
    ASSERT_NE(vignette, nullptr);
    EXPECT_EQ(vignette->title(), "Vignette");
    EXPECT_EQ(vignette->formattedValue(), "25%");
}

TEST_F(BackgroundKinds, AGradientPresetTurnsTheMeshIntoATopAndBottomGradient)
{
    open(preset(BackgroundPreset::meshPresets(), "Violet Bloom"));
    presetTile("Ice to Violet")->click();

    EXPECT_EQ(background(), preset(BackgroundPreset::gradientPresets(), "Ice to Violet"));
    EXPECT_EQ(inspector().section(), Section::gradient);
    EXPECT_EQ(selectedPresetNames(), std::vector<QString>{QStringLiteral("Ice to Violet")});
    std::vector<QString> wells;
    for (ColorWell* well : inspector().sectionWidget()->findChildren<ColorWell*>())
        wells.push_back(well->accessibleName());
    EXPECT_EQ(wells, (std::vector<QString>{QStringLiteral("Top"), QStringLiteral("Bottom")}));
}

TEST_F(BackgroundKinds, AnEditedMeshChoosesNoPresetUntilItsValuesAreAPresetsAgain)
{
    open(preset(BackgroundPreset::meshPresets(), "Ocean"));
    QPointer<SettingSlider> vignette = inspector().sectionWidget()->findChild<SettingSlider*>();
    vignette->slider()->setValueFromAssistant(0.255);
    EXPECT_TRUE(selectedPresetNames().empty());
    EXPECT_EQ(vignette->formattedValue(), "25%");
    EXPECT_EQ(std::get<CanvasBackground::Mesh>(background().value).mesh.vignette, 0.255);
    EXPECT_EQ(inspector().sectionWidget()->findChild<SettingSlider*>(), vignette.data()) << "the slider lives on";

    vignette->slider()->setValueFromAssistant(0.25);
    EXPECT_EQ(selectedPresetNames(), std::vector<QString>{QStringLiteral("Ocean")});

    // A colour edit unmarks it too.
    inspector().setMeshColor(2, {0.1, 0.1, 0.1, 1});
    EXPECT_TRUE(selectedPresetNames().empty());
    // Edits for a colour the mesh doesn't have, or while the background is no mesh, are dropped.
    const CanvasBackground before = background();
    inspector().setMeshColor(4, {1, 1, 1, 1});
    EXPECT_EQ(background(), before);
    inspector().setBackground(solid(0, 0, 0));
    inspector().setMeshColor(0, {1, 1, 1, 1});
    inspector().setMesh(std::get<CanvasBackground::Mesh>(before.value).mesh);
    EXPECT_EQ(background(), solid(0, 0, 0));
}

TEST_F(BackgroundKinds, ADragOfTheVignetteIsOneUndoStepWhenItEnds)
{
    open(preset(BackgroundPreset::meshPresets(), "Sunset"));
    auto* vignette = inspector().sectionWidget()->findChild<SettingSlider*>();
    for (double value : {0.4, 0.5, 0.6})
        vignette->slider()->setValueFromAssistant(value);
    EXPECT_EQ(undoSteps(), 0u);
    emit vignette->dragEnded();
    EXPECT_EQ(undoSteps(), 1u);
    document->undo();
    EXPECT_EQ(background(), preset(BackgroundPreset::meshPresets(), "Sunset"));
    EXPECT_EQ(vignette->formattedValue(), "30%");
}

TEST_F(BackgroundKinds, TappingTheChosenKindWritesNothing)
{
    ProceduralBackground edited = std::get<CanvasBackground::Mesh>(preset(BackgroundPreset::meshPresets(), "Candy").value).mesh;
    edited.vignette = 0.9;
    const struct {
        const char* name;
        CanvasBackground background;
        BackgroundCategory tapped;
    } cases[] = {
        {"custom solid", solid(0.3, 0.6, 0.1), BackgroundCategory::solid},
        {"edited mesh", CanvasBackground{CanvasBackground::Mesh{edited}}, BackgroundCategory::gradient},
        {"gradient", preset(BackgroundPreset::gradientPresets(), "Blue to Teal"), BackgroundCategory::gradient},
        {"image", image("media/photo.png"), BackgroundCategory::image},
        {"wallpaper", CanvasBackground{CanvasBackground::Wallpaper{"user/sky.png"}}, BackgroundCategory::wallpaper},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_inspector.reset();
        open(c.background);
        writes = 0;
        tapCategory(c.tapped);
        settle();
        EXPECT_EQ(writes, 0);
        EXPECT_EQ(undoSteps(), 0u);
        EXPECT_EQ(background(), c.background);
    }
}

TEST_F(BackgroundKinds, GoingBackToAKindStartsFromItsFirstPreset)
{
    open(solid(0.3, 0.6, 0.1));
    tapCategory(BackgroundCategory::wallpaper);
    EXPECT_EQ(inspector().selectedCategory(), BackgroundCategory::wallpaper);
    EXPECT_EQ(inspector().section(), Section::wallpapers);
    EXPECT_EQ(background(), solid(0.3, 0.6, 0.1)) << "choosing Wallpaper changes nothing yet";

    tapCategory(BackgroundCategory::solid);
    EXPECT_EQ(background(), BackgroundPreset::solidPresets().front().background);
    EXPECT_FALSE(inspector().isChoosingWallpaper());
    EXPECT_EQ(inspector().section(), Section::solid);
    std::vector<QString> swatches;
    for (SwatchTile* tile : inspector().presetTiles())
        if (tile->isSelected())
            swatches.push_back(tile->accessibleName());
    EXPECT_EQ(swatches, std::vector<QString>{QStringLiteral("Near Black")});

    // A new panel shows the stored kind, with no choice under way.
    tapCategory(BackgroundCategory::image);
    m_inspector.reset();
    EXPECT_EQ(inspector().selectedCategory(), BackgroundCategory::solid);
}

TEST_F(BackgroundKinds, PickedColoursAreStoredWithTheirOpacityAndEachWellWritesItsOwnColour)
{
    const QColor halfRed(255, 0, 0, 128);
    using Colors = std::vector<ColorComponents>;
    // Every colour of a background, in order.
    const auto colors = [](const CanvasBackground& b) -> Colors {
        if (const auto* s = std::get_if<CanvasBackground::Solid>(&b.value))
            return {s->color};
        if (const auto* g = std::get_if<CanvasBackground::Gradient>(&b.value))
            return {g->top, g->bottom};
        return std::get<CanvasBackground::Mesh>(b.value).mesh.colors;
    };
    const struct {
        const char* name;
        CanvasBackground start;
        std::size_t well;
    } cases[] = {
        {"Color", solid(0, 0, 1), 0},
        {"Top", preset(BackgroundPreset::gradientPresets(), "Violet to Rose"), 0},
        {"Bottom", preset(BackgroundPreset::gradientPresets(), "Violet to Rose"), 1},
        {"mesh colour 3", preset(BackgroundPreset::meshPresets(), "Graphite"), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_inspector.reset();
        open(c.start);
        ColorWell* well = inspector().sectionWidget()->findChildren<ColorWell*>()[qsizetype(c.well)];
        well->openPicker();
        ASSERT_NE(well->picker(), nullptr);
        well->picker()->setCurrentColor(halfRed);
        ASSERT_EQ(background().value.index(), c.start.value.index());
        Colors stored = colors(background());
        EXPECT_NEAR(stored[c.well].red, 1, 1.0 / 255);
        EXPECT_NEAR(stored[c.well].green, 0, 1.0 / 255);
        EXPECT_NEAR(stored[c.well].opacity, 0.5, 1.0 / 255);
        stored[c.well] = colors(c.start)[c.well];
        EXPECT_EQ(stored, colors(c.start)) << "the other colours stay";
        well->picker()->close();
    }
}

TEST_F(BackgroundKinds, AMeshOfAnyLengthShowsOneWellPerColour)
{
    for (std::size_t count : {2u, 4u, 6u}) {
        SCOPED_TRACE(count);
        m_inspector.reset();
        ProceduralBackground mesh = std::get<CanvasBackground::Mesh>(preset(BackgroundPreset::meshPresets(), "Sunset").value).mesh;
        mesh.colors.resize(count, ColorComponents{0.5, 0.5, 0.5, 1});
        open(CanvasBackground{CanvasBackground::Mesh{mesh}});
        EXPECT_EQ(inspector().sectionWidget()->findChildren<ColorWell*>().size(), qsizetype(count));
    }
}

} // namespace
} // namespace pal::testing
