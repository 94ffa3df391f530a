#include "features/decorations/phone3d/PhoneModel.h"

#include <QVector2D>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

namespace pal {

ModelBounds PhoneModel::bounds() const
{
    if (vertices.empty())
        return {};
    constexpr float inf = std::numeric_limits<float>::infinity();
    ModelBounds box{QVector3D(inf, inf, inf), QVector3D(-inf, -inf, -inf)};
    for (const MeshVertex& vertex : vertices) {
        for (int axis = 0; axis < 3; ++axis) {
            box.min[axis] = std::min(box.min[axis], vertex.position[axis]);
            box.max[axis] = std::max(box.max[axis], vertex.position[axis]);
        }
    }
    return box;
}

namespace {

// Sizes in centimetres, close to a large modern phone.
constexpr float bodyHalfWidth = 3.88f;
constexpr float bodyHalfHeight = 8.035f;
constexpr float bodyHalfDepth = 0.415f;
constexpr float bodyCornerSize = 1.45f;
constexpr float bodyCornerExponent = 3.4f; // above 2 the corner flows into the sides without a kink
constexpr float bodyEdgeRadius = 0.2f;
constexpr float displayInset = 0.33f;
constexpr int cornerSteps = 14;

struct OutlinePoint {
    QVector2D point;
    QVector2D normal; // outwards
};

// A closed convex outline made of four corner arcs, counter-clockwise from the right side; the
// straight sides join one arc's last point to the next arc's first.
struct Outline {
    std::vector<OutlinePoint> points; // corner q holds points [q * (steps + 1), (q + 1) * (steps + 1))
    std::array<QVector2D, 4> cornerCentres;
    int steps = 0;
};

// A rounded rectangle centred on the origin whose corners are superellipse quarters of the given
// size; exponent 2 gives circular corners, larger ones let the corner flow into the sides.
Outline roundedOutline(float halfWidth, float halfHeight, float cornerSize, float exponent, int steps)
{
    constexpr std::array<std::array<float, 2>, 4> quadrants{{{1, 1}, {-1, 1}, {-1, -1}, {1, -1}}};
    const auto shaped = [](double value, double power) {
        return float(std::copysign(std::pow(std::abs(value), power), value));
    };
    Outline outline;
    outline.steps = steps;
    outline.points.reserve(std::size_t(4 * (steps + 1)));
    for (int q = 0; q < 4; ++q) {
        const QVector2D centre(quadrants[q][0] * (halfWidth - cornerSize), quadrants[q][1] * (halfHeight - cornerSize));
        outline.cornerCentres[std::size_t(q)] = centre;
        for (int k = 0; k <= steps; ++k) {
            const double angle = (q + double(k) / steps) * std::numbers::pi / 2;
            const double c = std::cos(angle), s = std::sin(angle);
            const QVector2D offset(shaped(c, 2.0 / exponent), shaped(s, 2.0 / exponent));
            const QVector2D normal(shaped(c, 2.0 * (exponent - 1) / exponent),
                                   shaped(s, 2.0 * (exponent - 1) / exponent));
            outline.points.push_back({centre + offset * cornerSize, normal.normalized()});
        }
    }
    return outline;
}

// Where an outline lies in space: u and v span its plane, w is its height direction.
struct Placement {
    QVector3D origin;
    QVector3D u{1, 0, 0};
    QVector3D v{0, 1, 0};
    QVector3D w{0, 0, 1};

