#pragma once
// The small pictures of the look inspectors, drawn by the program's own renderers: a cursor
// style's glyph tile, the system cursor's tile in the chosen colours, a device frame in one of its
// colours, and the screen card posed as a 3-D motion preset ends. Each picture is made off the
// main thread and kept in the editor image cache under a key that names everything it shows; the
// draw functions themselves may run on any thread.

#include "features/decorations/background/EditorImageCache.h"
#include "project/ColorComponents.h"
#include "project/CursorStyleID.h"
#include "project/ScreenMotion.h"

#include <QFuture>
#include <QImage>
#include <QSizeF>
#include <QString>

#include <optional>
#include <string>

namespace pal {

struct DeviceFrameDefinition;

namespace lookthumbnails {

// The side of a cursor style tile, points.
constexpr double cursorTileSide = 36;
// The system cursor's height on its tile, points, and the pixels per point it is drawn with.
constexpr double systemCursorSize = 18;
constexpr double systemCursorDisplayScale = 2;
// The side of a device frame's menu picture, points.
constexpr double deviceFrameIconSide = 28;
// A motion preset's picture: a 16:9 canvas with the card posed on it, points.
constexpr QSizeF motionPresetSize{128, 72};

// A style tile: the style's arrow glyph in its own colours on the tile's rounded surface.
QImage cursorStyleTile(CursorStyleID style, double devicePixelRatio);
QString cursorStyleTileKey(CursorStyleID style, double devicePixelRatio);

// The "System" tile: the tile's surface with the system arrow tinted, bordered and at the border
// width given, or the surface alone when the arrow can't be drawn.
QImage systemCursorTile(const ColorComponents& tint, const ColorComponents& border, double borderWidth,
                        double devicePixelRatio);
QString systemCursorTileKey(const ColorComponents& tint, const ColorComponents& border, double borderWidth,
                            double devicePixelRatio);

// The frame of a model in a colour, upright, fitted into a square of `side` points.
QImage deviceFrameIcon(const DeviceFrameDefinition& definition, const std::optional<std::string>& colorID, double side,
                       double devicePixelRatio);
QString deviceFrameIconKey(const DeviceFrameDefinition& definition, const std::optional<std::string>& colorID,
                           double side, double devicePixelRatio);

// The screen card at the motion's end pose (solid) over its start pose (outline).
QImage motionPicture(const ScreenMotion3D& motion, QSizeF size, double devicePixelRatio);
QString motionPictureKey(const ScreenMotion3D& motion, QSizeF size, double devicePixelRatio);

// The same, made off the main thread and cached.
QFuture<EditorImageCache::Result> loadCursorStyleTile(EditorImageCache& cache, CursorStyleID style,
                                                      double devicePixelRatio);
QFuture<EditorImageCache::Result> loadSystemCursorTile(EditorImageCache& cache, const ColorComponents& tint,
                                                       const ColorComponents& border, double borderWidth,
                                                       double devicePixelRatio);
QFuture<EditorImageCache::Result> loadDeviceFrameIcon(EditorImageCache& cache, const DeviceFrameDefinition& definition,
                                                      const std::optional<std::string>& colorID, double side,
                                                      double devicePixelRatio);
QFuture<EditorImageCache::Result> loadMotionPicture(EditorImageCache& cache, const ScreenMotion3D& motion, QSizeF size,
                                                    double devicePixelRatio);

} // namespace lookthumbnails
} // namespace pal
