#include "platform/media/VideoPictureConverter.h"

#include "platform/media/detail/BgrxToI420.h"
#include "platform/media/detail/LibavOwners.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

namespace pal {
namespace {

// Rows padded to this many bytes keep the scaler and the encoder on their aligned paths.
constexpr int rowAlignmentBytes = 64;
// swscale writes whole blocks of pixels and so runs past the end of a row; rows get at least this
// much room beyond their width, so a row's overrun never reaches the next row or plane.
constexpr int rowSlackBytes = 64;
// Frames kept for reuse once their users let go; more are freed. The writer holds about a dozen
// frames in its queue, so a steady stream settles well below this.
constexpr std::size_t keptSpareFrames = 24;
// Black in limited-range YUV.
constexpr std::uint8_t blackLuma = 16;
constexpr std::uint8_t neutralChroma = 128;

int paddedStride(int bytes)
{
    return (bytes + rowSlackBytes + rowAlignmentBytes - 1) / rowAlignmentBytes * rowAlignmentBytes;
}

struct FramePool {
    std::mutex mutex;
    std::vector<std::unique_ptr<MediaTrackWriterPayload>> spares;

    std::unique_ptr<MediaTrackWriterPayload> take()
    {
        const std::scoped_lock lock(mutex);
        if (spares.empty())
            return std::make_unique<MediaTrackWriterPayload>(MediaTrackWriterYuvFrame{});
        auto frame = std::move(spares.back());
        spares.pop_back();
        return frame;
    }

    void giveBack(std::unique_ptr<MediaTrackWriterPayload> frame)
    {
        const std::scoped_lock lock(mutex);
        if (spares.size() < keptSpareFrames)
            spares.push_back(std::move(frame));
    }
};

struct Placement {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Placement&) const = default;
};

// Where the picture lands in the output: all of it, or the largest centred rectangle of the
// picture's shape, on even coordinates so the half-size chroma planes line up.
Placement placementOf(int width, int height, int outputWidth, int outputHeight, PictureFit fit)
{
    if (fit == PictureFit::stretch)
        return {0, 0, outputWidth, outputHeight};
    const double scale = std::min(double(outputWidth) / width, double(outputHeight) / height);
    const auto evenFloor = [](double value, int limit) {
        return std::clamp(int(std::floor(value)) & ~1, 2, limit);
    };
    const int fittedWidth = evenFloor(width * scale, outputWidth);
    const int fittedHeight = evenFloor(height * scale, outputHeight);
    return {((outputWidth - fittedWidth) / 2) & ~1, ((outputHeight - fittedHeight) / 2) & ~1, fittedWidth, fittedHeight};
}

void fillOutside(std::uint8_t* plane, int stride, int width, int height, const Placement& inside, std::uint8_t value)
{
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = plane + std::size_t(y) * std::size_t(stride);
        if (y < inside.y || y >= inside.y + inside.height) {
            std::memset(row, value, std::size_t(width));
            continue;
        }
        std::memset(row, value, std::size_t(inside.x));
        std::memset(row + inside.x + inside.width, value, std::size_t(width - inside.x - inside.width));
    }
}

// Handed out read-only; the storage comes back to the pool when the last user lets go.
std::shared_ptr<const MediaTrackWriterPayload> handedOut(const std::shared_ptr<FramePool>& pool,
                                                         std::unique_ptr<MediaTrackWriterPayload> payload)
{
    MediaTrackWriterPayload* raw = payload.release();
    return std::shared_ptr<const MediaTrackWriterPayload>(raw, [pool](const MediaTrackWriterPayload* done) {
        pool->giveBack(std::unique_ptr<MediaTrackWriterPayload>(const_cast<MediaTrackWriterPayload*>(done)));
    });
}

} // namespace

struct VideoPictureConverter::Impl {
    Impl(int width, int height, PictureFit fitting) : outputWidth(width), outputHeight(height), fit(fitting) {}

    int outputWidth;
    int outputHeight;
    PictureFit fit;
    std::shared_ptr<FramePool> pool = std::make_shared<FramePool>();
    media_detail::SwsContextPtr scaler;
    int sourceWidth = 0;
    int sourceHeight = 0;
    Placement placement;
};

VideoPictureConverter::VideoPictureConverter(int outputWidth, int outputHeight, PictureFit fit)
    : m_impl(std::make_unique<Impl>(outputWidth, outputHeight, fit))
{
}

