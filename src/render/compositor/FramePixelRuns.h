#pragma once
// Copies, keeps and fills a frame's pixels but for one rect (what the opaque card paints over
// later), a run of a row at a time.

#include <QColor>
#include <QImage>
#include <QRect>

#include <cstdint>
#include <vector>

namespace pal::compositor_detail {

// Copies a picture of the frame's size and format into the frame's own memory, but for `skipped`
// (drawn over later).
void copyPixels(const QImage& from, QImage& to, const QRect& skipped);

// The pixels of a frame outside `skipped`, row by row, packed: what copyPixels() would copy.
std::vector<std::uint32_t> pixelsOutside(const QImage& from, const QRect& skipped);

// Puts back what pixelsOutside() took from a frame of this size with the same `skipped`.
void restorePixelsOutside(const std::vector<std::uint32_t>& packed, QImage& to, const QRect& skipped);

// Fills each row of the frame with the colour of that row's pixel in a one pixel wide picture of
// the frame's height and format, but for `skipped`.
void fillRowsFromColumn(const QImage& column, QImage& frame, const QRect& skipped);

// Copies rows [firstRow, endRow) of a picture of the frame's format into the frame with its top
// left corner at `at`; the rows must lie inside the frame.
void copyPictureRows(const QImage& picture, QImage& frame, QPoint at, int firstRow, int endRow);

// Fills the frame with a colour as QImage::fill does, but for `skipped` (drawn over later).
void fillPixels(QImage& frame, const QColor& color, const QRect& skipped);

} // namespace pal::compositor_detail
