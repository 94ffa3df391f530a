#include "platform/capture/PipeWireScreenStream.h"

#include "platform/capture/FrameTicker.h"
#include "platform/capture/ScreenCastPortal.h"
#include "platform/log/AppLog.h"

#include <pipewire/pipewire.h>
#include <spa/buffer/meta.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

#include <fcntl.h>
#include <linux/dma-buf.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace pal {
namespace {

ScreenStreamError failure(std::string description)
{
    return {ScreenStreamError::Kind::failed, std::move(description)};
}

// Room for the pointer's picture that some desktops send with its position: mutter offers 384×384,
// and a consumer that accepts less gets no pointer at all.
constexpr int cursorMetaSize(int width, int height)
{
    return int(sizeof(spa_meta_cursor) + sizeof(spa_meta_bitmap)) + width * height * 4;
}

void initialisePipeWire()
{
    static std::once_flag once;
    std::call_once(once, [] { pw_init(nullptr, nullptr); });
}

bool isSupportedFormat(std::uint32_t format)
{
    return format == SPA_VIDEO_FORMAT_BGRx || format == SPA_VIDEO_FORMAT_BGRA || format == SPA_VIDEO_FORMAT_RGBx
        || format == SPA_VIDEO_FORMAT_RGBA;
}

// A buffer's pixels, mapped by PipeWire or, for a DMA-BUF it left alone, by us.
struct MappedPicture {
    const std::uint8_t* pixels = nullptr;
    int bytesPerRow = 0;
    void* ownMapping = nullptr;
    std::size_t ownMappingSize = 0;
    int syncFd = -1;

    MappedPicture() = default;
    MappedPicture(const MappedPicture&) = delete;
    MappedPicture& operator=(const MappedPicture&) = delete;
    ~MappedPicture()
    {
        if (syncFd >= 0) {
            dma_buf_sync sync{DMA_BUF_SYNC_END | DMA_BUF_SYNC_READ};
            ::ioctl(syncFd, DMA_BUF_IOCTL_SYNC, &sync);
        }
        if (ownMapping)
            ::munmap(ownMapping, ownMappingSize);
    }
};

bool mapPicture(const spa_data& data, MappedPicture& mapped)
{
    if (!data.chunk || data.chunk->size == 0 || (data.chunk->flags & SPA_CHUNK_FLAG_CORRUPTED))
        return false;
    mapped.bytesPerRow = data.chunk->stride;
    if (data.data) {
        mapped.pixels = static_cast<const std::uint8_t*>(data.data) + data.chunk->offset;
        return true;
    }
    if (data.type != SPA_DATA_DmaBuf || data.fd < 0)
        return false;
    const std::size_t size = std::size_t(data.mapoffset) + data.maxsize;
    void* mapping = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, int(data.fd), 0);
    if (mapping == MAP_FAILED)
        return false;
    mapped.ownMapping = mapping;
    mapped.ownMappingSize = size;
    dma_buf_sync sync{DMA_BUF_SYNC_START | DMA_BUF_SYNC_READ};
    if (::ioctl(int(data.fd), DMA_BUF_IOCTL_SYNC, &sync) == 0)
        mapped.syncFd = int(data.fd);
    mapped.pixels = static_cast<const std::uint8_t*>(mapping) + data.mapoffset + data.chunk->offset;
    return true;
}

} // namespace

std::optional<PixelRect> pictureCrop(double x, double y, double width, double height, double logicalWidth,
                                     double logicalHeight, PictureSize pictureSize)
{
    for (const double value : {x, y, width, height, logicalWidth, logicalHeight})
        if (!std::isfinite(value))
            return std::nullopt;
    if (!(width > 0) || !(height > 0) || !(logicalWidth > 0) || !(logicalHeight > 0) || pictureSize.width <= 0
        || pictureSize.height <= 0)
        return std::nullopt;
    if (x < 0 || y < 0 || x + width > logicalWidth || y + height > logicalHeight)
        return std::nullopt;
    const double scaleX = pictureSize.width / logicalWidth;
    const double scaleY = pictureSize.height / logicalHeight;
    const int left = std::clamp(int(std::lround(x * scaleX)), 0, pictureSize.width - 1);
    const int top = std::clamp(int(std::lround(y * scaleY)), 0, pictureSize.height - 1);
    const int right = std::clamp(int(std::lround((x + width) * scaleX)), left + 1, pictureSize.width);
    const int bottom = std::clamp(int(std::lround((y + height) * scaleY)), top + 1, pictureSize.height);
    return PixelRect{left, top, right - left, bottom - top};
}

