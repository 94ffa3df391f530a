#pragma once
// The compositor's own parts, shared by the files that draw a frame's layers: what it keeps from
// frame to frame, and the frame on its way. Not for use outside the compositor.

#include "features/decorations/background/BackgroundRenderer.h"
#include "features/decorations/deviceframe/DeviceFrameCatalog.h"
#include "features/decorations/deviceframe/DeviceFrameRenderer.h"
#include "features/decorations/wallpaper/SystemWallpaperLibrary.h"
#include "features/overlays/OverlayFonts.h"
#include "features/zoomcursor/cursor/CursorGlyphLibrary.h"
#include "project/CanvasSettings.h"
#include "project/CursorSettings.h"
#include "render/compositor/CompositorSources.h"
#include "render/compositor/CursorOverlay.h"
#include "render/compositor/FrameInputs.h"
#include "render/compositor/PosedDeviceModel.h"
#include "render/compositor/RenderQuality.h"
#include "render/compositor/SoftShadow.h"
#include "ui/surfaces/Shapes.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace pal::compositor_detail {

// Corners rounded by this many pixels or less are left square.
inline constexpr double squareCornerRadius = 0.5;

struct Background {
    std::optional<QColor> flat;
    QImage image;
    // `image` is one pixel wide, each row's colour across the whole canvas (a vertical gradient).
    bool rowsOnly = false;
};

inline QPainterPath roundedPath(const QRectF& rect, double radius)
{
    if (radius > squareCornerRadius)
        return Shapes::roundedRect(rect, radius);
    QPainterPath path;
    path.addRect(rect);
    return path;
}

// The rect of a picture scaled to cover `box`, centred on it.
inline QRectF aspectFillRect(QSizeF picture, const QRectF& box)
{
    const double f = std::max(box.width() / picture.width(), box.height() / picture.height());
    const QSizeF size = picture * f;
    return QRectF(box.x() + (box.width() - size.width()) / 2, box.y() + (box.height() - size.height()) / 2,
                  size.width(), size.height());
}

inline bool hasArea(const QImage& image)
{
    return !image.isNull() && image.width() > 0 && image.height() > 0;
}

// What a compositor keeps from frame to frame.
struct CompositorState {
    CanvasSettings canvas;
    CursorSettings cursor;
    std::filesystem::path package;
    std::unique_ptr<PosedDeviceModel> deviceModel;
    CompositorSources sources;
    std::optional<Background> background;
    RenderQuality quality = RenderQuality::full;
    // Memory for the zoom's motion blur, so that blurred frames don't each take a fresh picture.
    QImage zoomBlurSpare;
    // The background with the card's shadow on it, as the last unzoomed flat card had them drawn:
    // while the card stays where it is (most frames of a screen recording), a frame copies them
    // instead of drawing them again. Only the pixels outside `covered` are kept, packed.
    struct LowerLayers {
        QSize frame;
        QRectF card;
        QRect covered;
        std::vector<std::uint32_t> pixels;
    };
    bool keepsLayers = true;
    std::optional<LowerLayers> lowerLayers;
    // The zoomed card's shadow on its coarse grid, for the card it was made for.
    struct KeptShadow {
        QRectF card;
        double radius = 0;
        ShadowLook look;
        std::optional<SoftShadow> shadow;
    };
    std::optional<KeptShadow> zoomedCardShadow;

    BackgroundRenderer& backgrounds()
    {
        return sources.backgrounds ? *sources.backgrounds : BackgroundRenderer::shared();
    }
    const SystemWallpaperLibrary& wallpapers()
    {
        return sources.wallpapers ? *sources.wallpapers : SystemWallpaperLibrary::shared();
    }
    const DeviceFrameCatalog& deviceFrames()
    {
        return sources.deviceFrames ? *sources.deviceFrames : DeviceFrameCatalog::shared();
    }
    DeviceFrameImages& deviceFrameImages()
    {
        return sources.deviceFrameImages ? *sources.deviceFrameImages : DeviceFrameImages::shared();
    }
    const CursorGlyphLibrary& cursorGlyphs()
    {
        return sources.cursorGlyphs ? *sources.cursorGlyphs : CursorGlyphLibrary::shared();
    }

    const Background& canvasBackground(QSize size);
    std::optional<QImage> backgroundPicture(QSize size);
};

// The frame being drawn and the painter on it. Steps that work on the pixels themselves pause the
// painter, so that nothing it holds back is lost or drawn twice.
class FrameCanvas {
public:
    explicit FrameCanvas(QImage& frame)
        : m_frame(frame)
    {
        begin();
    }
    ~FrameCanvas() { m_painter.end(); }
    FrameCanvas(const FrameCanvas&) = delete;
    FrameCanvas& operator=(const FrameCanvas&) = delete;

    QPainter& painter() { return m_painter; }
    QImage& frame() { return m_frame; }

    template <class Work>
    void withPixels(Work&& work)
    {
        m_painter.end();
        work(m_frame);
        setOverlayTextResolution(m_frame);
        begin();
    }

private:
    void begin()
    {
        m_painter.begin(&m_frame);
        m_painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform
                                 | QPainter::TextAntialiasing);
    }

    QImage& m_frame;
    QPainter m_painter;
};

// One frame on its way: what every step shares.
struct FrameDraw {
    CompositorState& d;
    const FrameInputs& in;
    QSizeF canvas;
    QRectF canvasRect;
    double s = 1;
    ZoomState zoom;
    QRectF card;
    std::optional<QImage> deviceModelImage;
    CanvasPlacement placement;
    QTransform zoomTransform;
    ShadowLook cardShadow;
    // The opaque card hides the whole canvas: nothing under it needs drawing.
    bool cardHidesCanvas = false;
    // Of cardPictureOpaque(), worked out at its first use in the frame.
    std::optional<bool> cardOpaque = std::nullopt;
    // The flat card's shadow is already on the frame (drawn with the background, or kept with it).
    bool cardShadowDrawn = false;

    bool cardCoversCanvas();
    QRect coveredByCard();
    void lowerLayers(FrameCanvas& canvasPainter);
    void background(QImage& frame, FrameCanvas& canvasPainter, const QRect& covered);
    void screenCard(FrameCanvas& frame);
    void overlays(FrameCanvas& frame);
    void pointer(QPainter& painter);
    void camera(QPainter& painter);
    void badge(QPainter& painter);

private:
    const DeviceFrameDefinition* deviceFrameDefinition();
    QRect cardInside(double inset);
    bool cardPictureOpaque();
    bool showsFlatUnzoomedCard();
    void flatCardShadow(QPainter& painter, const QRect& covered, ShadowReuse reuse = ShadowReuse::later);
    void drawShadow(QPainter& painter, const std::optional<SoftShadow>& shadow, const QRect& covered = {});
};

} // namespace pal::compositor_detail
