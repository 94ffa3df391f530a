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

} // namespace pal
