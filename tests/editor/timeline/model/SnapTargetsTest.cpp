#include "editor/timeline/model/TimelineSnapTargets.h"

#include "project/PieceFixtures.h"

#include <gtest/gtest.h>

namespace pal::timeline {
namespace {

using fixtures::idNumber;
using fixtures::piece;

std::vector<std::pair<std::string, double>> listed(const TimelineSnapTargets& built)
{
    std::vector<std::pair<std::string, double>> out;
    for (const auto& t : *built.targets())
        out.emplace_back(t.ownerID(), t.time);
    return out;
}

ZoomEvent zoomOver(int n, double start, double peak, double end)
{
    ZoomEvent z;
    z.id = idNumber(n);
    z.start = start;
    z.peak = peak;
    z.end = end;
    z.scale = 2;
    return z;
}

TEST(SnapTargetsTest, AnEmptyTimelineHasItsEndsAndThePlayhead)
{
    RecordingProject p;
    const TimelineMapper none;
    const LaneMedia media;
    const auto built = TimelineSnapTargets::build({p, none, nullptr, nullptr, false, media, 3.5});
    EXPECT_EQ(listed(built), (std::vector<std::pair<std::string, double>>{
                                 {"timeline:start", 0}, {"timeline:end", 0.01}, {"playhead", 3.5}}));
}

TEST(SnapTargetsTest, EveryDraggableBlockGivesBothEdgesUnderItsOwner)
{
    RecordingProject p;
    p.trimRange = {0, 20};
    p.clipSegments = {piece(1, 0, 5, 0), piece(2, 5, 10, 7)};
    MediaOverlay flash;
    flash.id = idNumber(30);
    flash.startTime = 4;
    flash.duration = 0;
    p.mediaOverlays = {flash};
    AudioTrack music;
    music.id = idNumber(40);
    music.kind = AudioTrackKind::library;
    music.timeBase = AudioTimeBase::outputLocked;
    music.clips = {AudioClip{idNumber(41), 1, 3, 0, false, std::nullopt, false, 0, 0, std::nullopt}};
    AudioTrack voice = music;
    voice.id = idNumber(42);
    voice.kind = AudioTrackKind::microphone;
    voice.timeBase = AudioTimeBase::sourceLocked;
    voice.clips = {AudioClip{idNumber(43), 6, 9, 0, false, std::nullopt, false, 0, 0, std::nullopt}};
    AudioTrack attached = voice;
    attached.id = idNumber(44);
    attached.isDetached = false;
    p.audioTracks = {music, voice, attached};
    const TimelineMapper screen(p.clipSegments, 0, 20);
    LaneMedia media;
    media.recordingDuration = 20;

    const auto built = TimelineSnapTargets::build({p, screen, nullptr, nullptr, false, media, 0});
    const std::string a = "clip:" + idNumber(1).toString();
    const std::string b = "clip:" + idNumber(2).toString();
    const std::string overlay = "overlay:" + idNumber(30).toString();
    const std::string musicClip = "audio:" + idNumber(40).toString() + ":" + idNumber(41).toString();
    const std::string voiceClip = "audio:" + idNumber(42).toString() + ":" + idNumber(43).toString();
    EXPECT_EQ(listed(built), (std::vector<std::pair<std::string, double>>{
                                 {"timeline:start", 0}, {"timeline:end", 12}, {"playhead", 0},
                                 {a, 0}, {a, 5}, {b, 7}, {b, 12},
                                 {overlay, 4}, {overlay, 4},
                                 {musicClip, 1}, {musicClip, 3},
                                 {voiceClip, 8}, {voiceClip, 11}})); // source 6...9 shows at 8...11

    // The playhead's target moves for everyone holding the list.
    const auto context = built.context({12, 120, 0});
    TimelineSnapTargets copy = built;
    copy.setPlayhead(6);
    EXPECT_EQ((*context.targets)[2].time, 6);
}

TEST(SnapTargetsTest, ImplicitPiecesAndSecondaryTracksFollowTheirConditions)
{
    RecordingProject p;
    p.trimRange = {0, 10};
    p.camera.isDetached = false;
    const TimelineMapper screen(p.clipSegments, 0, 10); // the implicit piece
    const TimelineMapper camera(std::vector{piece(5, 0, 10, 0)}, 0, 10);
    const TimelineMapper keys(std::vector{piece(6, 0, 4, 0)}, 0, 10);
    const LaneMedia media;
    auto owners = [&](bool cameraLoaded, bool keyPresses) {
        std::vector<std::string> out;
        const auto built =
            TimelineSnapTargets::build({p, screen, cameraLoaded ? &camera : nullptr, &keys, keyPresses, media, 0});
        for (const auto& t : *built.targets())
        {
            const std::string id = t.ownerID();
            out.push_back(id.substr(0, id.find(':', id.find(':') + 1)));
        }
        return out;
    };
    const std::vector<std::string> base{"timeline:start", "timeline:end", "playhead", "clip:implicit", "clip:implicit"};
    EXPECT_EQ(owners(true, true), base); // camera not detached, no key-sound pack
    p.camera.isDetached = true;
    p.keyboardOverlaySettings.keySoundPack = KeySoundPack::none;
    p.keyboardOverlaySettings.keySoundIsDetached = true;
    EXPECT_EQ(owners(false, true), base); // no camera recording loaded; pack "none"
    p.keyboardOverlaySettings.keySoundPack = KeySoundPack::blue;
    auto all = base;
    all.insert(all.end(), {"camera:" + idNumber(5).toString(), "camera:" + idNumber(5).toString(),
                           "key-sound:" + idNumber(6).toString(), "key-sound:" + idNumber(6).toString()});
    EXPECT_EQ(owners(true, true), all);
    all.resize(all.size() - 2);
    EXPECT_EQ(owners(true, false), all); // no key presses recorded
}

TEST(SnapTargetsTest, ZoomsAreMappedToTheTimelineAndDroppedWhenOutOfOrder)
{
    // Source 0...10 plays at 0...10, then source 14...20 at 10...16.
    const std::vector pieces{piece(1, 0, 10, 0), piece(2, 14, 20, 10)};
    const TimelineMapper screen(pieces, 0, 20);
    ZoomEvent held = zoomOver(1, 15, 16, 18);
    held.holdDuration = 1;
    const auto mapped = timelineZoomEvents({zoomOver(2, 2, 3, 5), held}, screen);
    ASSERT_EQ(mapped.size(), 2u);
    EXPECT_EQ(mapped[0].start, 2);
    EXPECT_EQ(mapped[0].end, 5);
    EXPECT_EQ(mapped[1].start, 11);
    EXPECT_EQ(mapped[1].peak, 12);
    EXPECT_EQ(mapped[1].end, 14);
    EXPECT_EQ(mapped[1].holdDuration, 1.0);

    // Pieces out of source order: the zoom's end maps before its start.
    const TimelineMapper reordered(std::vector{piece(1, 10, 20, 0), piece(2, 0, 10, 10)}, 0, 20);
    EXPECT_TRUE(timelineZoomEvents({zoomOver(3, 8, 9, 12)}, reordered).empty());
}

} // namespace
} // namespace pal::timeline
