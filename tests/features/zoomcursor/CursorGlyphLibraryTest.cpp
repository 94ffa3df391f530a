#include "features/zoomcursor/cursor/CursorGlyphLibrary.h"
#include "features/zoomcursor/cursor/CursorGlyphView.h"
#include "features/zoomcursor/cursor/CursorStyleThumbnail.h"
#include "ui/tokens/Theme.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

namespace pal {
namespace {

constexpr std::array allTypes{CursorType::arrow,           CursorType::pointingHand, CursorType::iBeam,
                              CursorType::resizeLeftRight, CursorType::resizeUpDown, CursorType::other};

// A resource folder holding the given glyph files.
class ResourceFolder {
public:
    ResourceFolder() { EXPECT_TRUE(m_dir.isValid()); }

    void add(CursorStyleID style, CursorVariant variant, const std::string& contents)
    {
        const auto file = path() / CursorGlyphLibrary::relativePath(style, variant);
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << contents;
    }
    std::filesystem::path path() const { return m_dir.path().toStdString(); }

private:
    QTemporaryDir m_dir;
};

// A glyph file whose body is one rectangle of the given width, so tests can tell files apart.
std::string bodyOfWidth(double width)
{
    return R"(<svg><rect class="cursor-body" fill="currentColor" x="0" y="0" height="4" width=")"
           + std::to_string(width) + R"("/></svg>)";
}

// The area a layer inks at the scale and offset: fills as they are, strokes widened.
QPainterPath inkedArea(const CursorGlyphLayer& layer, double scale, QPointF offset = {})
{
    QPainterPath area;
    area.setFillRule(Qt::WindingFill);
    for (const auto& primitive : layer.primitives) {
        const QPainterPath path = primitive.shape.path(scale, offset);
        if (primitive.paint.kind == CursorPrimitivePaint::Kind::fill) {
            area.addPath(path);
            continue;
        }
        QPainterPathStroker stroker;
        stroker.setWidth(primitive.paint.width * scale);
        stroker.setCapStyle(Qt::FlatCap);
        stroker.setJoinStyle(Qt::SvgMiterJoin);
        stroker.setMiterLimit(10);
        area.addPath(stroker.createStroke(path));
    }
    return area;
}

double bodyWidth(const CursorGlyph* glyph)
{
    return glyph == nullptr || glyph->body.primitives.empty()
               ? -1
               : std::get<CursorRectShape>(glyph->body.primitives[0].shape.geometry).size.width();
}

TEST(CursorGlyphLibrary, MissingShapesFallBackToTheStylesArrow)
{
    ResourceFolder folder;
    folder.add(CursorStyleID::blob, CursorVariant::arrow, bodyOfWidth(1));
    folder.add(CursorStyleID::classic, CursorVariant::arrow, bodyOfWidth(2));
    folder.add(CursorStyleID::classic, CursorVariant::text, bodyOfWidth(3));
    folder.add(CursorStyleID::classic, CursorVariant::resize, bodyOfWidth(4));
    folder.add(CursorStyleID::needle, CursorVariant::pointer, bodyOfWidth(5));
    const CursorGlyphLibrary library(folder.path());

    for (const CursorType type : allTypes) {
        SCOPED_TRACE(std::string(rawValue(type)));
        const CursorGlyph* blob = library.glyph(CursorStyleID::blob, type);
        EXPECT_EQ(bodyWidth(blob), 1);
        ASSERT_NE(blob, nullptr);
        EXPECT_EQ(blob->hotspot, QPointF(3, 3));
        // A style without files draws nothing of its own.
        EXPECT_EQ(library.glyph(CursorStyleID::toy, type), nullptr);
    }

    const struct {
        CursorStyleID style;
        CursorType type;
        double width; // -1: no glyph
        QPointF hotspot;
    } cases[] = {
        {CursorStyleID::classic, CursorType::arrow, 2, {4, 3}},
        {CursorStyleID::classic, CursorType::other, 2, {4, 3}},
        {CursorStyleID::classic, CursorType::pointingHand, 2, {4, 3}},
        {CursorStyleID::classic, CursorType::iBeam, 3, {16, 16}},
        {CursorStyleID::classic, CursorType::resizeLeftRight, 4, {16, 16}},
        {CursorStyleID::classic, CursorType::resizeUpDown, 4, {16, 16}},
        {CursorStyleID::needle, CursorType::pointingHand, 5, {11.8, 5.2}},
        {CursorStyleID::needle, CursorType::arrow, -1, {}},
        {CursorStyleID::needle, CursorType::iBeam, -1, {}},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(std::string(rawValue(t.style)) + " " + std::string(rawValue(t.type)));
        const CursorGlyph* glyph = library.glyph(t.style, t.type);
        EXPECT_EQ(bodyWidth(glyph), t.width);
        if (glyph != nullptr) {
            EXPECT_EQ(glyph->hotspot, t.hotspot);
        }
    }
    EXPECT_EQ(library.glyph(CursorStyleID::classic, CursorType::resizeLeftRight),
              library.glyph(CursorStyleID::classic, CursorType::resizeUpDown));
}