struct PipeWireScreenStream::Impl {
    PipeWireScreenStreamConfiguration configuration;
    std::int64_t periodNs = 0;

    pw_thread_loop* loop = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    spa_hook coreListener{};
    pw_stream* stream = nullptr;
    spa_hook streamListener{};
    int errorWake = -1; // written by PipeWire's thread when the stream fails

    // Negotiation, under negotiationLock.
    std::mutex negotiationLock;
    std::condition_variable negotiated;
    std::optional<spa_video_info_raw> format;
    std::optional<std::string> error;

    // Under the loop's lock: the newest picture not yet handed on, the part of it the source marks as
    // shown (a window's stream is larger than the window), and the area recorded of it.
    pw_buffer* pending = nullptr;
    std::optional<PixelRect> shownRegion;
    std::optional<PixelRect> crop;
    std::int64_t picturesSeen = 0;
    PictureSize currentSize; // of the negotiated format
    std::uint32_t pixelFormat = SPA_VIDEO_FORMAT_BGRx;

    std::optional<VideoPictureConverter> converter;
    std::vector<std::uint8_t> swizzled; // RGB pictures reordered to BGR
    std::optional<FrameTicker> ticker;
    std::thread delivering;
    FrameHandler onFrame;
    StopHandler onStop;
    std::atomic<bool> stopRequested = false;
    std::atomic<std::int64_t> deadlines = 0;
    std::atomic<std::int64_t> delivered = 0;
    std::atomic<std::int64_t> lateSkipped = 0;
    std::atomic<std::int64_t> unchangedSkipped = 0;
    std::atomic<std::int64_t> received = 0;
    // What the desktop sent of the pointer, for the log at the end: buffers that brought only the
    // pointer, and buffers with a place whose time was when they came, not their own.
    std::int64_t pointerOnlyBuffers = 0;
    std::int64_t placesTimedOnArrival = 0;
    std::shared_ptr<const MediaTrackWriterPayload> lastFrame;
    std::int64_t lastDeliveredNs = 0;

    ~Impl() { tearDown(); }

    void fail(std::string description)
    {
        {
            const std::scoped_lock guard(negotiationLock);
            if (!error)
                error = std::move(description);
        }
        negotiated.notify_all();
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(errorWake, &one, sizeof one);
    }

    std::optional<std::string> failureText()
    {
        const std::scoped_lock guard(negotiationLock);
        return error;
    }

    // --- PipeWire's thread -------------------------------------------------------------------------

    static void onCoreError(void* data, std::uint32_t id, int, int, const char* message)
    {
        if (id == PW_ID_CORE)
            static_cast<Impl*>(data)->fail(std::string("The screen stream's connection failed: ") + (message ? message : ""));
    }

    static void onStateChanged(void* data, pw_stream_state, pw_stream_state state, const char* message)
    {
        auto* self = static_cast<Impl*>(data);
        if (state == PW_STREAM_STATE_ERROR)
            self->fail(std::string("The screen stream failed: ") + (message ? message : ""));
        else if (state == PW_STREAM_STATE_UNCONNECTED && !self->stopRequested)
            self->fail("The desktop stopped sharing the screen.");
    }

