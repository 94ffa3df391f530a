#pragma once
// What fills the canvas behind the recording.

#include "project/ColorComponents.h"
#include "project/Json.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace pal {

// Parameters of a procedurally drawn mesh of soft colour blobs; equal records draw the same picture.
struct ProceduralBackground {
    std::int64_t seed = 0;
    std::vector<ColorComponents> colors;
    double intensity = 0;
    double blur = 0;
    double grain = 0;
    double vignette = 0;

    bool operator==(const ProceduralBackground&) const = default;
};

struct CanvasBackground {
    struct Wallpaper {
        std::string identifier; // resolved to an image by the wallpaper catalog
        bool operator==(const Wallpaper&) const = default;
    };
    struct Solid {
        ColorComponents color;
        bool operator==(const Solid&) const = default;
    };
    // Vertical linear gradient.
    struct Gradient {
        ColorComponents top;
        ColorComponents bottom;
        bool operator==(const Gradient&) const = default;
    };
    struct Mesh {
        ProceduralBackground mesh;
        bool operator==(const Mesh&) const = default;
    };
    struct Image {
        std::string path; // relative to the project package
        bool operator==(const Image&) const = default;
    };

    // Alternatives in case order; the JSON case keys follow the same order.
    std::variant<Wallpaper, Solid, Gradient, Mesh, Image> value;

    bool operator==(const CanvasBackground&) const = default;
};

void readJson(const Json& j, ProceduralBackground& out);
Json writeJson(const ProceduralBackground& mesh);
// One case key ("wallpaper", "solid", "gradient", "mesh" or "image") holding the payload under
// "_0" (and "_1" for a gradient). With several case keys the first in that order wins.
void readJson(const Json& j, CanvasBackground& out);
Json writeJson(const CanvasBackground& background);

} // namespace pal

template <>
struct std::hash<pal::ProceduralBackground> {
    std::size_t operator()(const pal::ProceduralBackground& mesh) const noexcept;
};

template <>
struct std::hash<pal::CanvasBackground> {
    std::size_t operator()(const pal::CanvasBackground& background) const noexcept;
};