TEST(CursorGlyphLibrary, AnEmptyGlyphIsKeptWhileBrokenFilesLeaveGaps)
{
    ResourceFolder folder;
    folder.add(CursorStyleID::toy, CursorVariant::arrow, bodyOfWidth(1));
    folder.add(CursorStyleID::toy, CursorVariant::pointer, R"(<svg><path fill="currentColor" d="M 0 0 L 4 4 L 0 4 Z"/></svg>)");
    folder.add(CursorStyleID::toy, CursorVariant::text, R"(<svg><rect class="cursor-body" fill="currentColor")");
    // A folder where a file should be is not a file.
    std::filesystem::create_directories(folder.path() / CursorGlyphLibrary::relativePath(CursorStyleID::toy, CursorVariant::resize));
    const CursorGlyphLibrary library(folder.path());

    const CursorGlyph* pointer = library.glyph(CursorStyleID::toy, CursorType::pointingHand);
    ASSERT_NE(pointer, nullptr);
    EXPECT_TRUE(pointer->body.primitives.empty());
    EXPECT_EQ(pointer->hotspot, QPointF(12.5, 5.4));
    EXPECT_EQ(bodyWidth(library.glyph(CursorStyleID::toy, CursorType::iBeam)), 1);
    EXPECT_EQ(bodyWidth(library.glyph(CursorStyleID::toy, CursorType::resizeUpDown)), 1);
    EXPECT_EQ(library.variantGlyph(CursorStyleID::toy, CursorVariant::text), nullptr);
}

TEST(CursorGlyphLibrary, WithoutAResourceFolderThereAreNoGlyphs)
{
    const CursorGlyphLibrary library(std::nullopt);
    const QTemporaryDir emptyFolder;
    const CursorGlyphLibrary empty(std::filesystem::path(emptyFolder.path().toStdString()));
    for (const CursorStyleID style : allCases<CursorStyleID>())
        for (const CursorType type : allTypes) {
            EXPECT_EQ(library.glyph(style, type), nullptr);
            EXPECT_EQ(empty.glyph(style, type), nullptr);
        }
}

// The shipped artwork: every style draws every variant, inside the design box, with an outline
// under its body and its hot spot on the body (the tip of the arrow and of the finger, the
// middle of the centred shapes).
TEST(CursorGlyphLibrary, TheProgramsOwnStylesDrawEveryShapeFromItsHotSpot)
{
    const CursorGlyphLibrary& library = CursorGlyphLibrary::shared();
    for (const CursorStyleID style : allCases<CursorStyleID>()) {
        for (const CursorVariant variant : allCases<CursorVariant>()) {
            SCOPED_TRACE(CursorGlyphLibrary::relativePath(style, variant).string());
            const CursorGlyph* glyph = library.variantGlyph(style, variant);
            ASSERT_NE(glyph, nullptr);
            EXPECT_EQ(glyph->hotspot, CursorGlyphLibrary::hotspot(style, variant));
            EXPECT_FALSE(glyph->outline.primitives.empty());
            EXPECT_FALSE(glyph->body.primitives.empty());
            EXPECT_TRUE(QRectF(0, 0, 32, 32).contains(glyph->bounds()));
            // Some body point lies within half a unit of the hot spot.
            const QPointF h = glyph->hotspot;
            EXPECT_TRUE(inkedArea(glyph->body, 1.0).intersects(QRectF(h.x() - 0.5, h.y() - 0.5, 1, 1)));
        }
    }
    // Each kind of paint is used by some style: a gradient body and detail marks.
    EXPECT_TRUE(library.variantGlyph(CursorStyleID::toy, CursorVariant::arrow)->hasBodyGradient());
    EXPECT_TRUE(library.variantGlyph(CursorStyleID::confetti, CursorVariant::arrow)->detail.has_value());
}