    static void onParamChanged(void* data, std::uint32_t id, const spa_pod* param)
    {
        auto* self = static_cast<Impl*>(data);
        if (id != SPA_PARAM_Format || !param)
            return;
        std::uint32_t mediaType = 0;
        std::uint32_t mediaSubtype = 0;
        if (spa_format_parse(param, &mediaType, &mediaSubtype) < 0 || mediaType != SPA_MEDIA_TYPE_video
            || mediaSubtype != SPA_MEDIA_SUBTYPE_raw)
            return;
        spa_video_info_raw raw{};
        if (spa_format_video_raw_parse(param, &raw) < 0 || !isSupportedFormat(raw.format) || raw.size.width == 0
            || raw.size.height == 0) {
            self->fail("The desktop offered pictures in a form that can't be recorded.");
            return;
        }
        self->currentSize = {int(raw.size.width), int(raw.size.height)};
        self->pixelFormat = raw.format;
        if (self->pending) {
            pw_stream_queue_buffer(self->stream, self->pending);
            self->pending = nullptr;
        }

        std::uint8_t storage[1024];
        spa_pod_builder builder = SPA_POD_BUILDER_INIT(storage, sizeof storage);
        const spa_pod* params[4];
        params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &builder, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_buffers,
            SPA_POD_CHOICE_RANGE_Int(8, 2, 32), SPA_PARAM_BUFFERS_dataType,
            SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemFd) | (1 << SPA_DATA_MemPtr) | (1 << SPA_DATA_DmaBuf))));
        params[1] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Header),
            SPA_PARAM_META_size, SPA_POD_Int(sizeof(spa_meta_header))));
        params[2] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Cursor),
            SPA_PARAM_META_size,
            SPA_POD_CHOICE_RANGE_Int(cursorMetaSize(64, 64), cursorMetaSize(1, 1), cursorMetaSize(1024, 1024))));
        params[3] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &builder, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_VideoCrop),
            SPA_PARAM_META_size, SPA_POD_Int(sizeof(spa_meta_region))));
        pw_stream_update_params(self->stream, params, 4);
        {
            const std::scoped_lock guard(self->negotiationLock);
            self->format = raw;
        }
        self->negotiated.notify_all();
    }

    static void onProcess(void* data)
    {
        auto* self = static_cast<Impl*>(data);
        bool first = false;
        while (pw_buffer* buffer = pw_stream_dequeue_buffer(self->stream)) {
            const std::int64_t receivedNs = monotonicNanoseconds();
            // Only a picture says which part of it is shown: a buffer that brings just the pointer
            // marks no region, and reading that would lose the region of the picture still pending.
            const bool picture = self->holdsPicture(*buffer->buffer);
            if (picture)
                self->readShownRegion(*buffer->buffer);
            self->readCursor(*buffer->buffer, receivedNs);
            if (!picture) {
                ++self->pointerOnlyBuffers;
                pw_stream_queue_buffer(self->stream, buffer); // the pointer moved; the picture didn't
                continue;
            }
            ++self->received;
            first = first || self->picturesSeen++ == 0;
            // Only the newest picture counts; an older one not yet handed on goes back.
            if (self->pending)
                pw_stream_queue_buffer(self->stream, self->pending);
            self->pending = buffer;
        }
        if (first)
            self->negotiated.notify_all();
    }

    // The part of the picture the source shows: all of it, unless it marks a region (a window's
    // stream holds the window in a corner of a larger picture).
    void readShownRegion(const spa_buffer& buffer)
    {
        const auto* region = static_cast<const spa_meta_region*>(spa_buffer_find_meta_data(&buffer, SPA_META_VideoCrop, sizeof(spa_meta_region)));
        if (!region)
            return;
        if (!spa_meta_region_is_valid(region)) {
            shownRegion.reset();
            return;
        }
        const PixelRect marked{region->region.position.x, region->region.position.y, int(region->region.size.width),
                               int(region->region.size.height)};
        const PixelRect whole{0, 0, currentSize.width, currentSize.height};
        const PixelRect inside = intersection(marked, whole);
        if (inside.width > 0 && inside.height > 0)
            shownRegion = inside;
    }

    // What of a picture is recorded: the area, else the region the source shows, else all of it.
    PixelRect recordedRect() const
    {
        return crop.value_or(shownRegion.value_or(PixelRect{0, 0, currentSize.width, currentSize.height}));
    }

    bool holdsPicture(const spa_buffer& buffer) const
    {
        if (buffer.n_datas < 1 || !buffer.datas[0].chunk || buffer.datas[0].chunk->size == 0)
            return false;
        if (buffer.datas[0].chunk->flags & SPA_CHUNK_FLAG_CORRUPTED)
            return false;
        const auto* header = static_cast<const spa_meta_header*>(spa_buffer_find_meta_data(&buffer, SPA_META_Header, sizeof(spa_meta_header)));
        return !(header && (header->flags & SPA_META_HEADER_FLAG_CORRUPTED));
    }

    // Every buffer's pointer, a picture's or one that brings only the pointer, at the buffer's time.
    void readCursor(const spa_buffer& buffer, std::int64_t receivedNs)
    {
        if (!configuration.cursorFeed || currentSize.width <= 0)
            return;
        const auto* cursor = static_cast<const spa_meta_cursor*>(spa_buffer_find_meta_data(&buffer, SPA_META_Cursor, sizeof(spa_meta_cursor)));
        if (!cursor || !spa_meta_cursor_is_valid(cursor))
            return;
        const PixelRect area = recordedRect();
        const std::int64_t timeNs = bufferTimeNs(buffer, receivedNs);
        if (timeNs == receivedNs)
            ++placesTimedOnArrival;
        configuration.cursorFeed->publish(
            {(cursor->position.x - area.x) / double(area.width), (cursor->position.y - area.y) / double(area.height)}, timeNs);
    }

    // When the desktop made a buffer: its time stamp where it is one of this machine's monotonic
    // clock (it can't be later than the buffer came, nor a second earlier), else when it came.
    static std::int64_t bufferTimeNs(const spa_buffer& buffer, std::int64_t receivedNs)
    {
        const auto* header = static_cast<const spa_meta_header*>(spa_buffer_find_meta_data(&buffer, SPA_META_Header, sizeof(spa_meta_header)));
        if (header && header->pts > 0 && header->pts <= receivedNs && receivedNs - header->pts < 1'000'000'000)
            return header->pts;
        return receivedNs;
    }

    static const pw_core_events& coreEvents()
    {
        static const pw_core_events events = {
    .version = PW_VERSION_CORE_EVENTS,
    .info = nullptr,
    .done = nullptr,
    .ping = nullptr,
    .error = &Impl::onCoreError,
    .remove_id = nullptr,
    .bound_id = nullptr,
    .add_mem = nullptr,
    .remove_mem = nullptr,
};
        return events;
    }

    static const pw_stream_events& streamEvents()
    {
        static const pw_stream_events events = {
    .version = PW_VERSION_STREAM_EVENTS,
    .destroy = nullptr,
    .state_changed = &Impl::onStateChanged,
    .control_info = nullptr,
    .io_changed = nullptr,
    .param_changed = &Impl::onParamChanged,
    .add_buffer = nullptr,
    .remove_buffer = nullptr,
    .process = &Impl::onProcess,
    .drained = nullptr,
    .command = nullptr,
    .trigger_done = nullptr,
};
        return events;
    }

    // --- the stream's thread -----------------------------------------------------------------------

    // Converts the newest picture, if one came, and gives its buffer back to PipeWire.
    std::expected<std::shared_ptr<const MediaTrackWriterPayload>, ScreenStreamError> takeNewest()
    {
        pw_thread_loop_lock(loop);
        pw_buffer* buffer = std::exchange(pending, nullptr);
        const PixelRect rect = recordedRect();
        const PictureSize size = currentSize;
        const std::uint32_t formatOfPicture = pixelFormat;
        pw_thread_loop_unlock(loop);
        if (!buffer)
            return nullptr;
        std::expected<std::shared_ptr<const MediaTrackWriterPayload>, ScreenStreamError> result = nullptr;
        {
            MappedPicture mapped;
            if (mapPicture(buffer->buffer->datas[0], mapped)) {
                if (rect.x + rect.width > size.width || rect.y + rect.height > size.height)
                    result = std::unexpected(ScreenStreamError{ScreenStreamError::Kind::sourceGone,
                                                               "The area is no longer on the shared screen."});
                else
                    result = convert(mapped, rect, formatOfPicture);
            }
        }
        pw_thread_loop_lock(loop);
        pw_stream_queue_buffer(stream, buffer);
        pw_thread_loop_unlock(loop);
        return result;
    }

    std::expected<std::shared_ptr<const MediaTrackWriterPayload>, ScreenStreamError>
    convert(const MappedPicture& mapped, const PixelRect& rect, std::uint32_t pixelFormat)
    {
        const std::uint8_t* origin = mapped.pixels + std::ptrdiff_t(rect.y) * mapped.bytesPerRow + std::ptrdiff_t(rect.x) * 4;
        int bytesPerRow = mapped.bytesPerRow;
        if (pixelFormat == SPA_VIDEO_FORMAT_RGBx || pixelFormat == SPA_VIDEO_FORMAT_RGBA) {
            // The converter reads blue, green, red order.
            swizzled.resize(std::size_t(rect.width) * std::size_t(rect.height) * 4);
            for (int row = 0; row < rect.height; ++row) {
                const std::uint8_t* in = origin + std::ptrdiff_t(row) * mapped.bytesPerRow;
                std::uint8_t* out = swizzled.data() + std::size_t(row) * std::size_t(rect.width) * 4;
                for (int column = 0; column < rect.width; ++column, in += 4, out += 4) {
                    out[0] = in[2];
                    out[1] = in[1];
                    out[2] = in[0];
                    out[3] = in[3];
                }
            }
            origin = swizzled.data();
            bytesPerRow = rect.width * 4;
        }
        auto frame = converter->convert(origin, rect.width, rect.height, bytesPerRow);
        if (!frame)
            return std::unexpected(failure(frame.error()));
        return std::move(*frame);
    }

    void deliver(std::shared_ptr<const MediaTrackWriterPayload> frame, std::int64_t timestampNs)
    {
        lastFrame = frame;
        lastDeliveredNs = timestampNs;
        ++delivered;
        if (onFrame)
            onFrame(ScreenStreamFrame{timestampNs, std::move(frame), timestampNs});
    }

    void run()
    {
        const std::int64_t keepAliveNs = std::int64_t(ScreenStreamConfiguration::defaultKeepAliveSeconds * 1e9);
        for (;;) {
            const FrameTicker::Wake wake = ticker->wait(errorWake);
            if (stopRequested) {
                // The movie reaches the moment of the stop, however long the screen stood still.
                auto newest = takeNewest();
                const std::int64_t now = monotonicNanoseconds();
                if (newest && *newest)
                    deliver(std::move(*newest), now);
                else if (lastFrame && now - lastDeliveredNs > periodNs / 2)
                    deliver(lastFrame, now);
                return;
            }
            if (wake.watchedReadable) {
                if (const auto text = failureText())
                    return end(failure(*text));
            }
            if (wake.deadlinesPassed == 0)
                continue;
            deadlines += wake.deadlinesPassed;
            auto newest = takeNewest();
            if (!newest)
                return end(newest.error());
            const std::int64_t now = monotonicNanoseconds();
            if (*newest) {
                lateSkipped += wake.deadlinesPassed - 1;
                deliver(std::move(*newest), now);
            } else if (lastFrame && (!configuration.picturesOnlyOnChange || now - lastDeliveredNs >= keepAliveNs)) {
                lateSkipped += wake.deadlinesPassed - 1;
                deliver(lastFrame, now);
            } else {
                unchangedSkipped += wake.deadlinesPassed; // nothing new on screen
            }
        }
    }

    void end(const ScreenStreamError& error)
    {
        if (!stopRequested && onStop)
            onStop(error);
    }

    void tearDown()
    {
        if (loop) {
            pw_thread_loop_lock(loop);
            if (stream && configuration.cursorFeed)
                AppLog::info(LogCategory::capture,
                             "Screen stream: %{public}s pictures, %{public}s buffers with only the pointer, %{public}s places "
                             "timed on arrival",
                             {received.load(), pointerOnlyBuffers, placesTimedOnArrival});
            if (stream) {
                if (pending)
                    pw_stream_queue_buffer(stream, std::exchange(pending, nullptr));
                pw_stream_disconnect(stream);
                pw_stream_destroy(stream);
                stream = nullptr;
            }
            if (core) {
                pw_core_disconnect(core);
                core = nullptr;
            }
            pw_thread_loop_unlock(loop);
            pw_thread_loop_stop(loop);
            if (context)
                pw_context_destroy(context);
            context = nullptr;
            pw_thread_loop_destroy(loop);
            loop = nullptr;
        }
        if (errorWake >= 0)
            ::close(errorWake);
        errorWake = -1;
        if (configuration.pipeWireFd >= 0)
            ::close(configuration.pipeWireFd);
        configuration.pipeWireFd = -1;
        if (configuration.session)
            configuration.session->close();
    }
};