VideoPictureConverter::~VideoPictureConverter() = default;
VideoPictureConverter::VideoPictureConverter(VideoPictureConverter&&) noexcept = default;
VideoPictureConverter& VideoPictureConverter::operator=(VideoPictureConverter&&) noexcept = default;

int VideoPictureConverter::outputWidth() const
{
    return m_impl->outputWidth;
}

int VideoPictureConverter::outputHeight() const
{
    return m_impl->outputHeight;
}

std::expected<std::shared_ptr<const MediaTrackWriterPayload>, std::string>
VideoPictureConverter::convert(const std::uint8_t* pixels, int width, int height, int bytesPerRow)
{
    Impl& d = *m_impl;
    if (d.outputWidth < 2 || d.outputHeight < 2 || d.outputWidth % 2 || d.outputHeight % 2)
        return std::unexpected(std::string("The output size must be even and at least 2×2"));
    if (!pixels || width <= 0 || height <= 0 || bytesPerRow < width * 4)
        return std::unexpected(std::string("The picture is empty"));

    // A picture of the output's own size needs no scaling: our own conversion is several times faster.
    const bool sameSize = width == d.outputWidth && height == d.outputHeight;
    if (!sameSize && (!d.scaler || d.sourceWidth != width || d.sourceHeight != height)) {
        d.placement = placementOf(width, height, d.outputWidth, d.outputHeight, d.fit);
        d.scaler.reset(sws_getContext(width, height, AV_PIX_FMT_BGR0, d.placement.width, d.placement.height, AV_PIX_FMT_YUV420P,
                                      SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (!d.scaler)
            return std::unexpected(std::string("Couldn't set up the picture conversion"));
        // Screen pixels are full-range sRGB; the movie is BT.709 limited range, as it is tagged.
        const int* coefficients = sws_getCoefficients(SWS_CS_ITU709);
        sws_setColorspaceDetails(d.scaler.get(), coefficients, 1, coefficients, 0, 0, 1 << 16, 1 << 16);
        d.sourceWidth = width;
        d.sourceHeight = height;
    }

    std::unique_ptr<MediaTrackWriterPayload> payload = d.pool->take();
    auto& frame = std::get<MediaTrackWriterYuvFrame>(*payload);
    const bool reshaped = frame.width != d.outputWidth || frame.height != d.outputHeight;
    frame.width = d.outputWidth;
    frame.height = d.outputHeight;
    frame.lumaStride = paddedStride(d.outputWidth);
    frame.chromaStride = paddedStride(d.outputWidth / 2);
    if (reshaped)
        frame.planes.assign(frame.lumaBytes() + 2 * frame.chromaBytes(), 0);

    std::uint8_t* luma = frame.planes.data();
    std::uint8_t* blue = luma + frame.lumaBytes();
    std::uint8_t* red = blue + frame.chromaBytes();
    if (sameSize) {
        media_detail::convertBgrxToI420(pixels, bytesPerRow, width, height,
                                        {luma, blue, red, frame.lumaStride, frame.chromaStride});
        return handedOut(d.pool, std::move(payload));
    }
    const Placement& at = d.placement;
    std::uint8_t* const planes[3] = {
        luma + std::size_t(at.y) * std::size_t(frame.lumaStride) + std::size_t(at.x),
        blue + std::size_t(at.y / 2) * std::size_t(frame.chromaStride) + std::size_t(at.x / 2),
        red + std::size_t(at.y / 2) * std::size_t(frame.chromaStride) + std::size_t(at.x / 2),
    };
    const int strides[3] = {frame.lumaStride, frame.chromaStride, frame.chromaStride};
    const std::uint8_t* const source[1] = {pixels};
    const int sourceStrides[1] = {bytesPerRow};
    sws_scale(d.scaler.get(), source, sourceStrides, 0, height, planes, strides);
    // The bars after the picture: what the scaler wrote past a row of the picture lands in a bar.
    if (at != Placement{0, 0, d.outputWidth, d.outputHeight}) {
        const Placement half{at.x / 2, at.y / 2, at.width / 2, at.height / 2};
        fillOutside(luma, frame.lumaStride, d.outputWidth, d.outputHeight, at, blackLuma);
        fillOutside(blue, frame.chromaStride, d.outputWidth / 2, d.outputHeight / 2, half, neutralChroma);
        fillOutside(red, frame.chromaStride, d.outputWidth / 2, d.outputHeight / 2, half, neutralChroma);
    }

    return handedOut(d.pool, std::move(payload));
}



} // namespace pal
