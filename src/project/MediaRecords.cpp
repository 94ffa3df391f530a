// JSON coding of the recorded media, source format and capture source records.
#include "project/CaptureSourceMetadata.h"
#include "project/JsonCoding.h"
#include "project/ProjectMedia.h"

namespace pal {

void readJson(const Json& j, ProjectMedia& out)
{
    const JsonObjectReader r(j);
    out.screen = r.optional<std::string>("screen");
    out.camera = r.optional<std::string>("camera");
    out.systemAudio = r.optional<std::string>("systemAudio");
    out.microphone = r.optional<std::string>("microphone");
    out.cursorEvents = r.optional<std::string>("cursorEvents");
    out.keyboardEvents = r.optional<std::string>("keyboardEvents");
    out.thumbnail = r.optional<std::string>("thumbnail");
    out.embeddedScreenAudioEnabled = r.optional<bool>("embeddedScreenAudioEnabled");
}

Json writeJson(const ProjectMedia& media)
{
    return JsonObjectWriter()
        .optional("screen", media.screen)
        .optional("camera", media.camera)
        .optional("systemAudio", media.systemAudio)
        .optional("microphone", media.microphone)
        .optional("cursorEvents", media.cursorEvents)
        .optional("keyboardEvents", media.keyboardEvents)
        .optional("thumbnail", media.thumbnail)
        .optional("embeddedScreenAudioEnabled", media.embeddedScreenAudioEnabled)
        .take();
}

void readJson(const Json& j, SourceMetadata& out)
{
    const JsonObjectReader r(j);
    out.width = r.required<std::int64_t>("width");
    out.height = r.required<std::int64_t>("height");
    out.fps = r.required<std::int64_t>("fps");
}

Json writeJson(const SourceMetadata& source)
{
    return JsonObjectWriter()
        .required("width", source.width)
        .required("height", source.height)
        .required("fps", source.fps)
        .take();
}

void readJson(const Json& j, CaptureSourceMetadata::DeviceInfo& out)
{
    const JsonObjectReader r(j);
    out.deviceClass = r.required<std::string>("deviceClass");
    out.modelIdentifier = r.optional<std::string>("modelIdentifier");
    out.marketingName = r.optional<std::string>("marketingName");
    out.detectedColor = r.optional<std::string>("detectedColor");
    out.orientation = r.required<DeviceOrientationMode>("orientation");
}

Json writeJson(const CaptureSourceMetadata::DeviceInfo& device)
{
    return JsonObjectWriter()
        .required("deviceClass", device.deviceClass)
        .optional("modelIdentifier", device.modelIdentifier)
        .optional("marketingName", device.marketingName)
        .optional("detectedColor", device.detectedColor)
        .required("orientation", device.orientation)
        .take();
}

void readJson(const Json& j, CaptureSourceMetadata& out)
{
    const JsonObjectReader r(j);
    out.type = r.required<CaptureSourceMetadata::Kind>("type");
    out.device = r.optional<CaptureSourceMetadata::DeviceInfo>("device");
}

Json writeJson(const CaptureSourceMetadata& source)
{
    return JsonObjectWriter().required("type", source.type).optional("device", source.device).take();
}

} // namespace pal
