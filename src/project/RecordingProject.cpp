#include "project/RecordingProject.h"

#include "project/JsonCoding.h"

namespace pal {

RecordingProject RecordingProject::make(
    Uuid id, Timestamp createdAt, ProjectMedia media, SourceMetadata source,
    std::optional<CaptureSourceMetadata> captureSource, std::optional<ProjectRecoveryInfo> recoveryInfo,
    TrimRange trimRange, CanvasSettings canvas, CursorSettings cursor, CameraSettings camera,
    DeviceFrameSettings deviceFrame, CropRegion screenCrop, std::vector<ZoomEvent> zoomEvents,
    std::vector<MediaOverlay> mediaOverlays, std::vector<ClipSegment> clipSegments,
    std::vector<ClipSegment> cameraSegments, std::vector<ClipSegment> keySoundSegments,
    std::optional<std::vector<AudioTrack>> audioTracks, AudioDuckingSettings audioDuckingSettings,
    std::vector<RecordingFlag> recordingFlags, KeyboardOverlaySettings keyboardOverlaySettings,
    std::vector<TypingSuggestion> typingSuggestions)
{
    RecordingProject p;
    p.schemaVersion = currentSchemaVersion;
    p.id = id;
    p.createdAt = createdAt;
    p.audioTracks = audioTracks ? std::move(*audioTracks)
                                : AudioTrack::capturedTracks(media, captureSource, /*attached=*/false);
    p.media = std::move(media);
    p.source = source;
    p.captureSource = std::move(captureSource);
    p.recoveryInfo = std::move(recoveryInfo);
    p.trimRange = trimRange;
    p.canvas = std::move(canvas);
    p.cursor = std::move(cursor);
    p.camera = camera;
    p.deviceFrame = std::move(deviceFrame);
    p.screenCrop = screenCrop.clamped();
    p.zoomEvents = std::move(zoomEvents);
    p.mediaOverlays = std::move(mediaOverlays);
    p.clipSegments = std::move(clipSegments);
    p.cameraSegments = std::move(cameraSegments);
    p.keySoundSegments = std::move(keySoundSegments);
    p.audioDuckingSettings = audioDuckingSettings;
    p.recordingFlags = std::move(recordingFlags);
    p.keyboardOverlaySettings = std::move(keyboardOverlaySettings);
    p.typingSuggestions = std::move(typingSuggestions);
    return p;
}

RecordingProject RecordingProject::packed(const RecordingProject* neighbour) const
{
    RecordingProject out = *this;
    const auto pack = [neighbour](auto& list, auto member) {
        list = list.packed(neighbour ? &(neighbour->*member) : nullptr);
    };
    pack(out.zoomEvents, &RecordingProject::zoomEvents);
    pack(out.mediaOverlays, &RecordingProject::mediaOverlays);
    pack(out.clipSegments, &RecordingProject::clipSegments);
    pack(out.cameraSegments, &RecordingProject::cameraSegments);
    pack(out.keySoundSegments, &RecordingProject::keySoundSegments);
    pack(out.audioTracks, &RecordingProject::audioTracks);
    pack(out.recordingFlags, &RecordingProject::recordingFlags);
    pack(out.typingSuggestions, &RecordingProject::typingSuggestions);
    return out;
}

RecordingProject RecordingProject::unpacked() const
{
    RecordingProject out = *this;
    for (auto* list : {&out.clipSegments, &out.cameraSegments, &out.keySoundSegments})
        *list = list->unpacked();
    out.zoomEvents = out.zoomEvents.unpacked();
    out.mediaOverlays = out.mediaOverlays.unpacked();
    out.audioTracks = out.audioTracks.unpacked();
    out.recordingFlags = out.recordingFlags.unpacked();
    out.typingSuggestions = out.typingSuggestions.unpacked();
    return out;
}

bool RecordingProject::usesEmbeddedScreenAudio() const
{
    if (media.embeddedScreenAudioEnabled)
        return *media.embeddedScreenAudioEnabled;
    return captureSource && captureSource->type == CaptureSourceMetadata::Kind::iosDevice;
}

void readJson(const Json& j, RecordingProject& out)
{
    const JsonObjectReader r(j);
    RecordingProject p;
    p.schemaVersion = r.required<std::int64_t>("schemaVersion");
    p.id = r.required<Uuid>("id");
    p.createdAt = r.required<Timestamp>("createdAt");
    p.media = r.required<ProjectMedia>("media");
    p.source = r.required<SourceMetadata>("source");
    p.captureSource = r.optional<CaptureSourceMetadata>("captureSource");
    p.recoveryInfo = r.optional<ProjectRecoveryInfo>("recoveryInfo");
    p.trimRange = r.required<TrimRange>("trimRange");
    p.canvas = r.required<CanvasSettings>("canvas");
    p.cursor = r.required<CursorSettings>("cursor");
    p.camera = r.required<CameraSettings>("camera");
    p.deviceFrame = r.defaulted("deviceFrame", DeviceFrameSettings::defaultSettings());
    p.screenCrop = r.defaulted("screenCrop", CropRegion::fullFrame()).clamped();
    p.zoomEvents = r.required<std::vector<ZoomEvent>>("zoomEvents");
    p.mediaOverlays = r.required<std::vector<MediaOverlay>>("mediaOverlays");
    p.clipSegments = r.defaulted("clipSegments", std::vector<ClipSegment>{});
    p.cameraSegments = r.defaulted("cameraSegments", std::vector<ClipSegment>{});
    p.keySoundSegments = r.defaulted("keySoundSegments", std::vector<ClipSegment>{});
    if (r.has("audioTracks"))
        p.audioTracks = r.required<std::vector<AudioTrack>>("audioTracks");
    else
        p.audioTracks = AudioTrack::capturedTracks(p.media, p.captureSource, /*attached=*/false);
    p.audioDuckingSettings = r.defaulted("audioDuckingSettings", AudioDuckingSettings::defaults());
    p.recordingFlags = r.defaulted("recordingFlags", std::vector<RecordingFlag>{});
    p.keyboardOverlaySettings = r.defaulted("keyboardOverlaySettings", KeyboardOverlaySettings::defaults());
    p.typingSuggestions = r.defaulted("typingSuggestions", std::vector<TypingSuggestion>{});
    out = std::move(p);
}

Json writeJson(const RecordingProject& p)
{
    return JsonObjectWriter()
        .required("schemaVersion", p.schemaVersion)
        .required("id", p.id)
        .required("createdAt", p.createdAt)
        .required("media", p.media)
        .required("source", p.source)
        .optional("captureSource", p.captureSource)
        .optional("recoveryInfo", p.recoveryInfo)
        .required("trimRange", p.trimRange)
        .required("canvas", p.canvas)
        .required("cursor", p.cursor)
        .required("camera", p.camera)
        .required("deviceFrame", p.deviceFrame)
        .required("screenCrop", p.screenCrop)
        .required("zoomEvents", p.zoomEvents)
        .required("mediaOverlays", p.mediaOverlays)
        .required("clipSegments", p.clipSegments)
        .required("cameraSegments", p.cameraSegments)
        .required("keySoundSegments", p.keySoundSegments)
        .required("audioTracks", p.audioTracks)
        .required("audioDuckingSettings", p.audioDuckingSettings)
        .required("recordingFlags", p.recordingFlags)
        .required("keyboardOverlaySettings", p.keyboardOverlaySettings)
        .required("typingSuggestions", p.typingSuggestions)
        .take();
}

} // namespace pal