    QVector3D at(QVector2D p, float height) const { return origin + u * p.x() + v * p.y() + w * height; }
    QVector3D at(const OutlinePoint& p, float offset, float height) const
    {
        return at(p.point + p.normal * offset, height);
    }
    QVector3D direction(const OutlinePoint& p, float outwards, float up) const
    {
        return (u * p.normal.x() * outwards + v * p.normal.y() * outwards + w * up).normalized();
    }
};

// One ring of a swept surface: the outline moved along its normals by `offset` and lifted by
// `height`, with the surface normal (outwards, up) in the outline's normal plane.
struct ProfilePoint {
    float offset;
    float height;
    float outwards;
    float up;
};

using Profile = std::vector<ProfilePoint>;

// A quarter-circle piece of a profile, from angle `from` to `to` in degrees (0 points outwards,
// 90 up), around (centreOffset, centreHeight).
Profile arc(float centreOffset, float centreHeight, float radius, float from, float to, int steps)
{
    Profile profile;
    for (int k = 0; k <= steps; ++k) {
        const double angle = (from + (to - from) * double(k) / steps) * std::numbers::pi / 180.0;
        const float c = float(std::cos(angle)), s = float(std::sin(angle));
        profile.push_back({centreOffset + radius * c, centreHeight + radius * s, c, s});
    }
    return profile;
}

Profile joined(std::initializer_list<Profile> pieces)
{
    Profile all;
    for (const Profile& piece : pieces)
        for (const ProfilePoint& point : piece)
            if (all.empty() || point.offset != all.back().offset || point.height != all.back().height)
                all.push_back(point);
    return all;
}

class MeshBuilder {
public:
    int addPart(std::string name, SurfaceMaterial material, bool onFrontPlane = false)
    {
        m_parts.push_back({std::move(name), std::move(material), onFrontPlane, {}});
        return int(m_parts.size()) - 1;
    }

    std::uint32_t addVertex(QVector3D position, QVector3D normal, QVector2D uv = {})
    {
        m_model.vertices.push_back({position, normal, uv});
        return std::uint32_t(m_model.vertices.size() - 1);
    }

    // Winds the triangle counter-clockwise as seen from the side its vertex normals point to, so
    // back faces can be culled; drops triangles without area.
    void addTriangle(int part, std::uint32_t a, std::uint32_t b, std::uint32_t c)
    {
        const auto& v = m_model.vertices;
        const QVector3D face = QVector3D::crossProduct(v[b].position - v[a].position, v[c].position - v[a].position);
        if (face.lengthSquared() < 1e-14f)
            return;
        if (QVector3D::dotProduct(face, v[a].normal + v[b].normal + v[c].normal) < 0)
            std::swap(b, c);
        m_parts[std::size_t(part)].indices.insert(m_parts[std::size_t(part)].indices.end(), {a, b, c});
    }

    // The surface swept by the profile along the closed outline.
    void addSweep(int part, const Placement& at, const Outline& outline, const Profile& profile)
    {
        const std::size_t n = outline.points.size();
        std::vector<std::uint32_t> previous;
        for (const ProfilePoint& step : profile) {
            std::vector<std::uint32_t> ring;
            ring.reserve(n);
            for (const OutlinePoint& point : outline.points)
                ring.push_back(addVertex(at.at(point, step.offset, step.height), at.direction(point, step.outwards, step.up)));
            if (!previous.empty()) {
                for (std::size_t i = 0; i < n; ++i) {
                    const std::size_t j = (i + 1) % n;
                    addTriangle(part, previous[i], previous[j], ring[j]);
                    addTriangle(part, previous[i], ring[j], ring[i]);
                }
            }
            previous = std::move(ring);
        }
    }

    // The flat band between two offsets of the outline at one height, facing +w or -w.
    void addBand(int part, const Placement& at, const Outline& outline, float outer, float inner, float height, float facing)
    {
        const std::size_t n = outline.points.size();
        const QVector3D normal = at.w * facing;
        std::vector<std::uint32_t> outside, inside;
        for (const OutlinePoint& point : outline.points) {
            outside.push_back(addVertex(at.at(point, outer, height), normal));
            inside.push_back(addVertex(at.at(point, inner, height), normal));
        }
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t j = (i + 1) % n;
            addTriangle(part, outside[i], outside[j], inside[j]);
            addTriangle(part, outside[i], inside[j], inside[i]);
        }
    }

