#pragma once
// The procedural mesh background: soft coloured blobs screen-blended on a dark base, blurred,
// colour-boosted, grained and vignetted. A record at a size always gives the same bytes, in the
// preview, in thumbnails and in every exported frame; the pattern scales with the picture (blob
// centres follow the width and height, radii the cell diagonal, blur the height) while the grain
// is laid pixel for pixel.

#include "project/CanvasBackground.h"
#include "imageops/SplitMix64.h"

#include <QImage>
#include <QPointF>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <span>
#include <vector>

namespace pal {

// The colour a mesh without colours is drawn in.
inline constexpr ColorComponents fallbackMeshColor{0.43, 0.29, 1.0, 1.0};

// A background's blur σ in pixels for a blur of 1 on a canvas of the reference height (pictures and
// meshes alike).
inline constexpr double blurSigmaPerUnit = 40.0;

// A number in [low, high], both ends included, from the generator's next values: unbiased over
// the 2^53 + 1 evenly spaced results, and the same bits on every machine.
double drawClosed(imageops::SplitMix64Generator& generator, double low, double high);

// The generator that draws a mesh's blobs.
imageops::SplitMix64Generator meshGenerator(std::int64_t seed);

// The mesh's colours, or the fallback colour alone when it has none.
std::vector<ColorComponents> meshPalette(const ProceduralBackground& mesh);
// The entry of least Rec. 709 luma (opacity ignored; the earlier one on a tie). An empty palette
// gives the fallback colour.
ColorComponents meshBaseColor(std::span<const ColorComponents> palette);
// The palette without the entries equal to the base colour, unless that leaves nothing (or the
// palette has fewer than two entries), when it is the whole palette.
std::vector<ColorComponents> meshBlobColors(std::span<const ColorComponents> palette);

struct MeshBlob {
    QPointF centre; // picture coordinates, y pointing down
    double radius = 0;
    ColorComponents color; // its opacity is the alpha at the centre, falling linearly to 0 at the radius

    bool operator==(const MeshBlob&) const = default;
};

// The blobs in drawing order: 4 on two rows, or 6 on three rows when there are more than three
// blob colours, two columns each, the first row at the bottom.
std::vector<MeshBlob> meshBlobs(const ProceduralBackground& mesh, QSizeF size);

// The finished picture at the size, not cached; a null image for an empty size.
QImage renderMeshBackground(const ProceduralBackground& mesh, QSize size);

// Names the record and the size completely (no hash), so two different records never share a key.
QString meshCacheKey(const ProceduralBackground& mesh, QSize size);

} // namespace pal
