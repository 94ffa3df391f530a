#pragma once
// Cameras: listing them, choosing a format, and a running stream of timed BGRA pictures. The
// product's backend is V4L2; tests put a synthetic camera behind the same interface.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pal {

struct CameraDeviceInfo {
    std::string id; // stable across launches: the /dev/v4l/by-id name, else the bus, else the node
    std::string name;
    bool isContinuityCamera = false; // a phone lent as a camera; never true on this desktop
    bool operator==(const CameraDeviceInfo&) const = default;
};

// One size and pixel format a camera offers, with the highest frame rate it reaches at that size.
struct CameraFormatCapability {
    enum class Encoding { motionJPEG, yuyv422, other };
    Encoding encoding = Encoding::other;
    int width = 0;
    int height = 0;
    double maxFramesPerSecond = 0;
    bool operator==(const CameraFormatCapability&) const = default;
};

// The recording asks for the best picture a camera gives at a usable rate; the preview for a small one.
enum class CameraPreset { high, medium };

// High: the largest size up to 1920×1080 reaching at least 24 frames per second, motion JPEG before
// packed YUV at equal size (it reaches higher rates over USB); without any such format, the fastest.
// Medium: the size closest to 640×480 at 24 frames per second or more.
std::optional<CameraFormatCapability> chooseCameraFormat(const std::vector<CameraFormatCapability>& formats,
                                                         CameraPreset preset);

struct CameraFrame {
    std::int64_t timestampNs = 0; // CLOCK_MONOTONIC
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bgra; // width * 4 bytes per row
};

struct CameraStreamHandlers {
    std::function<void(CameraFrame)> onFrame;
    // The device went away or failed; no frame follows.
    std::function<void(std::string)> onError;
};

// An opened camera: its picture size is known before start() delivers the first picture. Stops and
// releases the device when destroyed; callbacks run on the stream's own thread and never after the
// destructor returns.
class CameraStream {
public:
    virtual ~CameraStream() = default;
    // The picture size the camera delivers.
    virtual int width() const = 0;
    virtual int height() const = 0;
    // Starts delivering; called once.
    virtual std::expected<void, std::string> start(CameraStreamHandlers handlers) = 0;
};

class CameraBackend {
public:
    virtual ~CameraBackend() = default;
    virtual std::vector<CameraDeviceInfo> devices() = 0;
    virtual std::expected<std::unique_ptr<CameraStream>, std::string> open(const std::string& deviceID, CameraPreset preset) = 0;
};

// Video capture devices under /dev (deviceFolder for tests).
std::shared_ptr<CameraBackend> v4l2CameraBackend(std::string deviceFolder = "/dev");

} // namespace pal