PipeWireScreenStream::PipeWireScreenStream(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

PipeWireScreenStream::~PipeWireScreenStream()
{
    stop();
}

std::expected<std::unique_ptr<PipeWireScreenStream>, ScreenStreamError>
PipeWireScreenStream::open(PipeWireScreenStreamConfiguration configuration, int negotiationTimeoutMs)
{
    // The descriptor is the stream's from here on, and closed with it whatever happens.
    auto impl = std::make_unique<Impl>();
    impl->configuration = std::move(configuration);
    if (impl->configuration.frameRate <= 0 || impl->configuration.frameRate > maximumFrameRate)
        return std::unexpected(failure("The frame rate " + std::to_string(impl->configuration.frameRate) + " can't be recorded."));
    if (impl->configuration.pipeWireFd < 0)
        return std::unexpected(failure("No PipeWire connection was given for the screen stream."));
    initialisePipeWire();
    impl->periodNs = std::max<std::int64_t>(1, std::llround(1e9 / impl->configuration.frameRate));
    impl->errorWake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    impl->loop = pw_thread_loop_new("pallastrome-screen", nullptr);
    if (impl->errorWake < 0 || !impl->loop)
        return std::unexpected(failure("Couldn't set up the screen stream."));
    impl->context = pw_context_new(pw_thread_loop_get_loop(impl->loop), nullptr, 0);
    if (!impl->context || pw_thread_loop_start(impl->loop) < 0)
        return std::unexpected(failure("Couldn't set up the screen stream."));

    pw_thread_loop_lock(impl->loop);
    // PipeWire closes the descriptor it is given with its connection; ours stays ours.
    const int connectionFd = ::fcntl(impl->configuration.pipeWireFd, F_DUPFD_CLOEXEC, 3);
    impl->core = connectionFd >= 0 ? pw_context_connect_fd(impl->context, connectionFd, nullptr, 0) : nullptr;
    if (!impl->core) {
        pw_thread_loop_unlock(impl->loop);
        return std::unexpected(failure("Couldn't connect to the desktop's screen stream."));
    }
    pw_core_add_listener(impl->core, &impl->coreListener, &Impl::coreEvents(), impl.get());
    impl->stream = pw_stream_new(impl->core, "Pallastrome screen",
                                 pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture",
                                                   PW_KEY_MEDIA_ROLE, "Screen", nullptr));
    if (!impl->stream) {
        pw_thread_loop_unlock(impl->loop);
        return std::unexpected(failure("Couldn't create the screen stream."));
    }
    pw_stream_add_listener(impl->stream, &impl->streamListener, &Impl::streamEvents(), impl.get());

    std::uint8_t storage[1024];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(storage, sizeof storage);
    spa_rectangle defaultSize{1920, 1080};
    spa_rectangle smallestSize{1, 1};
    spa_rectangle largestSize{16384, 16384};
    spa_fraction variableRate{0, 1};
    spa_fraction rate{std::uint32_t(impl->configuration.frameRate), 1};
    spa_fraction slowest{0, 1};
    const spa_pod* params[1];
    params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &builder, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
        SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
        SPA_POD_CHOICE_ENUM_Id(5, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRA, SPA_VIDEO_FORMAT_RGBx,
                               SPA_VIDEO_FORMAT_RGBA),
        SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&defaultSize, &smallestSize, &largestSize),
        SPA_FORMAT_VIDEO_framerate, SPA_POD_Fraction(&variableRate), SPA_FORMAT_VIDEO_maxFramerate,
        SPA_POD_CHOICE_RANGE_Fraction(&rate, &slowest, &rate)));
    const int connected = pw_stream_connect(impl->stream, PW_DIRECTION_INPUT, impl->configuration.nodeID,
                                            pw_stream_flags(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS), params, 1);
    pw_thread_loop_unlock(impl->loop);
    if (connected < 0)
        return std::unexpected(failure("Couldn't connect to the shared screen's stream."));

    {
        std::unique_lock lock(impl->negotiationLock);
        if (!impl->negotiated.wait_for(lock, std::chrono::milliseconds(negotiationTimeoutMs),
                                       [&] { return impl->format || impl->error; }))
            return std::unexpected(failure("The desktop didn't start the screen stream."));
        if (impl->error)
            return std::unexpected(failure(*impl->error));
    }
    // The first picture tells which part of the pictures the source shows.
    const auto firstPicture = [&] {
        pw_thread_loop_lock(impl->loop);
        const bool seen = impl->picturesSeen > 0;
        pw_thread_loop_unlock(impl->loop);
        return seen;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(negotiationTimeoutMs);
    std::unique_lock lock(impl->negotiationLock);
    while (!firstPicture() && !impl->error && std::chrono::steady_clock::now() < deadline)
        impl->negotiated.wait_for(lock, std::chrono::milliseconds(20));
    if (impl->error)
        return std::unexpected(failure(*impl->error));
    lock.unlock();
    return std::unique_ptr<PipeWireScreenStream>(new PipeWireScreenStream(std::move(impl)));
}

