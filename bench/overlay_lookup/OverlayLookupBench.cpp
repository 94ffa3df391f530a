// Per-frame cost of the shortcut-badge lookup and the click scan over one hour of recorded events
// (216,000 of each), against the full backward walk; and of the overlay states of a frame.
// Plain timing loops; prints one line per figure.
//   build/bench/overlay_lookup/bench_overlay_lookup

#include "features/overlays/KeyboardShortcutOverlay.h"
#include "features/overlays/MediaOverlayEngine.h"
#include "features/overlays/RecentEventScan.h"
#include "project/CursorEvent.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>
#include "support/Timing.h"

namespace {

using namespace pal;
using Clock = std::chrono::steady_clock;

constexpr double recordingSeconds = 3600;
constexpr int eventCount = 216'000; // 60 a second for an hour
constexpr double framesPerSecond = 60;

// Typing at 60 presses a second, one in twenty with a modifier.
std::vector<KeyboardEvent> keyPresses(std::mt19937_64& rng)
{
    std::uniform_real_distribution<double> unit(0, 1);
    const std::vector<std::string> labels{"A", "E", "S", "T", "Space", "Return", "\u2190"};
    std::vector<KeyboardEvent> events;
    events.reserve(eventCount);
    for (int i = 0; i < eventCount; ++i) {
        KeyboardEvent e;
        e.id = Uuid::random();
        e.timestamp = recordingSeconds * i / eventCount;
        e.keyLabel = labels[std::size_t(unit(rng) * double(labels.size()))];
        if (unit(rng) < 0.05)
            e.modifiers = RecordedKeyModifiers::command;
        events.push_back(std::move(e));
    }
    return events;
}

// Pointer moves at 60 a second with a click every two seconds.
std::vector<CursorEvent> pointerEvents()
{
    std::vector<CursorEvent> events;
    events.reserve(eventCount);
    for (int i = 0; i < eventCount; ++i) {
        const double t = recordingSeconds * i / eventCount;
        events.push_back({t, 0.5, 0.5, CursorType::arrow, i % 120 == 0 ? CursorEventKind::leftClick : CursorEventKind::move});
    }
    return events;
}


volatile std::size_t sink = 0;

} // namespace

int main()
{
    std::mt19937_64 rng(42);
    const std::vector<KeyboardEvent> keys = keyPresses(rng);
    const std::vector<CursorEvent> pointer = pointerEvents();
    std::vector<double> frames;
    for (int i = 0; i < int(recordingSeconds * framesPerSecond); ++i)
        frames.push_back(i / framesPerSecond);

    const double build = bench::medianSeconds(11, [&] { sink = KeyPressTimeline(keys).signatures().size(); });
    std::printf("preparing %d key presses (once per renderer): %.3f ms\n", eventCount, build * 1e3);

    const KeyPressTimeline scan(keys);
    KeyboardOverlaySettings shortcuts;
    KeyboardOverlaySettings singles;
    singles.showsSingleKeys = true;
    // Every press hidden and the longest window: each lookup builds the signature of every press in 5 s.
    KeyboardOverlaySettings allHidden;
    allHidden.showsSingleKeys = true;
    allHidden.displayDuration = 5;
    for (const char* label : {"A", "E", "S", "T", "Space", "Return", "\u2190"}) {
        allHidden.hiddenSignatures.insert(label);
        allHidden.hiddenSignatures.insert(std::string("\u2318") + label);
    }
    struct Scenario {
        const char* name;
        const KeyboardOverlaySettings* settings;
    };
    for (const Scenario& s : {Scenario{"shortcuts only, 1.2 s", &shortcuts}, Scenario{"single keys, 1.2 s", &singles},
                              Scenario{"every press hidden by signature, 5 s", &allHidden}}) {
        const double fast = bench::medianSeconds(5, [&] {
            std::size_t found = 0;
            for (double t : frames)
                found += KeyboardShortcutOverlayView::activeEvent(scan, *s.settings, t) != nullptr;
            sink = found;
        }) / double(frames.size());
        // The full walk is too slow for every frame of the hour: time every 500th.
        std::vector<double> sampled;
        for (std::size_t i = 0; i < frames.size(); i += 500)
            sampled.push_back(frames[i]);
        const double walk = bench::medianSeconds(3, [&] {
            std::size_t found = 0;
            for (double t : sampled) {
                const double w = KeyboardShortcutOverlayView::displayWindow(*s.settings);
                found += RecentEventScan<KeyboardEvent>::latestByWalk(keys, t, w, [&](const KeyboardEvent& e) {
                    return (s.settings->showsSingleKeys || !e.modifiers.isEmpty())
                        && !s.settings->hiddenSignatures.contains(KeyboardShortcutOverlayView::signature(e));
                }) != nullptr;
            }
            sink = found;
        }) / double(sampled.size());
        std::printf("activeEvent (%s), %d presses: %.3f us per frame bisecting (target < 5 us), %.1f us walking all\n",
                    s.name, eventCount, fast * 1e6, walk * 1e6);
    }

    const RecentEventScan<CursorEvent> clicks(pointer);
    const auto isClick = [](const CursorEvent& e) { return e.event == CursorEventKind::leftClick; };
    const double clickScan = bench::medianSeconds(5, [&] {
        std::size_t found = 0;
        for (double t : frames)
            found += clicks.latest(t, 0.7, isClick) != nullptr;
        sink = found;
    }) / double(frames.size());
    std::printf("click scan (0.7 s window), %d pointer events: %.3f us per frame\n", eventCount, clickScan * 1e6);

    MediaOverlayEngine engine;
    std::uniform_real_distribution<double> unit(0, 1);
    for (int i = 0; i < 500; ++i) {
        MediaOverlay o;
        o.id = Uuid::random();
        o.startTime = unit(rng) * recordingSeconds;
        o.duration = 1 + unit(rng) * 60;
        o.zIndex = i % 7;
        o.animation = OverlayAnimation{OverlayAnimationPhase{OverlayAnimationKind::pop, 0.5, {}},
                                       OverlayAnimationPhase{OverlayAnimationKind::slide, 0.5, {}}};
        engine.overlays.push_back(o);
    }
    const double states = bench::medianSeconds(5, [&] {
        std::size_t count = 0;
        for (std::size_t i = 0; i < frames.size(); i += 10)
            count += engine.renderStates(frames[i]).size();
        sink = count;
    }) / double(frames.size() / 10);
    std::printf("renderStates, 500 overlays: %.2f us per frame\n", states * 1e6);
    return 0;
}
