#include "render/SequentialAssetReaderExtractor.h"

#include "platform/media/MediaProbe.h"

namespace pal {

std::string SequentialAssetReaderExtractor::Error::description() const
{
    if (const auto* media = std::get_if<MediaError>(&cause))
        return std::string(mediaErrorDescription(*media));
    switch (std::get<ReaderError>(cause)) {
    case ReaderError::noVideoTrack: return "The movie has no video.";
    case ReaderError::unsupportedPreferredTransform: return "The movie's pictures are stored turned or mirrored.";
    case ReaderError::missingPixelBuffer: return "The movie gave a frame without a picture.";
    case ReaderError::noVideoSample: return "The movie has no frame that can be shown.";
    }
    return "The movie couldn't be read.";
}

SequentialAssetReaderExtractor::SequentialAssetReaderExtractor(std::filesystem::path path, VideoReadOptions options)
    : m_path(std::move(path)), m_options(std::move(options))
{
}

SequentialAssetReaderExtractor::SequentialAssetReaderExtractor(SequentialAssetReaderExtractor&&) noexcept = default;
SequentialAssetReaderExtractor& SequentialAssetReaderExtractor::operator=(SequentialAssetReaderExtractor&&) noexcept = default;
SequentialAssetReaderExtractor::~SequentialAssetReaderExtractor() = default;

std::expected<SequentialAssetReaderExtractor, SequentialAssetReaderExtractor::Error>
SequentialAssetReaderExtractor::open(const std::filesystem::path& path, const VideoReadOptions& options)
{
    const auto info = probeMedia(path, options.open);
    if (!info) {
        if (info.error() == MediaError::noVideoTrack)
            return std::unexpected(Error{ReaderError::noVideoTrack});
        return std::unexpected(Error{info.error()});
    }
    if (info->videoTracks.empty())
        return std::unexpected(Error{ReaderError::noVideoTrack});
    if (info->videoTracks.front().rotationDegrees != 0)
        return std::unexpected(Error{ReaderError::unsupportedPreferredTransform});
    return SequentialAssetReaderExtractor(path, options);
}

std::int64_t SequentialAssetReaderExtractor::decodedSampleCount() const
{
    return m_closedDecodedCount + (m_reader ? m_reader->framesDecoded() : 0);
}

std::int64_t SequentialAssetReaderExtractor::convertedSampleCount() const
{
    return m_closedConvertedCount + (m_reader ? m_reader->framesConverted() : 0);
}

std::expected<void, SequentialAssetReaderExtractor::Error> SequentialAssetReaderExtractor::restart(bool backward)
{
    const Clock::time_point start = Clock::now();
    if (m_reader) {
        m_closedDecodedCount += m_reader->framesDecoded();
        m_closedConvertedCount += m_reader->framesConverted();
    }
    m_reader.reset();
    auto reader = VideoFrameReader::open(m_path, m_options);
    if (!reader)
        return std::unexpected(Error{reader.error()});
    m_reader = std::move(*reader);
    m_hasStarted = true;
    if (backward) {
        ++m_restartCount;
        m_pendingRestartStart = start;
    }
    return {};
}

std::expected<SequentialAssetReaderExtractor::BufferedFrame, SequentialAssetReaderExtractor::Error>
SequentialAssetReaderExtractor::frameAt(MediaTime time, QSize drawnSize)
{
    if (!time.isValid())
        return std::unexpected(Error{MediaError::invalidRequest});
    if (!m_hasStarted) {
        if (auto restarted = restart(false); !restarted)
            return std::unexpected(restarted.error());
    } else if (m_lastRequestedTime && time < *m_lastRequestedTime) {
        if (auto restarted = restart(true); !restarted)
            return std::unexpected(restarted.error());
    }
    if (!m_reader)
        return std::unexpected(Error{ReaderError::noVideoSample});
    m_lastRequestedTime = time;
    auto frame = m_reader->advanceTo(time, drawnSize);
    if (!frame)
        return std::unexpected(Error{frame.error()});
    if (!*frame)
        return std::unexpected(Error{ReaderError::noVideoSample});
    if ((*frame)->image.isNull())
        return std::unexpected(Error{ReaderError::missingPixelBuffer});
    if (m_pendingRestartStart) {
        m_restartMilliseconds +=
            std::chrono::duration<double, std::milli>(Clock::now() - *m_pendingRestartStart).count();
        m_pendingRestartStart.reset();
    }
    return BufferedFrame{std::move((*frame)->image), (*frame)->time, (*frame)->opaque};
}

} // namespace pal
