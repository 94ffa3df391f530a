#pragma once
// A small package for single-frame tests: a 64 x 48 screen recording whose frame n is a flat grey
// (colourCodedFrameIndex reads it back), shown by two clip pieces with a gap between them on a
// flat green canvas.

#include "platform/media/MediaFixtures.h"
#include "project/RecordingProject.h"

#include <QColor>
#include <QImage>

#include <cstdlib>

namespace pal::test {

inline const QColor frameBackground(20, 120, 60);

// Timeline 0-1 s shows source 0-1 s, 1-1.5 s is a gap, 1.5-2 s shows source 1.5-2 s.
inline constexpr double gapTime = 1.25;

inline RecordingProject gappedProject(CanvasAspectRatio aspectRatio = CanvasAspectRatio::widescreen)
{
    RecordingProject project;
    project.source = {64, 48, 10};
    project.trimRange = {0, 2};
    project.canvas.aspectRatio = aspectRatio;
    project.canvas.background = {CanvasBackground::Solid{
        {frameBackground.redF(), frameBackground.greenF(), frameBackground.blueF(), 1}}};
    project.canvas.padding = 40;
    project.canvas.cornerRadius = 0;
    project.canvas.shadowEnabled = false;
    project.camera.enabled = false;
    std::vector<ClipSegment> pieces;
    for (const auto& [sourceStart, sourceEnd, timelineStart] : {std::tuple{0.0, 1.0, 0.0}, std::tuple{1.5, 2.0, 1.5}}) {
        ClipSegment piece;
        piece.id = Uuid::random();
        piece.sourceStart = sourceStart;
        piece.sourceEnd = sourceEnd;
        piece.timelineStart = timelineStart;
        pieces.push_back(piece);
    }
    project.clipSegments = pieces;
    return project;
}

// Writes the package's screen recording: 20 frames at 10 fps.
inline bool writeScreenRecording(MediaFixtures& package)
{
    return !package.colourCodedVideo("screen.mov", 10, 20, 5).empty();
}

inline bool isFrameBackground(QRgb pixel)
{
    const QColor c(pixel);
    return std::abs(c.red() - frameBackground.red()) <= 2 && std::abs(c.green() - frameBackground.green()) <= 2
        && std::abs(c.blue() - frameBackground.blue()) <= 2;
}

inline QRgb centrePixel(const QImage& image)
{
    return image.pixel(image.width() / 2, image.height() / 2);
}

} // namespace pal::test
