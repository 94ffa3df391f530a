#pragma once
// Small projects for the model's tests.

#include "project/RecordingProject.h"

#include <chrono>

namespace pal::testing {

// A plausible project of a 20 s display recording with one zoom, one overlay and two clip pieces.
inline RecordingProject sampleProject()
{
    using namespace std::chrono;
    RecordingProject p;
    p.id = *Uuid::fromString("6F9619FF-8B86-D011-B42D-00C04FC964FF");
    p.createdAt = sys_days{2026y / March / 14} + 9h + 26min + 53s;
    p.media.screen = "screen.mov";
    p.media.systemAudio = "system-audio.m4a";
    p.media.cursorEvents = "cursor-events.json";
    p.source = {1920, 1080, 60};
    p.captureSource = CaptureSourceMetadata{CaptureSourceMetadata::Kind::display, std::nullopt};
    p.trimRange = {0, 20};
    p.audioTracks = AudioTrack::capturedTracks(p.media, p.captureSource, false);

    ZoomEvent zoom;
    zoom.id = Uuid::random();
    zoom.start = 2;
    zoom.peak = 3;
    zoom.end = 6;
    zoom.scale = 2;
    zoom.centerX = 0.4;
    zoom.centerY = 0.6;
    p.zoomEvents.push_back(zoom);

    MediaOverlay overlay;
    overlay.id = Uuid::random();
    overlay.mediaPath = "media/logo.png";
    overlay.startTime = 1;
    overlay.duration = 3;
    overlay.frame = {0.1, 0.1, 0.2, 0.2};
    p.mediaOverlays.push_back(overlay);

    ClipSegment first;
    first.id = Uuid::random();
    first.sourceStart = 0;
    first.sourceEnd = 8;
    first.timelineStart = 0;
    first.speed = 1;
    ClipSegment second = first;
    second.id = Uuid::random();
    second.sourceStart = 8;
    second.sourceEnd = 20;
    second.timelineStart = 8;
    p.clipSegments = {first, second};
    return p;
}

} // namespace pal::testing
