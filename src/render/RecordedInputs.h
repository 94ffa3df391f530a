#pragma once
// The recorded pointer and key presses of a package, read once and prepared for lookups at every
// frame: the pointer's smoothed path and click scan, the key presses' badge timeline; and how far
// the screen recording's pictures really go. They are
// read-only once made, so every render job of a package (and every thread of an export) shares one
// copy, and a later job over the same unchanged file takes it instead of reading the file again.

#include "features/overlays/KeyboardShortcutOverlay.h"
#include "features/overlays/RecentEventScan.h"
#include "features/zoomcursor/cursor/CursorSmoother.h"
#include "platform/media/MediaProbe.h"
#include "project/CursorEvent.h"
#include "project/KeyboardEvent.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pal {

class PointerRecording {
public:
    PointerRecording() = default;
    explicit PointerRecording(std::vector<CursorEvent> events);
    // The scan refers into the events, so a recording stays where it was made.
    PointerRecording(const PointerRecording&) = delete;
    PointerRecording& operator=(const PointerRecording&) = delete;

    // The path of the pointer's moves, and a scan of the other events (the clicks), each in the
    // order they were recorded. The moves keep the memory the events came in: an hour of them is
    // megabytes, read afresh for every job over a changed file.
    const CursorSmoother& smoother() const { return m_smoother; }
    const RecentEventScan<CursorEvent>& scan() const { return m_scan; }
    std::size_t eventCount() const { return m_smoother.moveSamples().size() + m_clicks.size(); }

private:
    std::vector<CursorEvent> m_clicks;
    CursorSmoother m_smoother;
    RecentEventScan<CursorEvent> m_scan;
};

class KeyRecording {
public:
    KeyRecording() = default;
    explicit KeyRecording(std::vector<KeyboardEvent> presses);
    KeyRecording(const KeyRecording&) = delete;
    KeyRecording& operator=(const KeyRecording&) = delete;

    std::span<const KeyboardEvent> events() const { return m_events; }
    const KeyPressTimeline& timeline() const { return m_timeline; }

private:
    std::vector<KeyboardEvent> m_events;
    KeyPressTimeline m_timeline;
};

// The recording in the package file of that name. No name gives an empty recording, and so does a
// name leading out of the package or a file that can't be read in full (that one with a warning in
// the log): a frame then shows no cursor, or no key badge. A file read before and unchanged since
// (same file, size and change times) is not read again.
std::shared_ptr<const PointerRecording> loadPointerRecording(const std::filesystem::path& package,
                                                             const std::optional<std::string>& name);
std::shared_ptr<const KeyRecording> loadKeyRecording(const std::filesystem::path& package,
                                                     const std::optional<std::string>& name);

// How far the pictures of the movie at `file` go (readableVideoExtent), read once for each version
// of the file: callers asking at once wait for one reading. None when it can't be read; whoever
// plays it says why.
std::optional<ReadableVideoExtent> loadReadableVideoExtent(const std::filesystem::path& file);

} // namespace pal
