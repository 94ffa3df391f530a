// Writes the 3-D phone in a range of poses into the folder given on the command line: each render
// over a backdrop (two also as rendered, transparent) and a contact sheet. Exits non-zero on any
// failure.
#include "features/decorations/phone3d/DeviceModel3DOffscreenRenderer.h"
#include "platform/image/ImageBuffer.h"
#include "project/CanvasSettings.h"

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cstdio>
#include <vector>

namespace {

using namespace pal;

// A phone screen with fine detail: wallpaper, status bar text, an icon grid and a dock.
QImage phoneScreen(QSize size)
{
    QImage image = makeImage(size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = size.width() / 390.0;
    QLinearGradient wallpaper(0, 0, size.width(), size.height());
    wallpaper.setColorAt(0, QColor(255, 140, 80));
    wallpaper.setColorAt(0.5, QColor(200, 60, 140));
    wallpaper.setColorAt(1, QColor(40, 40, 150));
    p.fillRect(image.rect(), wallpaper);
    QFont font("Inter");
    font.setPixelSize(int(15 * s));
    font.setWeight(QFont::DemiBold);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(24 * s, 14 * s, 80 * s, 24 * s), Qt::AlignLeft | Qt::AlignVCenter, "9:41");
    p.fillRect(QRectF(size.width() - 60 * s, 20 * s, 26 * s, 12 * s), Qt::white);
    const QColor icons[] = {QColor(52, 199, 89), QColor(0, 122, 255), QColor(255, 204, 0), QColor(255, 59, 48),
                            QColor(175, 82, 222), QColor(90, 200, 250), QColor(255, 149, 0), QColor(142, 142, 147)};
    font.setPixelSize(int(10 * s));
    font.setWeight(QFont::Normal);
    p.setFont(font);
    for (int row = 0; row < 5; ++row) {
        for (int col = 0; col < 4; ++col) {
            const QRectF icon((27 + col * 88) * s, (80 + row * 96) * s, 60 * s, 60 * s);
            QPainterPath path;
            path.addRoundedRect(icon, 14 * s, 14 * s);
            p.fillPath(path, icons[(row * 4 + col) % 8]);
            p.drawText(QRectF(icon.x() - 10 * s, icon.bottom() + 4 * s, icon.width() + 20 * s, 14 * s), Qt::AlignCenter,
                       QString("App %1").arg(row * 4 + col + 1));
        }
    }
    QPainterPath dock;
    dock.addRoundedRect(QRectF(12 * s, size.height() - 110 * s, size.width() - 24 * s, 92 * s), 30 * s, 30 * s);
    p.fillPath(dock, QColor(255, 255, 255, 70));
    return image;
}

QImage onBackdrop(const QImage& render)
{
    QImage out = makeImage(render.size());
    QPainter p(&out);
    QRadialGradient backdrop(out.width() * 0.5, out.height() * 0.4, out.width() * 0.7);
    backdrop.setColorAt(0, QColor(120, 128, 140));
    backdrop.setColorAt(1, QColor(40, 44, 52));
    p.fillRect(out.rect(), backdrop);
    p.drawImage(0, 0, render);
    return out;
}

// Middling compression: small files, still a short run.
constexpr int pngQuality = 50;

struct Shot {
    const char* name;
    ScreenMotionPose pose;
    bool alsoTransparent = false; // also written as rendered, to look at the edges' alpha
};

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("phone3d-gallery");
    QDir().mkpath(folder);

    const QSizeF canvas(1920, 1080);
    auto renderer = DeviceModel3DOffscreenRenderer::create(canvas);
    if (!renderer) {
        std::fprintf(stderr, "no renderer: %s\n", deviceModel3DErrorDescription(renderer.error()).data());
        return 1;
    }
    const QImage screen = phoneScreen(QSize(1170, 2532));
    const QRectF frame = CanvasSettings::contentRect(canvas, 80, 1170.0 / 2532.0);

    const auto pose = [](double tiltX, double tiltY, double spinZ, double perspective, double scale = 1,
                         double offsetX = 0, double offsetY = 0) {
        return ScreenMotionPose{tiltX, tiltY, spinZ, perspective, scale, offsetX, offsetY};
    };
    const std::vector<Shot> shots{
        {"upright", pose(0, 0, 0, 0.5), true},
        {"tilted-back", pose(25, 0, 0, 0.5)},
        {"turned-left", pose(0, -35, 0, 0.5)},
        {"turned-right-wide-angle", pose(8, 40, 0, 1)},
        {"spun", pose(10, 20, 18, 0.5), true},
        {"edge-on", pose(-20, 60, 0, 0.8)},
        {"looking-down", pose(-55, 10, -8, 0.6)},
        {"small-offset", pose(15, -20, 0, 0.5, 0.55, 0.3, 0.1)},
        {"large", pose(0, 0, 0, 0, 1.8, 0, 0.2)},
    };

    std::vector<QImage> pictures;
    for (const Shot& shot : shots) {
        auto rendered = (*renderer)->render(screen, shot.pose, 1, frame);
        if (!rendered) {
            std::fprintf(stderr, "%s: %s\n", shot.name, deviceModel3DErrorDescription(rendered.error()).data());
            return 1;
        }
        const QImage picture = onBackdrop(*rendered);
        if (shot.alsoTransparent && !rendered->save(folder + "/" + shot.name + "-transparent.png", "PNG", pngQuality))
            return 1;
        if (!picture.save(folder + "/" + shot.name + ".png", "PNG", pngQuality))
            return 1;
        pictures.push_back(picture);
    }

    // Contact sheet, three across at a third of the size.
    const int columns = 3, w = 640, h = 360;
    QImage sheet = makeImage(QSize(columns * w, int((pictures.size() + columns - 1) / columns) * h));
    QPainter p(&sheet);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    for (std::size_t i = 0; i < pictures.size(); ++i)
        p.drawImage(QRect(int(i % columns) * w, int(i / columns) * h, w, h), pictures[i]);
    p.end();
    return sheet.save(folder + "/contact-sheet.png", "PNG", pngQuality) ? 0 : 1;
}
