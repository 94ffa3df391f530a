#include "features/decorations/background/BackgroundPreset.h"

#include <array>
#include <vector>

namespace pal {
namespace {

ColorComponents rgb(double red, double green, double blue)
{
    return {red, green, blue, 1.0};
}

BackgroundPreset solid(std::string id, std::string name, ColorComponents color)
{
    return {std::move(id), std::move(name), CanvasBackground{CanvasBackground::Solid{color}}};
}

BackgroundPreset gradient(std::string id, std::string name, ColorComponents first, ColorComponents second)
{
    return {std::move(id), std::move(name), CanvasBackground{CanvasBackground::Gradient{first, second}}};
}

BackgroundPreset mesh(std::string id, std::string name, std::int64_t seed, double intensity, double blur,
                      double grain, double vignette, std::vector<ColorComponents> colors)
{
    return {std::move(id), std::move(name),
            CanvasBackground{CanvasBackground::Mesh{
                ProceduralBackground{seed, std::move(colors), intensity, blur, grain, vignette}}}};
}

} // namespace

std::span<const BackgroundPreset> BackgroundPreset::solidPresets()
{
    static const std::array presets{
        solid("solid-near-black", "Near Black", rgb(0.05, 0.05, 0.07)),
        solid("solid-paper", "Paper", rgb(0.95, 0.95, 0.96)),
    };
    return presets;
}

std::span<const BackgroundPreset> BackgroundPreset::gradientPresets()
{
    static const std::array presets{
        gradient("gradient-ice-violet", "Ice to Violet", rgb(0.56, 0.79, 1.0), rgb(0.43, 0.29, 1.0)),
        gradient("gradient-violet-rose", "Violet to Rose", rgb(0.36, 0.2, 0.85), rgb(0.85, 0.3, 0.55)),
        gradient("gradient-blue-teal", "Blue to Teal", rgb(0.05, 0.5, 0.9), rgb(0.05, 0.85, 0.75)),
        gradient("gradient-amber-rose", "Amber to Rose", rgb(0.95, 0.55, 0.15), rgb(0.85, 0.15, 0.35)),
    };
    return presets;
}

std::span<const BackgroundPreset> BackgroundPreset::meshPresets()
{
    // A function-local static: built once, on first use, safely from any thread.
    static const std::array presets{
        mesh("mesh-violet-bloom", "Violet Bloom", 1001, 0.45, 0.4, 0.15, 0.25,
             {rgb(0.56, 0.79, 1.0), rgb(0.86, 0.55, 1.0), rgb(0.43, 0.29, 1.0), rgb(0.05, 0.05, 0.08)}),
        mesh("mesh-sunset", "Sunset", 1002, 0.5, 0.4, 0.15, 0.3,
             {rgb(1.0, 0.78, 0.4), rgb(1.0, 0.62, 0.35), rgb(1.0, 0.35, 0.55), rgb(0.16, 0.06, 0.19)}),
        mesh("mesh-ocean", "Ocean", 1003, 0.45, 0.4, 0.15, 0.25,
             {rgb(0.55, 0.92, 0.8), rgb(0.12, 0.71, 0.79), rgb(0.14, 0.38, 0.85), rgb(0.04, 0.08, 0.19)}),
        mesh("mesh-candy", "Candy", 1004, 0.55, 0.35, 0.15, 0.2,
             {rgb(1.0, 0.31, 0.85), rgb(1.0, 0.88, 0.45), rgb(0.31, 0.85, 1.0), rgb(0.1, 0.06, 0.14)}),
        mesh("mesh-graphite", "Graphite", 1005, 0.2, 0.45, 0.2, 0.3,
             {rgb(0.58, 0.6, 0.66), rgb(0.23, 0.24, 0.27), rgb(0.43, 0.45, 0.49), rgb(0.09, 0.09, 0.11)}),
        mesh("mesh-tidepool", "Tidepool", 1006, 0.34, 0.56, 0.08, 0.24,
             {rgb(0.48, 0.78, 0.72), rgb(0.16, 0.46, 0.57), rgb(0.07, 0.18, 0.25), rgb(0.03, 0.06, 0.09)}),
        mesh("mesh-terracotta", "Terracotta", 1007, 0.3, 0.6, 0.12, 0.28,
             {rgb(0.83, 0.55, 0.38), rgb(0.59, 0.28, 0.24), rgb(0.25, 0.13, 0.16), rgb(0.07, 0.05, 0.07)}),
    };
    return presets;
}

std::optional<BackgroundPreset> BackgroundPreset::preset(const CanvasBackground& matching)
{
    for (const auto list : {solidPresets(), gradientPresets(), meshPresets()})
        for (const BackgroundPreset& preset : list)
            if (preset.background == matching)
                return preset;
    return std::nullopt;
}

} // namespace pal
