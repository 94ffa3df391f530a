#pragma once
// The whole editable state of one recording: the root record of project.json. Its lists are
// shared between copies until a copy changes them, so that copies for undo and saving are cheap.

#include "project/AudioTrack.h"
#include "project/CameraSettings.h"
#include "project/CanvasSettings.h"
#include "project/CaptureSourceMetadata.h"
#include "project/ClipSegment.h"
#include "project/CowList.h"
#include "project/CropRegion.h"
#include "project/CursorSettings.h"
#include "project/DeviceFrameSettings.h"
#include "project/IsoDate.h"
#include "project/Json.h"
#include "project/KeyboardEvent.h"
#include "project/KeyboardOverlaySettings.h"
#include "project/MediaOverlay.h"
#include "project/ProjectMedia.h"
#include "project/ProjectRecoveryInfo.h"
#include "project/TrimRange.h"
#include "project/TypingSuggestion.h"
#include "project/Uuid.h"
#include "project/ZoomEvent.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pal {

struct RecordingProject {
    static constexpr std::int64_t currentSchemaVersion = 3;

    std::int64_t schemaVersion = currentSchemaVersion;
    Uuid id;
    Timestamp createdAt;
    ProjectMedia media;
    SourceMetadata source;
    std::optional<CaptureSourceMetadata> captureSource;
    std::optional<ProjectRecoveryInfo> recoveryInfo;
    TrimRange trimRange;
    CanvasSettings canvas = CanvasSettings::newProjectSettings();
    CursorSettings cursor = CursorSettings::newProjectSettings();
    CameraSettings camera = CameraSettings::defaultSettings();
    DeviceFrameSettings deviceFrame = DeviceFrameSettings::defaultSettings();
    CropRegion screenCrop = CropRegion::fullFrame();
    CowList<ZoomEvent> zoomEvents;
    CowList<MediaOverlay> mediaOverlays;
    CowList<ClipSegment> clipSegments;
    CowList<ClipSegment> cameraSegments;
    CowList<ClipSegment> keySoundSegments;
    CowList<AudioTrack> audioTracks;
    AudioDuckingSettings audioDuckingSettings = AudioDuckingSettings::defaults();
    CowList<RecordingFlag> recordingFlags;
    KeyboardOverlaySettings keyboardOverlaySettings = KeyboardOverlaySettings::defaults();
    CowList<TypingSuggestion> typingSuggestions;

    // A new project of the current schema. The crop is normalised; without audio tracks the
    // captured ones are derived from the media and the capture source (detached).
    static RecordingProject make(Uuid id, Timestamp createdAt, ProjectMedia media, SourceMetadata source,
                                 std::optional<CaptureSourceMetadata> captureSource,
                                 std::optional<ProjectRecoveryInfo> recoveryInfo, TrimRange trimRange,
                                 CanvasSettings canvas, CursorSettings cursor, CameraSettings camera,
                                 DeviceFrameSettings deviceFrame, CropRegion screenCrop, std::vector<ZoomEvent> zoomEvents,
                                 std::vector<MediaOverlay> mediaOverlays, std::vector<ClipSegment> clipSegments,
                                 std::vector<ClipSegment> cameraSegments, std::vector<ClipSegment> keySoundSegments,
                                 std::optional<std::vector<AudioTrack>> audioTracks,
                                 AudioDuckingSettings audioDuckingSettings, std::vector<RecordingFlag> recordingFlags,
                                 KeyboardOverlaySettings keyboardOverlaySettings,
                                 std::vector<TypingSuggestion> typingSuggestions);

    // Whether the screen movie's own sound track belongs in the mix.
    bool usesEmbeddedScreenAudio() const;

    // The project with its lists packed for keeping in the undo history, sharing every block of
    // elements with `neighbour` (the step next to it) that the two have in common; and back.
    RecordingProject packed(const RecordingProject* neighbour) const;
    RecordingProject unpacked() const;

    // The name of the undo step that turns `before` into `after` ("Add Zoom", "Merge Clip", ...).
    static std::string editDescription(const RecordingProject& before, const RecordingProject& after);

    bool operator==(const RecordingProject&) const = default;
};

void readJson(const Json& j, RecordingProject& out);
Json writeJson(const RecordingProject& project);

} // namespace pal
