#include "platform/capture/CameraDevices.h"

#include "platform/media/CameraPictureConverter.h"

#include <linux/videodev2.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <thread>

namespace pal {

namespace {

int xioctl(int fd, unsigned long request, void* argument)
{
    int result = 0;
    do {
        result = ::ioctl(fd, request, argument);
    } while (result < 0 && errno == EINTR);
    return result;
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

bool isCaptureDevice(int fd, v4l2_capability& capability)
{
    if (xioctl(fd, VIDIOC_QUERYCAP, &capability) < 0)
        return false;
    const auto caps = (capability.capabilities & V4L2_CAP_DEVICE_CAPS) ? capability.device_caps : capability.capabilities;
    return (caps & V4L2_CAP_VIDEO_CAPTURE) && (caps & V4L2_CAP_STREAMING);
}

CameraFormatCapability::Encoding encodingOf(std::uint32_t fourcc)
{
    switch (fourcc) {
    case V4L2_PIX_FMT_MJPEG:
    case V4L2_PIX_FMT_JPEG: return CameraFormatCapability::Encoding::motionJPEG;
    case V4L2_PIX_FMT_YUYV: return CameraFormatCapability::Encoding::yuyv422;
    default: return CameraFormatCapability::Encoding::other;
    }
}

std::vector<std::pair<CameraFormatCapability, std::uint32_t>> formatsOf(int fd)
{
    std::vector<std::pair<CameraFormatCapability, std::uint32_t>> result;
    v4l2_fmtdesc format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    for (format.index = 0; xioctl(fd, VIDIOC_ENUM_FMT, &format) == 0; ++format.index) {
        const auto encoding = encodingOf(format.pixelformat);
        if (encoding == CameraFormatCapability::Encoding::other)
            continue;
        v4l2_frmsizeenum size{};
        size.pixel_format = format.pixelformat;
        for (size.index = 0; xioctl(fd, VIDIOC_ENUM_FRAMESIZES, &size) == 0; ++size.index) {
            if (size.type != V4L2_FRMSIZE_TYPE_DISCRETE)
                break; // stepwise sizes: only the listed discrete ones are offered
            v4l2_frmivalenum interval{};
            interval.pixel_format = format.pixelformat;
            interval.width = size.discrete.width;
            interval.height = size.discrete.height;
            double fastest = 0;
            for (interval.index = 0; xioctl(fd, VIDIOC_ENUM_FRAMEINTERVALS, &interval) == 0; ++interval.index)
                if (interval.type == V4L2_FRMIVAL_TYPE_DISCRETE && interval.discrete.numerator > 0)
                    fastest = std::max(fastest, double(interval.discrete.denominator) / interval.discrete.numerator);
            result.push_back({{encoding, int(size.discrete.width), int(size.discrete.height), fastest}, format.pixelformat});
        }
    }
    return result;
}

class V4L2Stream final : public CameraStream {
public:
    ~V4L2Stream() override
    {
        if (m_thread.joinable()) {
            m_stop = true;
            const std::uint64_t one = 1;
            [[maybe_unused]] auto written = ::write(m_wake.get(), &one, sizeof one);
            m_thread.join();
        }
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        xioctl(m_fd.get(), VIDIOC_STREAMOFF, &type);
        for (auto& [start, length] : m_buffers)
            ::munmap(start, length);
    }

    int width() const override { return m_width; }
    int height() const override { return m_height; }

    static std::expected<std::unique_ptr<V4L2Stream>, std::string> open(const std::string& node, CameraPreset preset)
    {
        auto stream = std::unique_ptr<V4L2Stream>(new V4L2Stream(::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC)));
        if (stream->m_fd.get() < 0)
            return std::unexpected("The camera can't be opened: " + std::string(std::strerror(errno)));
        const auto offered = formatsOf(stream->m_fd.get());
        std::vector<CameraFormatCapability> capabilities;
        for (const auto& [capability, fourcc] : offered)
            capabilities.push_back(capability);
        const auto chosen = chooseCameraFormat(capabilities, preset);
        if (!chosen)
            return std::unexpected(std::string("The camera offers no picture format Pallastrome can read."));
        const auto fourcc = std::ranges::find(offered, *chosen, &std::pair<CameraFormatCapability, std::uint32_t>::first)->second;

        v4l2_format format{};
        format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        format.fmt.pix.width = std::uint32_t(chosen->width);
        format.fmt.pix.height = std::uint32_t(chosen->height);
        format.fmt.pix.pixelformat = fourcc;
        format.fmt.pix.field = V4L2_FIELD_ANY;
        if (xioctl(stream->m_fd.get(), VIDIOC_S_FMT, &format) < 0)
            return std::unexpected(std::string("The camera refused its own picture format."));
        stream->m_width = int(format.fmt.pix.width);
        stream->m_height = int(format.fmt.pix.height);
        stream->m_bytesPerRow = int(format.fmt.pix.bytesperline);
        if (chosen->maxFramesPerSecond > 0) {
            v4l2_streamparm rate{};
            rate.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            rate.parm.capture.timeperframe = {1000, std::uint32_t(std::lround(chosen->maxFramesPerSecond * 1000))};
            xioctl(stream->m_fd.get(), VIDIOC_S_PARM, &rate);
        }
        if (encodingOf(format.fmt.pix.pixelformat) == CameraFormatCapability::Encoding::other)
            return std::unexpected(std::string("The camera switched to a picture format Pallastrome can't read."));
        auto converter = CameraPictureConverter::create(encodingOf(format.fmt.pix.pixelformat) ==
                                                                CameraFormatCapability::Encoding::motionJPEG
                                                            ? CameraPictureFormat::motionJPEG
                                                            : CameraPictureFormat::yuyv422);
        if (!converter)
            return std::unexpected(converter.error());
        stream->m_converter = std::move(*converter);

        v4l2_requestbuffers request{};
        request.count = 4;
        request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        request.memory = V4L2_MEMORY_MMAP;
        if (xioctl(stream->m_fd.get(), VIDIOC_REQBUFS, &request) < 0 || request.count < 2)
            return std::unexpected(std::string("The camera has no capture buffers."));
        for (std::uint32_t i = 0; i < request.count; ++i) {
            v4l2_buffer buffer{};
            buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            buffer.memory = V4L2_MEMORY_MMAP;
            buffer.index = i;
            if (xioctl(stream->m_fd.get(), VIDIOC_QUERYBUF, &buffer) < 0)
                return std::unexpected(std::string("The camera's buffers can't be read."));
            void* start = ::mmap(nullptr, buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, stream->m_fd.get(), buffer.m.offset);
            if (start == MAP_FAILED)
                return std::unexpected(std::string("The camera's buffers can't be mapped."));
            stream->m_buffers.emplace_back(start, buffer.length);
            if (xioctl(stream->m_fd.get(), VIDIOC_QBUF, &buffer) < 0)
                return std::unexpected(std::string("The camera refused a buffer."));
        }
        return stream;
    }

    std::expected<void, std::string> start(CameraStreamHandlers handlers) override
    {
        if (m_thread.joinable())
            return {};
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (xioctl(m_fd.get(), VIDIOC_STREAMON, &type) < 0)
            return std::unexpected("The camera didn't start: " + std::string(std::strerror(errno)));
        m_handlers = std::move(handlers);
        m_thread = std::thread([this] { run(); });
        return {};
    }

private:
    explicit V4L2Stream(int fd)
        : m_fd(fd)
        , m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    {
    }

    void run()
    {
        pollfd fds[2] = {{m_fd.get(), POLLIN, 0}, {m_wake.get(), POLLIN, 0}};
        while (!m_stop) {
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            if (m_stop)
                break;
            if (fds[0].revents & (POLLERR | POLLHUP)) {
                fail("The camera was disconnected.");
                return;
            }
            v4l2_buffer buffer{};
            buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            buffer.memory = V4L2_MEMORY_MMAP;
            if (xioctl(m_fd.get(), VIDIOC_DQBUF, &buffer) < 0) {
                if (errno == EAGAIN)
                    continue;
                fail(errno == ENODEV ? "The camera was disconnected." : "The camera stopped delivering pictures: " +
                                                                             std::string(std::strerror(errno)));
                return;
            }
            deliver(buffer);
            if (xioctl(m_fd.get(), VIDIOC_QBUF, &buffer) < 0) {
                fail("The camera was disconnected.");
                return;
            }
        }
    }

    void deliver(const v4l2_buffer& buffer)
    {
        if (buffer.flags & V4L2_BUF_FLAG_ERROR)
            return;
        // Buffer times are on the monotonic clock when the driver says so; otherwise take the time now.
        std::int64_t time = 0;
        if ((buffer.flags & V4L2_BUF_FLAG_TIMESTAMP_MASK) == V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC) {
            time = std::int64_t(buffer.timestamp.tv_sec) * 1'000'000'000 + std::int64_t(buffer.timestamp.tv_usec) * 1000;
        } else {
            timespec now{};
            ::clock_gettime(CLOCK_MONOTONIC, &now);
            time = std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
        }
        const auto& [start, length] = m_buffers[buffer.index];
        const std::span bytes(static_cast<const std::uint8_t*>(start), std::min<std::size_t>(buffer.bytesused, length));
        auto picture = m_converter->convert(bytes, m_width, m_height, m_bytesPerRow, m_width, m_height);
        if (!picture || !m_handlers.onFrame)
            return; // a damaged picture is skipped
        m_handlers.onFrame({time, picture->width, picture->height, std::move(picture->bytes)});
    }

    void fail(std::string reason)
    {
        if (m_handlers.onError)
            m_handlers.onError(std::move(reason));
    }

    FileDescriptor m_fd;
    FileDescriptor m_wake;
    std::atomic<bool> m_stop = false;
    std::thread m_thread;
    int m_width = 0;
    int m_height = 0;
    int m_bytesPerRow = 0;
    std::vector<std::pair<void*, std::size_t>> m_buffers;
    std::unique_ptr<CameraPictureConverter> m_converter;
    CameraStreamHandlers m_handlers;
};

class V4L2Backend final : public CameraBackend {
public:
    explicit V4L2Backend(std::string folder) : m_folder(std::move(folder)) {}

