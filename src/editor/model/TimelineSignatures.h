#pragma once
// The fields of a project that cached editor work was made from, compared to know when to make it
// again. Doubles compare with ==, so a number that isn't one never matches; lists compare element by
// element, and a list still sharing its storage with the one it is compared to is equal at once.

#include "project/ClipSegment.h"
#include "project/CowList.h"
#include "project/RecordingProject.h"
#include "project/TrimRange.h"
#include "project/Uuid.h"

#include <optional>
#include <vector>

namespace pal {

// What the Clip track's mapper is built from.
struct ScreenMapperSignature {
    TrimRange trimRange;
    CowList<ClipSegment> clipSegments;

    static ScreenMapperSignature of(const RecordingProject& project);
    bool operator==(const ScreenMapperSignature&) const = default;
};

// What the Camera and Key Sound tracks' mappers are built from.
struct SecondaryMapperSignature {
    ScreenMapperSignature screen;
    CowList<ClipSegment> segments;
    bool isDetached = false;

    bool operator==(const SecondaryMapperSignature&) const = default;
};

// The timing of one piece: all that decides where its pictures play.
struct TimelineMediaSegmentSignature {
    Uuid id;
    double sourceStart = 0;
    double sourceEnd = 0;
    std::optional<double> timelineStart;
    double speed = 1;

    static TimelineMediaSegmentSignature of(const ClipSegment& piece);
    bool operator==(const TimelineMediaSegmentSignature&) const = default;
};

// The edits that change the played pictures; looks, volumes, key sounds and the rest don't.
struct TimelineEditSignature {
    TrimRange trimRange;
    std::vector<TimelineMediaSegmentSignature> clipSegments;
    std::vector<TimelineMediaSegmentSignature> cameraSegments;
    bool cameraIsDetached = false;

    static TimelineEditSignature of(const RecordingProject& project);
    bool operator==(const TimelineEditSignature&) const = default;
};

} // namespace pal
