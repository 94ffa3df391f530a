#include "features/zoomcursor/cursor/SystemCursorShapes.h"

#include "features/zoomcursor/cursor/CursorSVGParser.h"

namespace pal {

namespace {

// Shapes are drawn on a grid of 32 units to the point size.
constexpr double gridUnits = 32.0;

QPainterPath pathFromData(QStringView data)
{
    return CursorPrimitiveShape{CursorPathShape{CursorSVGParser::parsePathData(data)}}.path(1.0 / gridUnits);
}

QPainterPath roundedBar(double x, double y, double width, double height)
{
    const double radius = std::min(width, height) / 2.0;
    return CursorPrimitiveShape{CursorRectShape{{x, y}, {width, height}, radius}}.path(1.0 / gridUnits);
}

SystemCursorShape arrow()
{
    // Tip at the top left, a straight left edge, the right wing at 45 degrees and a tail.
    return {QSizeF(20.0 / gridUnits, 1.0),
            pathFromData(u"M 2 2 L 2 25.6 L 7.5 20.5 L 11.2 28.8 L 15 27.1 L 11.4 19 L 18.7 19 Z"),
            QPointF(2.0 / gridUnits, 2.0 / gridUnits)};
}

SystemCursorShape pointingHand()
{
    // Four fingers side by side with narrow gaps between them (a border fills the gaps and
    // reads as the lines between the fingers), the index finger raised, a thumb on the left.
    QPainterPath hand = roundedBar(7.2, 1.5, 4.8, 20);
    hand = hand.united(roundedBar(12.7, 10.2, 4.4, 12));
    hand = hand.united(roundedBar(17.8, 11.8, 4.1, 11));
    hand = hand.united(roundedBar(22.6, 14.2, 3.4, 9));
    hand = hand.united(pathFromData(u"M 7.2 18 L 26 18 L 26 23.5 C 26 26.5 24.4 28.6 22.6 30.5 "
                                    u"L 11.2 30.5 C 9.6 29 8.2 27.6 7.2 26 Z"));
    // The thumb leans out to the left from the foot of the index finger.
    hand = hand.united(pathFromData(u"M 2.2 18.6 C 3.2 16.8 5 16.9 6.2 18.3 L 10.6 23.4 "
                                    u"L 8.4 28.6 L 2.6 21.8 C 1.8 20.8 1.7 19.6 2.2 18.6 Z"));
    return {QSizeF(28.0 / gridUnits, 1.0), hand, QPointF(9.6 / gridUnits, 1.5 / gridUnits)};
}

SystemCursorShape resizeLeftRight()
{
    return {QSizeF(1.0, 18.0 / gridUnits),
            pathFromData(u"M 1.5 9 L 10 1.5 L 10 7.1 L 22 7.1 L 22 1.5 L 30.5 9 L 22 16.5 L 22 10.9 "
                         u"L 10 10.9 L 10 16.5 Z"),
            QPointF(0.5, 9.0 / gridUnits)};
}

SystemCursorShape resizeUpDown()
{
    return {QSizeF(18.0 / gridUnits, 1.0),
            pathFromData(u"M 9 1.5 L 16.5 10 L 10.9 10 L 10.9 22 L 16.5 22 L 9 30.5 L 1.5 22 L 7.1 22 "
                         u"L 7.1 10 L 1.5 10 Z"),
            QPointF(9.0 / gridUnits, 0.5)};
}

} // namespace

QPointF systemCursorHotspot(CursorType type)
{
    if (const auto shape = systemCursorShape(type))
        return shape->hotspot;
    return {systemTextCursorWidth / 2.0, 0.5};
}

std::optional<SystemCursorShape> systemCursorShape(CursorType type)
{
    switch (type) {
    case CursorType::arrow:
    case CursorType::other:
        return arrow();
    case CursorType::pointingHand:
        return pointingHand();
    case CursorType::resizeLeftRight:
        return resizeLeftRight();
    case CursorType::resizeUpDown:
        return resizeUpDown();
    case CursorType::iBeam:
        break;
    }
    return std::nullopt;
}

} // namespace pal