    // The flat face inside the outline (moved by `offset`): a fan round each corner centre, a
    // rectangle along each side and one in the middle. Compact triangles, because long thin ones
    // cost a rasteriser far more than their area.
    void addCap(int part, const Placement& at, const Outline& outline, float offset, float height, float facing,
                const std::function<QVector2D(QVector3D)>& uvOf = {})
    {
        const QVector3D normal = at.w * facing;
        const auto vertex = [&](QVector3D position) {
            return addVertex(position, normal, uvOf ? uvOf(position) : QVector2D());
        };
        std::array<std::uint32_t, 4> centre{};
        for (std::size_t q = 0; q < 4; ++q)
            centre[q] = vertex(at.at(outline.cornerCentres[q], height));
        std::vector<std::uint32_t> rim;
        for (const OutlinePoint& point : outline.points)
            rim.push_back(vertex(at.at(point, offset, height)));
        const auto corner = [&](std::size_t q, int k) { return rim[q * std::size_t(outline.steps + 1) + std::size_t(k)]; };
        for (std::size_t q = 0; q < 4; ++q) {
            const std::size_t next = (q + 1) % 4;
            for (int k = 0; k < outline.steps; ++k)
                addTriangle(part, centre[q], corner(q, k), corner(q, k + 1));
            addTriangle(part, centre[q], corner(q, outline.steps), corner(next, 0));
            addTriangle(part, centre[q], corner(next, 0), centre[next]);
        }
        addTriangle(part, centre[0], centre[1], centre[2]);
        addTriangle(part, centre[0], centre[2], centre[3]);
    }

    // A rounded-edged boss standing on a surface: straight sides from `base` up to `top`, the top
    // edge rounded with `edgeRadius`, and a flat top; with an inset, the top is a band of topPart
    // round an inner face of insetPart (a lens in its ring).
    void addBoss(int sidePart, int topPart, const Placement& at, const Outline& outline, float base, float top,
                 float edgeRadius, float inset = 0, int insetPart = -1)
    {
        addSweep(sidePart, at, outline,
                 joined({Profile{{0, base, 1, 0}}, arc(-edgeRadius, top - edgeRadius, edgeRadius, 0, 90, 3)}));
        if (insetPart < 0) {
            addCap(topPart, at, outline, -edgeRadius, top, 1);
            return;
        }
        addBand(topPart, at, outline, -edgeRadius, -inset, top, 1);
        addCap(insetPart, at, outline, -inset, top, 1);
    }

    PhoneModel finish()
    {
        for (PendingPart& part : m_parts) {
            const auto first = std::uint32_t(m_model.indices.size());
            m_model.indices.insert(m_model.indices.end(), part.indices.begin(), part.indices.end());
            m_model.parts.push_back({std::move(part.name), std::move(part.material), first,
                                     std::uint32_t(part.indices.size()), part.onFrontPlane});
        }
        m_parts.clear();
        return std::move(m_model);
    }

private:
    struct PendingPart {
        std::string name;
        SurfaceMaterial material;
        bool onFrontPlane;
        std::vector<std::uint32_t> indices;
    };
    PhoneModel m_model;
    std::vector<PendingPart> m_parts;
};

SurfaceMaterial litMaterial(std::string name, QColor color, double roughness, double metalness, double studio = 1)
{
    SurfaceMaterial material;
    material.name = std::move(name);
    material.diffuseColor = color;
    material.roughness = roughness;
    material.metalness = metalness;
    material.studioReflection = studio;
    return material;
}

} // namespace

