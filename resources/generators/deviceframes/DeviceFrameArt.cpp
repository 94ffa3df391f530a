#include "DeviceFrameArt.h"

#include "ui/surfaces/Shapes.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace pal::devicegen {
namespace {

const QColor darkGlass(12, 12, 14);
const QColor lightGlass(244, 244, 242);
const QColor lens(21, 23, 28);
const QColor lensRing(38, 41, 49);

QRectF deviceScreen(const ModelSpec& m)
{
    return QRectF(m.borderX(), m.borderY(), m.screenWidth, m.screenHeight);
}

QRectF deviceBody(const ModelSpec& m)
{
    return QRectF(m.margin, m.margin, m.frameWidth() - 2.0 * m.margin, m.frameHeight() - 2.0 * m.margin);
}

double bodyRadius(const ModelSpec& m)
{
    // Screen and body corners share their centres, except for a square screen.
    if (m.detail == FrontDetail::homeButton)
        return deviceBody(m).width() * 0.17;
    return m.screenRadius + m.rim + m.sideGlass;
}

QPainterPath screenPath(const ModelSpec& m)
{
    return Shapes::roundedRect(deviceScreen(m), m.screenRadius);
}

// Device coordinates (portrait, top up) to picture pixels.
QTransform poseTransform(const ModelSpec& m, Pose pose)
{
    QTransform t;
    if (pose == Pose::landscape) {
        t.translate(0, m.frameWidth());
        t.rotate(-90);
    }
    return t;
}

void drawCircle(QPainter& p, QPointF centre, double diameter, const QColor& fill, const QColor& ring, double ringWidth)
{
    p.setPen(ringWidth > 0 ? QPen(ring, ringWidth) : Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(centre, diameter / 2, diameter / 2);
    p.setPen(Qt::NoPen);
}

// Buttons stand out of the band by most of the transparent margin.
void drawButtons(QPainter& p, const ModelSpec& m, const QColor& color)
{
    const QRectF body = deviceBody(m);
    const double depth = std::max(3.0, m.margin * 0.4);
    const double overlap = m.rim + 2.0;
    const double h = body.height();
    const auto left = [&](double from, double to) {
        return QRectF(body.left() - depth, body.top() + from * h, depth + overlap, (to - from) * h);
    };
    const auto right = [&](double from, double to) {
        return QRectF(body.right() - overlap, body.top() + from * h, depth + overlap, (to - from) * h);
    };
    std::vector<QRectF> buttons;
    if (m.family == Family::phone) {
        buttons = {left(0.17, 0.21), left(0.255, 0.315), left(0.335, 0.395), right(0.25, 0.34)};
    } else {
        // Volume on the right edge, the top button on the top edge.
        buttons = {right(0.08, 0.12), right(0.135, 0.175),
                   QRectF(body.right() - 0.2 * body.width(), body.top() - depth, 0.09 * body.width(), depth + overlap)};
    }
    p.setBrush(color);
    for (const QRectF& b : buttons)
        p.drawPath(Shapes::roundedRect(b, depth * 0.6));
}

void drawIsland(QPainter& p, const ModelSpec& m)
{
    const QRectF screen = deviceScreen(m);
    const double w = screen.width() * m.detailWidth;
    const double h = screen.width() * 0.095;
    const QRectF pill(screen.center().x() - w / 2, screen.top() + screen.width() * 0.028, w, h);
    p.setBrush(Qt::black);
    p.drawPath(Shapes::roundedRect(pill, h / 2));
    drawCircle(p, QPointF(pill.right() - h / 2, pill.center().y()), h * 0.42, lens, lensRing, h * 0.06);
}

void drawNotch(QPainter& p, const ModelSpec& m, const QColor& glass)
{
    const QRectF screen = deviceScreen(m);
    const double w = screen.width() * m.detailWidth;
    const double h = screen.width() * 0.075;
    const double r = h * 0.55;
    const double fillet = screen.width() * 0.018;
    const double left = screen.center().x() - w / 2;
    const double right = left + w;
    p.setBrush(glass);
    // Rounded below; its upper corners sit in the glass above the screen.
    p.drawPath(Shapes::roundedRect(QRectF(left, screen.top() - r, w, h + r), r));
    // Concave corners where the notch meets the top edge of the screen.
    for (const double side : {left - fillet, right}) {
        p.setBrush(glass);
        p.drawRect(QRectF(side, screen.top(), fillet, fillet));
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        const double cx = side == right ? right + fillet : left - fillet;
        p.setBrush(Qt::black);
        p.drawEllipse(QPointF(cx, screen.top() + fillet), fillet, fillet);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    const double centreY = screen.top() + h * 0.38;
    p.setBrush(QColor(34, 36, 40));
    p.drawPath(Shapes::roundedRect(QRectF(screen.center().x() - w * 0.17, centreY - h * 0.08, w * 0.34, h * 0.16), h * 0.08));
    drawCircle(p, QPointF(screen.center().x() + w * 0.29, centreY), h * 0.34, lens, lensRing, h * 0.05);
}

void drawHomeButtonFront(QPainter& p, const ModelSpec& m, const ColorSpec& color)
{
    const QRectF screen = deviceScreen(m);
    const QRectF body = deviceBody(m);
    const double sw = screen.width();
    const double topBezelCentre = (body.top() + m.rim + screen.top()) / 2;
    const double bottomBezelCentre = (screen.bottom() + body.bottom() - m.rim) / 2;
    const QColor slit = color.lightFront ? QColor(200, 200, 198) : QColor(42, 43, 46);
    p.setBrush(slit);
    p.drawPath(Shapes::roundedRect(QRectF(screen.center().x() - sw * 0.08, topBezelCentre - sw * 0.009, sw * 0.16, sw * 0.018), sw * 0.009));
    drawCircle(p, QPointF(screen.center().x() - sw * 0.16, topBezelCentre), sw * 0.035, lens, lensRing, sw * 0.004);
    const QColor buttonFill = color.lightFront ? QColor(236, 236, 234) : QColor(20, 20, 22);
    drawCircle(p, QPointF(screen.center().x(), bottomBezelCentre), sw * 0.18, buttonFill, QColor(color.rim).darker(110),
               sw * 0.008);
}

void drawTabletCamera(QPainter& p, const ModelSpec& m)
{
    const QRectF screen = deviceScreen(m);
    const QRectF body = deviceBody(m);
    const double d = screen.width() * 0.014;
    const QPointF centre = m.cameraOnLongEdge ? QPointF((screen.right() + body.right() - m.rim) / 2, screen.center().y())
                                              : QPointF(screen.center().x(), (body.top() + m.rim + screen.top()) / 2);
    drawCircle(p, centre, d, lens, lensRing, d * 0.15);
}

} // namespace

QSize frameSize(const ModelSpec& m, Pose pose)
{
    const QSize portrait(m.frameWidth(), m.frameHeight());
    return pose == Pose::portrait ? portrait : portrait.transposed();
}

QRect screenRect(const ModelSpec& m, Pose pose)
{
    return poseTransform(m, pose).mapRect(deviceScreen(m)).toRect();
}

void drawFrame(QImage& image, const ModelSpec& m, const ColorSpec& color, Pose pose)
{
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QTransform toPicture = poseTransform(m, pose);
    p.setTransform(toPicture);

    const QColor rim(color.rim);
    drawButtons(p, m, rim.darker(112));

    // Light from above the picture, whichever way the device is turned.
    const QTransform toDevice = toPicture.inverted();
    QLinearGradient light(toDevice.map(QPointF(0, 0)), toDevice.map(QPointF(0, image.height())));
    light.setColorAt(0, rim.lighter(108));
    light.setColorAt(1, rim.darker(108));
    const QRectF body = deviceBody(m);
    const double radius = bodyRadius(m);
    p.setBrush(light);
    p.drawPath(Shapes::roundedRect(body, radius));

    const QColor glass = color.lightFront ? lightGlass : darkGlass;
    const QRectF front = body.adjusted(m.rim, m.rim, -m.rim, -m.rim);
    p.setBrush(glass);
    p.drawPath(Shapes::roundedRect(front, radius - m.rim));

    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setBrush(Qt::black);
    p.drawPath(screenPath(m));
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);

    switch (m.detail) {
    case FrontDetail::island: drawIsland(p, m); break;
    case FrontDetail::notch: drawNotch(p, m, glass); break;
    case FrontDetail::homeButton: drawHomeButtonFront(p, m, color); break;
    case FrontDetail::cameraDot: drawTabletCamera(p, m); break;
    }
}

void drawMask(QImage& image, const ModelSpec& m, Pose pose)
{
    image.fill(Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setTransform(poseTransform(m, pose));
    p.setBrush(Qt::white);
    p.drawPath(screenPath(m));
}

} // namespace pal::devicegen
