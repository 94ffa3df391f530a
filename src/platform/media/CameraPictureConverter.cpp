#include "platform/media/CameraPictureConverter.h"

#include "platform/media/detail/LibavOwners.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace pal {

using namespace media_detail;

struct CameraPictureConverter::Impl {
    CameraPictureFormat format = CameraPictureFormat::yuyv422;
    CodecContextPtr decoder;
    PacketPtr packet;
    FramePtr frame;
    SwsContext* scaler = nullptr; // cached by sws_getCachedContext
    std::vector<std::uint8_t> padded;
    ~Impl() { sws_freeContext(scaler); }
};

CameraPictureConverter::CameraPictureConverter()
    : m_impl(std::make_unique<Impl>())
{
}

CameraPictureConverter::~CameraPictureConverter() = default;

std::expected<std::unique_ptr<CameraPictureConverter>, std::string> CameraPictureConverter::create(CameraPictureFormat format)
{
    std::unique_ptr<CameraPictureConverter> converter(new CameraPictureConverter);
    auto& impl = *converter->m_impl;
    impl.format = format;
    impl.frame.reset(av_frame_alloc());
    impl.packet.reset(av_packet_alloc());
    if (format == CameraPictureFormat::motionJPEG) {
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
        if (!codec)
            return std::unexpected(std::string("No motion-JPEG decoder is available."));
        impl.decoder.reset(avcodec_alloc_context3(codec));
        if (!impl.decoder || avcodec_open2(impl.decoder.get(), codec, nullptr) < 0)
            return std::unexpected(std::string("The motion-JPEG decoder couldn't be opened."));
    }
    if (!impl.frame || !impl.packet)
        return std::unexpected(std::string("Out of memory."));
    return converter;
}

std::expected<BGRAPicture, std::string> CameraPictureConverter::convert(std::span<const std::uint8_t> data, int width,
                                                                      int height, int bytesPerRow, int outputWidth,
                                                                      int outputHeight)
{
    auto& impl = *m_impl;
    if (width <= 0 || height <= 0 || outputWidth <= 0 || outputHeight <= 0)
        return std::unexpected(std::string("The camera picture has no size."));

    const std::uint8_t* planes[4] = {};
    int strides[4] = {};
    AVPixelFormat sourceFormat = AV_PIX_FMT_YUYV422;
    int sourceWidth = width;
    int sourceHeight = height;
    if (impl.format == CameraPictureFormat::motionJPEG) {
        // Decoders may read a little past the end: hand them a padded copy.
        impl.padded.assign(data.begin(), data.end());
        impl.padded.resize(data.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        av_packet_unref(impl.packet.get());
        impl.packet->data = impl.padded.data();
        impl.packet->size = int(data.size());
        if (avcodec_send_packet(impl.decoder.get(), impl.packet.get()) < 0 ||
            avcodec_receive_frame(impl.decoder.get(), impl.frame.get()) < 0)
            return std::unexpected(std::string("A camera picture couldn't be decoded."));
        for (int i = 0; i < 4; ++i) {
            planes[i] = impl.frame->data[i];
            strides[i] = impl.frame->linesize[i];
        }
        sourceFormat = AVPixelFormat(impl.frame->format);
        sourceWidth = impl.frame->width;
        sourceHeight = impl.frame->height;
    } else {
        if (bytesPerRow < width * 2 || data.size() < std::size_t(bytesPerRow) * std::size_t(height))
            return std::unexpected(std::string("The camera picture is shorter than its size."));
        planes[0] = data.data();
        strides[0] = bytesPerRow;
    }

    impl.scaler = sws_getCachedContext(impl.scaler, sourceWidth, sourceHeight, sourceFormat, outputWidth, outputHeight,
                                       AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!impl.scaler)
        return std::unexpected(std::string("The camera picture couldn't be converted."));
    BGRAPicture picture{outputWidth, outputHeight, std::vector<std::uint8_t>(std::size_t(outputWidth) * outputHeight * 4)};
    std::uint8_t* destination[4] = {picture.bytes.data(), nullptr, nullptr, nullptr};
    const int destinationStrides[4] = {outputWidth * 4, 0, 0, 0};
    sws_scale(impl.scaler, planes, strides, 0, sourceHeight, destination, destinationStrides);
    if (impl.format == CameraPictureFormat::motionJPEG)
        av_frame_unref(impl.frame.get());
    return picture;
}

} // namespace pal
