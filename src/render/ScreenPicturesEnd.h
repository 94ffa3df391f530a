#pragma once
// Where a project shows its screen recording past the recording's last picture. There the frame
// draws the card black, in the editor and in every export alike, rather than holding a picture
// that no longer belongs to the moment.

#include "platform/media/MediaProbe.h"
#include "project/TimelineMapper.h"

#include <optional>

namespace pal {

// A recording that ends cleanly this much before the pieces do holds its last picture, as ever: a
// movie whose sound outlasts its pictures a little is common and not damage.
inline constexpr double heldLastPictureSeconds = 0.5;

// The source time from which the project's pieces show the recording without a picture: the
// extent's end, when a piece goes past it (a cut-short recording at once, one that ended cleanly
// by more than heldLastPictureSeconds); none when every time shown has its picture.
std::optional<double> screenPicturesEnd(const ReadableVideoExtent& extent, const TimelineMapper& mapper);

// The first timeline time that shows the source time or a later one; none when no piece does.
std::optional<double> firstTimelineTimeShowing(const TimelineMapper& mapper, double sourceTime);

} // namespace pal
