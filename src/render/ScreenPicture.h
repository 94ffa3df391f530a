#pragma once
// The screen recording's picture for one frame, as a reader hands it out.

#include <QImage>

namespace pal {

struct ScreenPicture {
    QImage image;
    // Known to have no transparent pixel although the image's format has alpha (a decoded movie
    // without alpha); false when nothing is known, and the pixels tell.
    bool opaque = false;
};

// What the card shows where the recording has no picture to give: black.
inline ScreenPicture blackScreenPicture()
{
    QImage black(1, 1, QImage::Format_RGB32);
    black.fill(Qt::black);
    return ScreenPicture{std::move(black), true};
}

} // namespace pal