PictureSize PipeWireScreenStream::pictureSize() const
{
    pw_thread_loop_lock(m_impl->loop);
    const PictureSize size = m_impl->currentSize;
    pw_thread_loop_unlock(m_impl->loop);
    return size;
}

PictureSize PipeWireScreenStream::shownSize() const
{
    pw_thread_loop_lock(m_impl->loop);
    const auto region = m_impl->shownRegion;
    const PictureSize size = region ? PictureSize{region->width, region->height} : m_impl->currentSize;
    pw_thread_loop_unlock(m_impl->loop);
    return size;
}

std::expected<void, ScreenStreamError> PipeWireScreenStream::setOutput(std::optional<PixelRect> crop, int outputWidth,
                                                                       int outputHeight, PictureFit fit)
{
    if (outputWidth < 2 || outputHeight < 2 || outputWidth % 2 || outputHeight % 2)
        return std::unexpected(failure("The picture size must be even and at least 2×2."));
    const PictureSize size = pictureSize();
    if (crop && (crop->width <= 0 || crop->height <= 0 || crop->x < 0 || crop->y < 0 || crop->x + crop->width > size.width
                 || crop->y + crop->height > size.height))
        return std::unexpected(ScreenStreamError{ScreenStreamError::Kind::sourceGone, "The area isn't on the shared screen."});
    pw_thread_loop_lock(m_impl->loop);
    m_impl->crop = crop;
    pw_thread_loop_unlock(m_impl->loop);
    m_impl->converter.emplace(outputWidth, outputHeight, fit);
    return {};
}