TEST(CursorGlyphLibrary, ClassicArrowInRedShowsARedBodyInsideAWhiteOutline)
{
    const CursorGlyph* glyph = CursorGlyphLibrary::shared().glyph(CursorStyleID::classic, CursorType::arrow);
    ASSERT_NE(glyph, nullptr);
    const double scale = 4;
    const double frame = 64 * scale;
    const int side = int(frame);
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    CursorGlyphView{*glyph, scale, Qt::red, Qt::white, 1, 0, glyph->hotspot, frame}.paint(painter);
    painter.end();

    // Where the body and the outline stroke lie, in image pixels.
    const QPointF offset = glyph->hotspot * scale - QPointF(frame / 2, frame / 2);
    const QPainterPath body = inkedArea(glyph->body, scale, offset);
    const QPainterPath outline = inkedArea(glyph->outline, scale, offset);
    int red = 0;
    int white = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const QPointF centre(x + 0.5, y + 0.5);
            if (c == QColor(Qt::red)) {
                ++red;
                EXPECT_TRUE(body.contains(centre)) << x << "," << y;
            } else if (c == QColor(Qt::white)) {
                ++white;
                EXPECT_FALSE(body.contains(centre)) << x << "," << y;
                EXPECT_TRUE(outline.contains(centre)) << x << "," << y;
            } else if (c.alpha() == 255 && !(c.red() == 255 && c.green() == c.blue())) {
                // Opaque pixels are red, white or the two mixed along the body's edge.
                ADD_FAILURE() << "unexpected colour at " << x << "," << y;
            }
        }
    }
    // Most of the body is solid red; the outline is a ring of white around it.
    const double bodyArea = body.boundingRect().width() * body.boundingRect().height() / 2;
    EXPECT_GT(red, 0.7 * bodyArea);
    EXPECT_GT(white, 1000);
    // The arrow's tip is at the hot spot, which sits at the centre of the frame.
    EXPECT_EQ(image.pixelColor(int(frame / 2) + 2, int(frame / 2) + 6), QColor(Qt::red));
}

// The extent of the pixels of one colour.
QRect extentOf(const QImage& image, const QColor& color)
{
    QRect extent;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == color)
                extent = extent.united(QRect(x, y, 1, 1));
    return extent;
}

TEST(CursorStyleThumbnail, CentresTheArrowAtSixtyTwoPercentOfTheTile)
{
    ResourceFolder folder;
    // 20 × 10 units of body, placed off-centre in the design box.
    folder.add(CursorStyleID::bubble, CursorVariant::arrow,
               R"(<svg><rect class="cursor-body" fill="currentColor" x="7" y="3" width="20" height="10"/></svg>)");
    const CursorGlyphLibrary library(folder.path());

    const double size = 36;
    const double dpr = 8;
    QImage image(int(size * dpr), int(size * dpr), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    CursorStyleThumbnail{CursorStyleID::bubble, size}.paint(painter, library);
    painter.end();

    // Scale 0.62 × 36 / 20 = 1.116: the body is 22.32 × 11.16 points, centred in the tile.
    // Lengths through the middle, edge pixels counted by how much darker than the tile they are.
    const QRgb tile = Theme::surfaceRaised().rgba();
    const auto darkness = [&](int x, int y) { return 1.0 - double(qGreen(image.pixel(x, y))) / qGreen(tile); };
    const int middle = image.width() / 2;
    double width = 0, height = 0, weightedX = 0, weightedY = 0;
    for (int i = 0; i < image.width(); ++i) {
        width += darkness(i, middle);
        weightedX += darkness(i, middle) * (i + 0.5);
        height += darkness(middle, i);
        weightedY += darkness(middle, i) * (i + 0.5);
    }
    EXPECT_NEAR(width / dpr, 22.32, 0.02);
    EXPECT_NEAR(height / dpr, 11.16, 0.02);
    EXPECT_NEAR(weightedX / width / dpr, 18, 0.02);
    EXPECT_NEAR(weightedY / height / dpr, 18, 0.02);
    // The tile's background, clipped to its rounded corners.
    EXPECT_EQ(image.pixel(int(3 * dpr), int(18 * dpr)), tile);
    EXPECT_EQ(qAlpha(image.pixel(1, 1)), 0);

    // A style without an arrow shows only the background.
    image.fill(Qt::transparent);
    painter.begin(&image);
    CursorStyleThumbnail{CursorStyleID::classic, size}.paint(painter, library);
    painter.end();
    EXPECT_TRUE(extentOf(image, Qt::black).isNull());
    EXPECT_EQ(image.pixel(int(18 * dpr), int(18 * dpr)), tile);
}

} // namespace
} // namespace pal
