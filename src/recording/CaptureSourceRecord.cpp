#include "recording/CaptureSourceRecord.h"

#include "capture/sources/IOSDevice.h"

#include <string>
#include <variant>

namespace pal {

CaptureSourceMetadata captureSourceMetadata(const CaptureSource& source)
{
    CaptureSourceMetadata metadata;
    switch (source.kind()) {
    case CaptureSourceKind::display: metadata.type = CaptureSourceMetadata::Kind::display; break;
    case CaptureSourceKind::window: metadata.type = CaptureSourceMetadata::Kind::window; break;
    case CaptureSourceKind::area: metadata.type = CaptureSourceMetadata::Kind::area; break;
    case CaptureSourceKind::iosDevice: metadata.type = CaptureSourceMetadata::Kind::iosDevice; break;
    }
    if (const auto* device = std::get_if<IOSDevice>(&source.value))
        metadata.device = CaptureSourceMetadata::DeviceInfo{std::string(rawValue(device->deviceClass)), device->modelIdentifier,
                                                            device->marketingName, device->detectedColorName,
                                                            DeviceOrientationMode::portrait};
    return metadata;
}

} // namespace pal
