#include "ProjectFixtures.h"

#include "project/EditDescription.h"

#include <gtest/gtest.h>

#include <functional>

namespace pal {
namespace {

AudioClip clip(double start, double end)
{
    AudioClip c;
    c.id = Uuid::random();
    c.timelineStart = start;
    c.timelineEnd = end;
    return c;
}

TEST(EditDescription, FirstMatchingRuleNamesTheStep)
{
    using Edit = std::function<void(RecordingProject&)>;
    struct Case {
        const char* expected;
        Edit edit;
    };
    const Case cases[] = {
        {"Add Zoom", [](auto& p) { p.zoomEvents.push_back(p.zoomEvents[0]); p.mediaOverlays[0].opacity = 0.5; }},
        {"Delete Overlay", [](auto& p) { p.mediaOverlays.clear(); p.clipSegments[1].timelineStart = 9; }},
        {"Remove Typing Suggestion", [](auto& p) { p.typingSuggestions[0].isDismissed = true; }},
        {"Apply Typing Speed", [](auto& p) {
             p.typingSuggestions.clear();
             p.clipSegments.push_back(p.clipSegments[1]);
         }},
        {"Add Clip", [](auto& p) {
             auto tail = p.clipSegments[1];
             p.clipSegments[1].sourceEnd = 14;
             tail.sourceStart = 14;
             p.clipSegments.push_back(tail);
         }},
        {"Merge Clip", [](auto& p) {
             p.clipSegments[0].sourceEnd = 20.0005;
             p.clipSegments.pop_back();
         }},
        {"Delete Clip", [](auto& p) { p.clipSegments.pop_back(); }},
        {"Delete Camera Piece", [](auto& p) { p.cameraSegments.clear(); }},
        {"Add Key Sound Piece", [](auto& p) { p.keySoundSegments.push_back(p.clipSegments[0]); }},
        {"Add Audio Track", [](auto& p) { p.audioTracks.push_back(p.audioTracks[0]); p.cursor.size = 2; }},
        {"Edit 3D Motion", [](auto& p) {
             p.clipSegments[0].screenMotion3D = ScreenMotion3D{{10, 0, 0, 0.5, 1, 0, 0}, {}};
         }},
        {"Edit Clip", [](auto& p) {
             p.clipSegments[0].screenMotion3D = ScreenMotion3D{{10, 0, 0, 0.5, 1, 0, 0}, {}};
             p.clipSegments[0].speed = 2;
         }},
        {"Edit Zoom", [](auto& p) { p.zoomEvents[0].scale = 3; }},
        {"Edit Overlay", [](auto& p) { p.mediaOverlays[0].opacity = 0.5; }},
        {"Edit Camera", [](auto& p) { p.cameraSegments[0].speed = 2; }},
        {"Edit Key Sound", [](auto& p) { p.keyboardOverlaySettings.keySoundVolume = 0.3; }},
        {"Edit Shortcuts", [](auto& p) { p.keyboardOverlaySettings.hiddenSignatures.insert("⌘S"); }},
        {"Merge Audio Piece", [](auto& p) { p.audioTracks[0].clips = {clip(0, 10)}; }},
        {"Edit Audio", [](auto& p) { p.audioTracks[0].clips = {clip(0, 3)}; }},
        {"Edit Audio", [](auto& p) { p.audioDuckingSettings.reductionDB = -20; }},
        {"Edit Camera", [](auto& p) { p.camera.mirrored = !p.camera.mirrored; }},
        {"Edit Canvas", [](auto& p) { p.canvas.padding += 10; }},
        {"Edit Cursor", [](auto& p) { p.cursor.size = 2; }},
        {"Edit Device Frame", [](auto& p) { p.deviceFrame.enabled = true; }},
        {"Edit Crop", [](auto& p) { p.screenCrop.width = 0.5; }},
        {"Edit Trim", [](auto& p) { p.trimRange.start = 1; }},
        {"Edit", [](auto& p) { p.recordingFlags.push_back(RecordingFlag{Uuid::random(), 3}); }},
        {"Edit", [](auto& p) { p.media.thumbnail = "thumb.png"; }},
    };

    RecordingProject before = testing::sampleProject();
    before.cameraSegments = before.clipSegments;
    before.typingSuggestions.push_back(TypingSuggestion{Uuid::random(), 1, 2, false});
    before.audioTracks[0].clips = {clip(0, 4), clip(4, 10)};
    for (const auto& c : cases) {
        RecordingProject after = before;
        c.edit(after);
        EXPECT_EQ(RecordingProject::editDescription(before, after), c.expected);
    }
}

TEST(EditDescription, MergesNeedOneFewerPieceOfTheSameLength)
{
    auto piece = [](double start, double end) {
        ClipSegment s;
        s.id = Uuid::random();
        s.sourceStart = start;
        s.sourceEnd = end;
        return s;
    };
    const ClipSegment a = piece(0, 4);
    const ClipSegment b = piece(4, 8);
    const ClipSegment merged = piece(0, 8);
    const ClipSegment backwards = piece(5, 3); // counts as 0 s
    struct Case {
        std::vector<ClipSegment> before, after;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {{a, b}, {merged}, "Merge Piece"},
        {{a, b, backwards}, {merged, backwards}, "Merge Piece"},
        {{a, b}, {a}, "Delete Piece"},
        {{a, b, a}, {merged}, "Delete Piece"},
        {{a}, {a, b}, "Add Piece"},
        {{a, b}, {b, a}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(editname::pieceListChangeName(c.before, c.after, "Piece"), c.expected);
}

} // namespace
} // namespace pal
