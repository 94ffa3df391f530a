#include "project/ClipSegment.h"

#include "project/JsonCoding.h"

namespace pal {

void readJson(const Json& j, ClipSegment& out)
{
    const JsonObjectReader r(j);
    out.id = r.required<Uuid>("id");
    out.sourceStart = r.required<double>("sourceStart");
    out.sourceEnd = r.required<double>("sourceEnd");
    out.timelineStart = r.optional<double>("timelineStart");
    out.speed = r.required<double>("speed");
    out.cameraStyle = r.optional<CameraStyle>("cameraStyle");
    out.cameraStyleIsAutomatic = r.optional<bool>("cameraStyleIsAutomatic");
    out.cropRegion = r.optional<CropRegion>("cropRegion");
    out.screenMotion3D = r.optional<ScreenMotion3D>("screenMotion3D");
    out.hidesCursor = r.optional<bool>("hidesCursor");
    out.systemAudioVolume = r.optional<double>("systemAudioVolume");
    out.deviceAudioVolume = r.optional<double>("deviceAudioVolume");
    out.microphoneVolume = r.optional<double>("microphoneVolume");
    out.linksStartToPrevious = r.optional<bool>("linksStartToPrevious");
    out.keySoundVolume = r.optional<double>("keySoundVolume");
    out.keySoundIsMuted = r.optional<bool>("keySoundIsMuted");
}

Json writeJson(const ClipSegment& s)
{
    return JsonObjectWriter()
        .required("id", s.id)
        .required("sourceStart", s.sourceStart)
        .required("sourceEnd", s.sourceEnd)
        .optional("timelineStart", s.timelineStart)
        .required("speed", s.speed)
        .optional("cameraStyle", s.cameraStyle)
        .optional("cameraStyleIsAutomatic", s.cameraStyleIsAutomatic)
        .optional("cropRegion", s.cropRegion)
        .optional("screenMotion3D", s.screenMotion3D)
        .optional("hidesCursor", s.hidesCursor)
        .optional("systemAudioVolume", s.systemAudioVolume)
        .optional("deviceAudioVolume", s.deviceAudioVolume)
        .optional("microphoneVolume", s.microphoneVolume)
        .optional("linksStartToPrevious", s.linksStartToPrevious)
        .optional("keySoundVolume", s.keySoundVolume)
        .optional("keySoundIsMuted", s.keySoundIsMuted)
        .take();
}

} // namespace pal