PhoneModel buildPhoneModel()
{
    MeshBuilder mesh;
    const int frame = mesh.addPart("frame", litMaterial("titanium", QColor(120, 118, 114), 0.28, 1.0));
    const int frontGlass = mesh.addPart("front glass", litMaterial("black glass", QColor(6, 6, 7), 0.08, 0.0));
    const int backGlass = mesh.addPart("back glass", litMaterial("frosted glass", QColor(44, 44, 46), 0.55, 0.0, 0.6));
    SurfaceMaterial display;
    display.name = std::string(displayMaterialName);
    display.lightingModel = LightingModel::constant;
    display.diffuseColor = Qt::black;
    const int screen = mesh.addPart("display", display, true);
    const int pill = mesh.addPart("camera pill", litMaterial("black glass", QColor(2, 2, 2), 0.1, 0.0), true);
    const int lens = mesh.addPart("lenses", litMaterial("lens glass", QColor(8, 9, 14), 0.05, 0.0));

    const Placement body;
    const Outline outline = roundedOutline(bodyHalfWidth, bodyHalfHeight, bodyCornerSize, bodyCornerExponent, cornerSteps);
    const float r = bodyEdgeRadius;
    const float d = bodyHalfDepth;

    // Front glass rolls into the frame, the frame runs round the flat sides, the back glass rolls in.
    mesh.addSweep(frontGlass, body, outline, arc(-r, -d + r, r, -90, -62, 2));
    mesh.addSweep(frame, body, outline,
                  joined({arc(-r, -d + r, r, -62, 0, 3), arc(-r, d - r, r, 0, 62, 3)}));
    mesh.addSweep(backGlass, body, outline, arc(-r, d - r, r, 62, 90, 2));
    mesh.addBand(frontGlass, body, outline, -r, -displayInset, -d, -1);
    mesh.addCap(backGlass, body, outline, -r, d, 1);

    // The display, facing -z. Seen from the front, screen right is -x, so u runs from +x to -x.
    const float displayLeft = bodyHalfWidth - displayInset;
    const float displayTop = bodyHalfHeight - displayInset;
    mesh.addCap(screen, body, outline, -displayInset, -d, -1, [&](QVector3D p) {
        return QVector2D((displayLeft - p.x()) / (2 * displayLeft), (displayTop - p.y()) / (2 * displayTop));
    });

    // The camera pill at the top of the display, drawn over it.
    const Placement pillAt{QVector3D(0, displayTop - 0.6f, 0)};
    mesh.addCap(pill, pillAt, roundedOutline(0.62f, 0.18f, 0.18f, 2, 10), 0, -d, -1);

    // Buttons: action and volume on the left of the front view (+x), power on the right (-x).
    const auto button = [&](float side, float centreY, float halfLength) {
        const Placement at{QVector3D(side * bodyHalfWidth, centreY, 0), QVector3D(0, 1, 0), QVector3D(0, 0, 1),
                           QVector3D(side, 0, 0)};
        mesh.addBoss(frame, frame, at, roundedOutline(halfLength, 0.16f, 0.16f, 2, 8), -0.05f, 0.06f, 0.035f);
    };
    button(1, 5.3f, 0.32f);
    button(1, 3.75f, 0.62f);
    button(1, 2.2f, 0.62f);
    button(-1, 3.2f, 0.9f);

    // Camera plateau on the back, top left as seen from behind (-x), with three lenses.
    const Placement plateauAt{QVector3D(-(bodyHalfWidth - 2.05f), bodyHalfHeight - 2.1f, 0)};
    mesh.addBoss(backGlass, backGlass, plateauAt, roundedOutline(1.8f, 1.85f, 0.95f, 3.4f, 12), d - 0.05f, d + 0.1f, 0.05f);
    for (const QVector2D centre : {QVector2D(0.85f, 0.9f), QVector2D(0.85f, -0.9f), QVector2D(-0.85f, 0)}) {
        const Placement lensAt{plateauAt.origin + QVector3D(centre.x(), centre.y(), 0)};
        mesh.addBoss(frame, frame, lensAt, roundedOutline(0.7f, 0.7f, 0.7f, 2, 16), d + 0.05f, d + 0.22f, 0.04f, 0.16f,
                     lens);
    }

    return mesh.finish();
}

} // namespace pal
