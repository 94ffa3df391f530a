#include "platform/media/detail/SharedYuvFrame.h"

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
}

#include <cstdint>

namespace pal::media_detail {
namespace {

using Keeper = std::shared_ptr<const MediaTrackWriterPayload>;

void releaseKeeper(void* opaque, std::uint8_t*)
{
    delete static_cast<Keeper*>(opaque);
}

} // namespace

FramePtr sharedYuvFrame(std::shared_ptr<const MediaTrackWriterPayload> payload)
{
    const auto* yuv = std::get_if<MediaTrackWriterYuvFrame>(payload.get());
    if (!yuv)
        return nullptr;
    FramePtr frame(av_frame_alloc());
    if (!frame)
        return nullptr;
    auto* keeper = new Keeper(std::move(payload));
    AVBufferRef* buffer = av_buffer_create(const_cast<std::uint8_t*>(yuv->planes.data()), yuv->planes.size(),
                                           releaseKeeper, keeper, AV_BUFFER_FLAG_READONLY);
    if (!buffer) {
        delete keeper;
        return nullptr;
    }
    frame->buf[0] = buffer;
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = yuv->width;
    frame->height = yuv->height;
    frame->data[0] = buffer->data;
    frame->data[1] = buffer->data + yuv->lumaBytes();
    frame->data[2] = buffer->data + yuv->lumaBytes() + yuv->chromaBytes();
    frame->linesize[0] = yuv->lumaStride;
    frame->linesize[1] = yuv->chromaStride;
    frame->linesize[2] = yuv->chromaStride;
    return frame;
}

} // namespace pal::media_detail
