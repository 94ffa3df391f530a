// JSON coding of the recovery records. None of the manifest's flags has a default: a file that lacks
// one is not trusted at all.
#include "project/JsonCoding.h"
#include "project/ProjectRecoveryInfo.h"
#include "project/RecordingRecoveryManifest.h"

namespace pal {

void readJson(const Json& j, ProjectRecoveryInfo& out)
{
    const JsonObjectReader r(j);
    out.recoveredAt = r.required<Timestamp>("recoveredAt");
    out.reason = r.required<std::string>("reason");
}

Json writeJson(const ProjectRecoveryInfo& info)
{
    return JsonObjectWriter().required("recoveredAt", info.recoveredAt).required("reason", info.reason).take();
}

void readJson(const Json& j, RecordingRecoveryManifest& out)
{
    const JsonObjectReader r(j);
    out.createdAt = r.required<Timestamp>("createdAt");
    out.frameRate = r.required<std::int64_t>("frameRate");
    out.captureSource = r.optional<CaptureSourceMetadata>("captureSource");
    out.requestedSystemAudio = r.required<bool>("requestedSystemAudio");
    out.requestedMicrophone = r.required<bool>("requestedMicrophone");
    out.requestedCamera = r.required<bool>("requestedCamera");
    out.embeddedScreenAudioEnabled = r.required<bool>("embeddedScreenAudioEnabled");
}

Json writeJson(const RecordingRecoveryManifest& manifest)
{
    return JsonObjectWriter()
        .required("createdAt", manifest.createdAt)
        .required("frameRate", manifest.frameRate)
        .optional("captureSource", manifest.captureSource)
        .required("requestedSystemAudio", manifest.requestedSystemAudio)
        .required("requestedMicrophone", manifest.requestedMicrophone)
        .required("requestedCamera", manifest.requestedCamera)
        .required("embeddedScreenAudioEnabled", manifest.embeddedScreenAudioEnabled)
        .take();
}

} // namespace pal
