#pragma once
// Zoom regions placed on the recorded clicks, so a new recording opens with a usable result:
// clicks less than the gap apart form one cluster, and each cluster gets one automatic threshold
// zoom that follows the pointer.

#include "project/CursorEvent.h"
#include "project/ZoomEvent.h"

#include <span>
#include <vector>

namespace pal {

struct AutomaticZoomParameters {
    double leadSeconds = 0.5;      // the zoom starts this long before the first click, and ends this long after the hold
    double extraHoldSeconds = 2.0; // the hold lasts this long past the cluster's last click
    double scale = 2.0;
    double gapSeconds = 5.0; // a click joins the cluster when it follows the cluster's last click by less than this
};

// One zoom per cluster of left clicks, in time order; empty without clicks. Clicks whose time is not
// a finite number are left out; a click position that is not finite stands for the middle.
std::vector<ZoomEvent> automaticZoomEvents(std::span<const CursorEvent> events,
                                           const AutomaticZoomParameters& parameters = {});

} // namespace pal