    std::vector<CameraDeviceInfo> devices() override
    {
        std::vector<std::pair<std::string, CameraDeviceInfo>> found; // node, device
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder, error)) {
            const auto name = entry.path().filename().string();
            if (!name.starts_with("video"))
                continue;
            const FileDescriptor fd(::open(entry.path().c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
            v4l2_capability capability{};
            if (fd.get() < 0 || !isCaptureDevice(fd.get(), capability))
                continue;
            found.push_back({entry.path().string(),
                             {stableID(entry.path(), capability), reinterpret_cast<const char*>(capability.card), false}});
        }
        std::ranges::sort(found, {}, &std::pair<std::string, CameraDeviceInfo>::first);
        std::vector<CameraDeviceInfo> devices;
        for (auto& [node, device] : found)
            devices.push_back(std::move(device));
        return devices;
    }

    std::expected<std::unique_ptr<CameraStream>, std::string> open(const std::string& deviceID, CameraPreset preset) override
    {
        const auto node = nodeOf(deviceID);
        if (!node)
            return std::unexpected(std::string("The camera isn't connected."));
        auto stream = V4L2Stream::open(*node, preset);
        if (!stream)
            return std::unexpected(stream.error());
        return std::unique_ptr<CameraStream>(std::move(*stream));
    }

private:
    std::string stableID(const std::filesystem::path& node, const v4l2_capability& capability) const
    {
        std::error_code error;
        const auto byID = std::filesystem::path(m_folder) / "v4l" / "by-id";
        for (const auto& link : std::filesystem::directory_iterator(byID, error))
            if (std::filesystem::equivalent(link.path(), node, error))
                return link.path().filename().string();
        const std::string bus = reinterpret_cast<const char*>(capability.bus_info);
        return bus.empty() ? node.string() : bus + ":" + node.filename().string();
    }

    std::optional<std::string> nodeOf(const std::string& deviceID)
    {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder, error)) {
            if (!entry.path().filename().string().starts_with("video"))
                continue;
            const FileDescriptor fd(::open(entry.path().c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
            v4l2_capability capability{};
            if (fd.get() >= 0 && isCaptureDevice(fd.get(), capability) && stableID(entry.path(), capability) == deviceID)
                return entry.path().string();
        }
        return std::nullopt;
    }

    std::string m_folder;
};

} // namespace

std::optional<CameraFormatCapability> chooseCameraFormat(const std::vector<CameraFormatCapability>& formats,
                                                         CameraPreset preset)
{
    constexpr double minimumRate = 24;
    std::vector<CameraFormatCapability> usable;
    for (const auto& f : formats)
        if (f.encoding != CameraFormatCapability::Encoding::other && f.width > 0 && f.height > 0)
            usable.push_back(f);
    if (usable.empty())
        return std::nullopt;
    const auto pixels = [](const CameraFormatCapability& f) { return std::int64_t(f.width) * f.height; };
    const auto prefersJPEG = [](const CameraFormatCapability& a, const CameraFormatCapability& b) {
        return a.encoding == CameraFormatCapability::Encoding::motionJPEG && b.encoding != a.encoding;
    };
    std::vector<CameraFormatCapability> fastEnough;
    for (const auto& f : usable)
        if (f.maxFramesPerSecond >= minimumRate)
            fastEnough.push_back(f);
    if (fastEnough.empty()) {
        return *std::ranges::max_element(usable, [&](const auto& a, const auto& b) {
            return a.maxFramesPerSecond != b.maxFramesPerSecond ? a.maxFramesPerSecond < b.maxFramesPerSecond
                                                                : pixels(a) < pixels(b);
        });
    }
    if (preset == CameraPreset::medium) {
        const auto distance = [&](const CameraFormatCapability& f) { return std::abs(pixels(f) - std::int64_t(640) * 480); };
        return *std::ranges::min_element(fastEnough, [&](const auto& a, const auto& b) {
            return distance(a) != distance(b) ? distance(a) < distance(b) : prefersJPEG(a, b);
        });
    }
    std::optional<CameraFormatCapability> best;
    for (const auto& f : fastEnough) {
        if (f.width > 1920 || f.height > 1080)
            continue;
        if (!best || pixels(f) > pixels(*best) || (pixels(f) == pixels(*best) && prefersJPEG(f, *best)))
            best = f;
    }
    if (best)
        return best;
    // Every fast format is larger than 1080p: the smallest of them.
    return *std::ranges::min_element(fastEnough, [&](const auto& a, const auto& b) { return pixels(a) < pixels(b); });
}

std::shared_ptr<CameraBackend> v4l2CameraBackend(std::string deviceFolder)
{
    return std::make_shared<V4L2Backend>(std::move(deviceFolder));
}

} // namespace pal
