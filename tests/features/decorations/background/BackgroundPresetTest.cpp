#include "features/decorations/background/BackgroundPreset.h"
#include "features/decorations/background/MeshBackground.h"

#include <gtest/gtest.h>

#include <set>

namespace pal {
namespace {

std::vector<BackgroundPreset> allPresets()
{
    std::vector<BackgroundPreset> all;
    for (const auto list : {BackgroundPreset::solidPresets(), BackgroundPreset::gradientPresets(),
                            BackgroundPreset::meshPresets()})
        all.insert(all.end(), list.begin(), list.end());
    return all;
}

const ProceduralBackground& meshOf(const BackgroundPreset& preset)
{
    return std::get<CanvasBackground::Mesh>(preset.background.value).mesh;
}

const BackgroundPreset& presetWithId(std::string_view id)
{
    for (const auto list : {BackgroundPreset::solidPresets(), BackgroundPreset::gradientPresets(),
                            BackgroundPreset::meshPresets()})
        for (const BackgroundPreset& preset : list)
            if (preset.id == id)
                return preset;
    throw std::invalid_argument("no preset with that id");
}

TEST(BackgroundPreset, CatalogHasTheListsInOrderWithUniqueIdsAndEachPresetMatchesItself)
{
    EXPECT_EQ(BackgroundPreset::solidPresets().size(), 2u);
    EXPECT_EQ(BackgroundPreset::gradientPresets().size(), 4u);
    ASSERT_EQ(BackgroundPreset::meshPresets().size(), 7u);
    EXPECT_EQ(BackgroundPreset::solidPresets()[0].id, "solid-near-black");
    EXPECT_EQ(BackgroundPreset::gradientPresets()[3].name, "Amber to Rose");
    EXPECT_EQ(BackgroundPreset::meshPresets()[6].id, "mesh-terracotta");

    std::set<std::string> ids;
    for (const BackgroundPreset& preset : allPresets()) {
        EXPECT_TRUE(ids.insert(preset.id).second) << preset.id;
        // No two presets share a background, so choosing one and matching finds it again.
        EXPECT_EQ(BackgroundPreset::preset(preset.background), preset) << preset.id;
    }
}

TEST(BackgroundPreset, MatchingIsExact)
{
    const auto solid = [](double opacity) {
        return CanvasBackground{CanvasBackground::Solid{{0.05, 0.05, 0.07, opacity}}};
    };
    ProceduralBackground otherSeed = meshOf(presetWithId("mesh-ocean"));
    otherSeed.seed = 1004;
    ProceduralBackground reordered = meshOf(presetWithId("mesh-ocean"));
    std::swap(reordered.colors[0], reordered.colors[2]);
    auto swapped = std::get<CanvasBackground::Gradient>(presetWithId("gradient-ice-violet").background.value);
    std::swap(swapped.top, swapped.bottom);

    struct Case {
        const char* what;
        CanvasBackground background;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"the near-black colour", solid(1.0), "solid-near-black"},
        {"the near-black colour at 0.99 opacity", solid(0.99), std::nullopt},
        {"ocean with another seed", {CanvasBackground::Mesh{otherSeed}}, std::nullopt},
        {"ocean with its colours reordered", {CanvasBackground::Mesh{reordered}}, std::nullopt},
        {"ice to violet the other way round", {swapped}, std::nullopt},
        {"a wallpaper", {CanvasBackground::Wallpaper{"solid-near-black"}}, std::nullopt},
        {"a picture", {CanvasBackground::Image{"background.png"}}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto found = BackgroundPreset::preset(c.background);
        EXPECT_EQ(found ? std::optional(found->id) : std::nullopt, c.expected) << c.what;
    }
}

TEST(BackgroundPreset, EveryMeshDrawsOnItsFourthColourWithFourBlobsInColoursOneTwoThreeOne)
{
    for (const BackgroundPreset& preset : BackgroundPreset::meshPresets()) {
        const ProceduralBackground& mesh = meshOf(preset);
        const auto palette = meshPalette(mesh);
        EXPECT_EQ(meshBaseColor(palette), mesh.colors[3]) << preset.id;
        const auto blobs = meshBlobs(mesh, QSizeF(1920, 1080));
        ASSERT_EQ(blobs.size(), 4u) << preset.id;
        const std::size_t colourOf[] = {0, 1, 2, 0};
        for (std::size_t i = 0; i < blobs.size(); ++i)
            EXPECT_EQ(blobs[i].color, mesh.colors[colourOf[i]]) << preset.id << " blob " << i;
    }
}

} // namespace
} // namespace pal
