// Makes a 3-D phone renderer for a small canvas and draws one frame; prints "rendered" or the
// error's description. The log goes to standard error as usual.
#include "features/decorations/phone3d/DeviceModel3DOffscreenRenderer.h"

#include <QCoreApplication>
#include <QImage>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    using namespace pal;
    auto renderer = DeviceModel3DOffscreenRenderer::create(QSizeF(64, 36));
    if (!renderer) {
        std::printf("%s\n", deviceModel3DErrorDescription(renderer.error()).data());
        return 1;
    }
    QImage screen(20, 40, QImage::Format_ARGB32_Premultiplied);
    screen.fill(Qt::white);
    const auto image = (*renderer)->render(screen, ScreenMotionPose{}, 1, QRectF(0, 0, 64, 36));
    std::printf("%s\n", image ? "rendered" : deviceModel3DErrorDescription(image.error()).data());
    return image ? 0 : 1;
}
