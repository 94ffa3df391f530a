#include "project/DeviceFrameSettings.h"

#include "project/JsonCoding.h"

namespace pal {

void readJson(const Json& j, DeviceFrameSettings& out)
{
    const JsonObjectReader r(j);
    out.enabled = r.required<bool>("enabled");
    out.frameID = r.optional<std::string>("frameID");
    out.colorID = r.optional<std::string>("colorID");
    out.scale = r.required<double>("scale");
    out.orientationMode = r.required<DeviceOrientationMode>("orientationMode");
    out.renderMode = r.optional<DeviceFrameRenderMode>("renderMode");
}

Json writeJson(const DeviceFrameSettings& frame)
{
    return JsonObjectWriter()
        .required("enabled", frame.enabled)
        .optional("frameID", frame.frameID)
        .optional("colorID", frame.colorID)
        .required("scale", frame.scale)
        .required("orientationMode", frame.orientationMode)
        .optional("renderMode", frame.renderMode)
        .take();
}

} // namespace pal
