// Writes pictures of every cursor style and variant, the style thumbnails and the system cursor
// images into the folder given on the command line, for a person to look at. Exits non-zero
// when a glyph is missing or a picture could not be written.
#include "features/zoomcursor/cursor/CursorGlyphLibrary.h"
#include "features/zoomcursor/cursor/CursorGlyphView.h"
#include "features/zoomcursor/cursor/CursorStyleThumbnail.h"
#include "features/zoomcursor/cursor/SystemCursorImageRenderer.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>

#include <cstdio>
#include <vector>

namespace {

using namespace pal;

constexpr int cell = 84;
const std::vector<int> sizes{16, 20, 24, 32, 48, 64};

struct Look {
    QColor background;
    QColor tint;
    QColor border;
    double borderMultiplier;
};

const std::vector<Look> looks{
    {QColor(236, 238, 242), Qt::black, Qt::white, 1.0},
    {QColor(30, 32, 36), Qt::black, Qt::white, 1.0},
    {QColor(236, 238, 242), QColor(235, 64, 52), Qt::white, 1.0},
    {QColor(30, 32, 36), QColor(52, 120, 246), Qt::white, 1.5},
    {QColor(236, 238, 242), Qt::white, QColor(20, 20, 20), 1.0},
};

void drawGlyph(QPainter& painter, const CursorGlyph& glyph, QPointF centre, double pixels, const Look& look,
               QPointF anchor)
{
    const double scale = pixels / 32.0;
    const double frame = 64.0 * scale;
    CursorGlyphView view{glyph, scale, look.tint, look.border, look.borderMultiplier, 0, anchor, frame};
    painter.save();
    painter.translate(centre - QPointF(frame / 2, frame / 2));
    view.paint(painter);
    painter.restore();
}

bool save(const QImage& image, const QString& folder, const QString& name)
{
    const QString path = folder + QStringLiteral("/") + name + QStringLiteral(".png");
    if (!image.save(path)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// One row per variant: each size on each look, then the glyph at 128 px with its hot spot marked.
QImage styleSheet(const CursorGlyphLibrary& library, CursorStyleID style, bool& complete)
{
    const int columns = int(sizes.size() * looks.size()) / 2 + 2;
    const int hotspotCell = 2 * cell;
    QImage sheet(columns * cell + hotspotCell, 4 * hotspotCell, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(200, 202, 206));
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const CursorVariant variant : allCases<CursorVariant>()) {
        const int top = int(variant) * hotspotCell;
        const CursorGlyph* glyph = library.variantGlyph(style, variant);
        if (glyph == nullptr) {
            std::fprintf(stderr, "missing glyph %s/%s\n", rawValue(style).data(), rawValue(variant).data());
            complete = false;
            continue;
        }
        QRectF bounds = glyph->bounds();
        int column = 0;
        for (std::size_t l = 0; l < looks.size(); ++l) {
            for (std::size_t i = 0; i < sizes.size(); ++i) {
                // Small sizes on the first looks, the full ladder on the first one.
                if (l > 0 && sizes[i] < 32 && sizes[i] != 20)
                    continue;
                const int x = (column % columns) * cell;
                const int y = top + (column / columns) * cell;
                ++column;
                painter.fillRect(QRect(x + 1, y + 1, cell - 2, cell - 2), looks[l].background);
                drawGlyph(painter, *glyph, QPointF(x + cell / 2.0, y + cell / 2.0), sizes[i], looks[l],
                          bounds.center());
            }
        }
        // The 32-unit design box at 4 pixels a unit, the hot spot marked.
        const int hx = columns * cell;
        painter.fillRect(QRect(hx + 1, top + 1, hotspotCell - 2, hotspotCell - 2), looks[0].background);
        const QPointF box(hx + (hotspotCell - 128) / 2.0, top + (hotspotCell - 128) / 2.0);
        const QPointF hot = box + glyph->hotspot * 4.0;
        drawGlyph(painter, *glyph, hot, 128, looks[0], glyph->hotspot);
        painter.setPen(QPen(QColor(255, 0, 128), 1));
        painter.drawLine(hot - QPointF(8, 0), hot + QPointF(8, 0));
        painter.drawLine(hot - QPointF(0, 8), hot + QPointF(0, 8));
        painter.setPen(QPen(QColor(0, 160, 255, 120), 1, Qt::DashLine));
        painter.drawRect(QRectF(box, QSizeF(128, 128)));
    }
    return sheet;
}

QImage thumbnails()
{
    const double dpr = 2.0;
    const int side = 36;
    QImage sheet(int((6 * (side + 12) + 12) * dpr), int((side + 24) * dpr), QImage::Format_ARGB32_Premultiplied);
    sheet.setDevicePixelRatio(dpr);
    sheet.fill(QColor(24, 25, 28));
    QPainter painter(&sheet);
    for (const CursorStyleID style : allCases<CursorStyleID>()) {
        painter.save();
        painter.translate(12 + int(style) * (side + 12), 12);
        CursorStyleThumbnail{style, double(side)}.paint(painter);
        painter.restore();
    }
    return sheet;
}

// Each shape at each size, plain and bordered, as the overlay shows them (two pixels a point).
QImage systemCursors(bool& complete)
{
    const std::vector<CursorType> types{CursorType::arrow, CursorType::pointingHand, CursorType::iBeam,
                                        CursorType::resizeLeftRight, CursorType::resizeUpDown};
    const std::vector<double> points{12, 16, 20, 28, 40};
    const int c = 96;
    QImage sheet(int(points.size()) * 3 * c, int(types.size()) * c, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(200, 202, 206));
    QPainter painter(&sheet);
    for (std::size_t t = 0; t < types.size(); ++t) {
        for (std::size_t i = 0; i < points.size(); ++i) {
            const struct {
                QColor background;
                ColorComponents tint;
                ColorComponents border;
                double width;
            } variants[] = {
                {QColor(236, 238, 242), {0, 0, 0, 1}, {1, 1, 1, 1}, 0},
                {QColor(236, 238, 242), {0, 0, 0, 1}, {1, 1, 1, 1}, 1},
                {QColor(30, 32, 36), {0.92, 0.25, 0.2, 1}, {1, 1, 1, 1}, 1.5},
            };
            for (std::size_t v = 0; v < 3; ++v) {
                const QRect box(int((i * 3 + v) * c) + 1, int(t * c) + 1, c - 2, c - 2);
                painter.fillRect(box, variants[v].background);
                const auto image = SystemCursorImageRenderer::render(types[t], points[i], 2.0, variants[v].tint,
                                                                     variants[v].border, variants[v].width);
                if (!image) {
                    complete = false;
                    continue;
                }
                // Drawn at its pixel size, as it appears on a screen of scale 2.
                QImage pixels = image->image;
                pixels.setDevicePixelRatio(1.0);
                painter.drawImage(box.center() - QPoint(pixels.width() / 2, pixels.height() / 2), pixels);
            }
        }
    }
    return sheet;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    const CursorGlyphLibrary& library = CursorGlyphLibrary::shared();
    bool complete = true;
    for (const CursorStyleID style : allCases<CursorStyleID>())
        complete &= save(styleSheet(library, style, complete), folder,
                         QStringLiteral("style-") + QString::fromLatin1(rawValue(style)).toLower());
    complete &= save(thumbnails(), folder, QStringLiteral("thumbnails"));
    complete &= save(systemCursors(complete), folder, QStringLiteral("system-cursors"));
    return complete ? 0 : 1;
}