std::expected<void, ScreenStreamError> PipeWireScreenStream::start(FrameHandler onFrame, StopHandler onStop)
{
    Impl& impl = *m_impl;
    if (impl.delivering.joinable())
        return std::unexpected(failure("The screen stream is already running."));
    if (!impl.converter)
        return std::unexpected(failure("The screen stream has no output size."));
    auto ticker = FrameTicker::create(impl.periodNs);
    if (!ticker)
        return std::unexpected(failure(ticker.error()));
    impl.ticker.emplace(std::move(*ticker));
    impl.onFrame = std::move(onFrame);
    impl.onStop = std::move(onStop);
    impl.delivering = std::thread([&impl] { impl.run(); });
    return {};
}

void PipeWireScreenStream::stop()
{
    Impl& impl = *m_impl;
    impl.stopRequested = true;
    if (impl.delivering.joinable()) {
        impl.ticker->requestStop();
        impl.delivering.join();
    }
    impl.tearDown();
}

ScreenStreamStatistics PipeWireScreenStream::statistics() const
{
    const Impl& impl = *m_impl;
    return {impl.deadlines.load(), impl.delivered.load(), impl.lateSkipped.load(), impl.unchangedSkipped.load()};
}

std::int64_t PipeWireScreenStream::picturesReceived() const
{
    return m_impl->received.load();
}

} // namespace pal
