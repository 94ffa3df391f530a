#pragma once
// Draws the posed 3-D phone, with a picture of the recording on its display, into a transparent
// image of the whole canvas, off screen: OpenGL ES 3 through EGL on Mesa's surfaceless platform,
// 4x multisampled. Made once per canvas size and reused for every frame. An instance may move
// between threads but is used by one thread at a time.

#include "features/decorations/phone3d/DeviceModel3DError.h"
#include "features/decorations/phone3d/DeviceModel3DScene.h"
#include "project/ScreenMotion.h"

#include <QImage>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>

#include <array>
#include <cstdint>
#include <expected>
#include <memory>

namespace pal {

class DeviceModel3DOffscreenRenderer {
public:
    // The renderer for a canvas (points = output pixels). Fails, and logs why, for a canvas
    // without area or larger than the renderer can hold, and where OpenGL ES through EGL is
    // unavailable; callers then draw without the 3-D phone.
    static std::expected<std::unique_ptr<DeviceModel3DOffscreenRenderer>, DeviceModel3DError> create(QSizeF canvasSize);
    ~DeviceModel3DOffscreenRenderer();
    DeviceModel3DOffscreenRenderer(const DeviceModel3DOffscreenRenderer&) = delete;
    DeviceModel3DOffscreenRenderer& operator=(const DeviceModel3DOffscreenRenderer&) = delete;

    // The phone in the pose, sized and placed for the screen frame (canvas points, origin top
    // left), with the screen image filling its display, on a transparent premultiplied image of
    // pixelSize(). The first call draws a warm-up pass before the real one.
    std::expected<QImage, DeviceModel3DError> render(const QImage& screenImage, const ScreenMotionPose& pose,
                                                     double deviceScale, const QRectF& screenFrame);

    QSizeF canvasSize() const { return m_canvasSize; }
    // The canvas size rounded to whole pixels (halves away from zero).
    QSize pixelSize() const { return m_pixelSize; }
    bool hasPreparedScene() const { return m_hasPreparedScene; }
    // Passes drawn so far, the warm-up included.
    std::uint64_t passCount() const { return m_passCount; }
    const DeviceModel3DScene& scene() const { return m_scene; }

private:
    struct Gpu;
    DeviceModel3DOffscreenRenderer(QSizeF canvasSize, QSize pixelSize, DeviceModel3DScene scene, std::unique_ptr<Gpu> gpu);
    QRect drawnRegion() const;
    bool drawPass(const QRect& region);
    std::expected<QImage, DeviceModel3DError> readBack(const QRect& region);

    QSizeF m_canvasSize;
    QSize m_pixelSize;
    DeviceModel3DScene m_scene;
    std::unique_ptr<Gpu> m_gpu;
    bool m_hasPreparedScene = false;
    std::uint64_t m_passCount = 0;
    // The last two images handed out, reused once their caller lets go of them.
    struct Output {
        QImage image;
        QRect region; // where the image has the phone; the rest is transparent
    };
    std::array<Output, 2> m_outputs;
    int m_nextOutput = 0;
};

} // namespace pal
