#pragma once
// The 3-D phone as data: triangles grouped into parts, each part drawn with its own material.
// Model units are centimetres; the display faces negative z.

#include <QColor>
#include <QImage>
#include <QVector2D>
#include <QVector3D>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pal {

// The name of the material the recording is shown on; the scene looks for it by this name.
inline constexpr std::string_view displayMaterialName = "pIJKfZsazmcpEiU";

enum class LightingModel {
    constant,        // the diffuse and emission colours as they are, no light
    physicallyBased, // lit by the scene's lights with roughness and metalness
};

// Colours are sRGB; an image, when set, replaces the colour of its property.
struct SurfaceMaterial {
    std::string name;
    LightingModel lightingModel = LightingModel::physicallyBased;
    QColor diffuseColor = Qt::white;
    QImage diffuseImage;
    double diffuseIntensity = 1;
    QColor emissionColor = Qt::black;
    QImage emissionImage;
    double emissionIntensity = 1;
    double roughness = 0.5;
    double metalness = 0;
    // How strongly a lit surface mirrors the soft studio around the phone (a bright panel above
    // left, a strip light to the right, a dim floor), so that metal and glass read as such.
    double studioReflection = 0;
    bool clampsEdges = false; // images are clamped at their edges instead of repeated

    bool operator==(const SurfaceMaterial&) const = default;
};

struct MeshVertex {
    QVector3D position;
    QVector3D normal;
    QVector2D uv; // (0, 0) is the top-left corner of an image
};

// A run of triangles (three indices each) drawn with one material.
struct MeshPart {
    std::string name;
    SurfaceMaterial material;
    std::uint32_t firstIndex = 0;
    std::uint32_t indexCount = 0;
    // The part lies in a plane that the whole model stays behind (the display and the camera
    // pill on the front face), so nothing can cover it while it faces the viewer: it is drawn
    // after the other parts, in order, without depth testing.
    bool onFrontPlane = false;
};

struct ModelBounds {
    QVector3D min;
    QVector3D max;

    QVector3D centre() const { return (min + max) * 0.5f; }
    QVector3D size() const { return max - min; }
};

struct PhoneModel {
    std::vector<MeshVertex> vertices;
    std::vector<std::uint32_t> indices;
    std::vector<MeshPart> parts;

    // The box around every vertex; an empty box at the origin for a model without vertices.
    ModelBounds bounds() const;
};

// Our phone: a rounded titanium-coloured body with flat sides, black front glass around an inset
// display (with the camera pill), side buttons, and a camera plateau with three lenses on the back.
PhoneModel buildPhoneModel();

} // namespace pal
