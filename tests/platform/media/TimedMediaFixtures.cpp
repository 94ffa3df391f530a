#include "platform/media/TimedMediaFixtures.h"

#include "platform/media/MediaTrackWriterBackend.h"

#include <QByteArray>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace pal::test {
namespace {

QString decimalText(double value)
{
    return QString::number(value, 'g', 10);
}

std::uint64_t readBig(const QByteArray& bytes, qsizetype at, int size)
{
    std::uint64_t value = 0;
    for (int i = 0; i < size; ++i)
        value = value << 8 | std::uint8_t(bytes[at + i]);
    return value;
}

void writeBig(QByteArray& bytes, qsizetype at, int size, std::uint64_t value)
{
    for (int i = size - 1; i >= 0; --i, value >>= 8)
        bytes[at + i] = char(value & 0xff);
}

// The time scale of a movie or media header box (the first of its kind in the file).
std::int64_t headerTimescale(const QByteArray& bytes, const char* type)
{
    const qsizetype box = bytes.indexOf(type);
    if (box < 0)
        return 0;
    const int version = std::uint8_t(bytes[box + 4]);
    return std::int64_t(readBig(bytes, box + 8 + (version == 1 ? 16 : 8), 4));
}

} // namespace

std::filesystem::path timedColourCodedVideo(MediaFixtures& fixtures, const std::string& name, int fps, int frameCount,
                                            double startSeconds, int keyFrameInterval)
{
    return fixtures.colourCodedVideo(name, fps, frameCount, keyFrameInterval,
                                     {"-output_ts_offset", decimalText(startSeconds), "-video_track_timescale", "1000"});
}

std::filesystem::path withLeadingEdit(MediaFixtures& fixtures, const std::filesystem::path& source,
                                      const std::string& name, double emptySeconds, double skippedSeconds)
{
    QFile in(QString::fromStdString(source.string()));
    if (source.empty() || !in.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "couldn't read " << source;
        return {};
    }
    QByteArray bytes = in.readAll();
    const std::int64_t movieScale = headerTimescale(bytes, "mvhd");
    const std::int64_t mediaScale = headerTimescale(bytes, "mdhd");
    const qsizetype elst = bytes.indexOf("elst");
    if (movieScale <= 0 || mediaScale <= 0 || elst < 0 || readBig(bytes, elst + 8, 4) < 2) {
        ADD_FAILURE() << source << " has no empty edit followed by a shown one";
        return {};
    }
    const bool wide = std::uint8_t(bytes[elst + 4]) == 1;
    const int field = wide ? 8 : 4;
    const qsizetype first = elst + 12;
    const qsizetype second = first + 2 * field + 4;
    writeBig(bytes, first, field, std::uint64_t(std::llround(emptySeconds * double(movieScale))));
    const auto mediaTime = std::int64_t(readBig(bytes, second + field, field))
                           + std::llround(skippedSeconds * double(mediaScale));
    writeBig(bytes, second + field, field, std::uint64_t(mediaTime));
    return fixtures.textFile(name, bytes.toStdString());
}

std::filesystem::path recordedColourCodedMovie(MediaFixtures& fixtures, const std::string& name, int fps,
                                               int frameCount, double firstFrameSeconds)
{
    constexpr int width = 64;
    constexpr int height = 48;
    const std::filesystem::path path = fixtures.folder() / name;
    auto writer = openMediaTrackWriterBackend(path, MediaTrackFileType::quickTimeMovie, MediaTrackMediaType::video,
                                              h264OutputSettings(width, height, fps));
    if (!writer) {
        ADD_FAILURE() << "couldn't write " << name << ": " << writer.error().description();
        return {};
    }
    (*writer)->startSession(0);
    for (int n = 0; n < frameCount; ++n) {
        // The full-range grey whose video-range luma codes frame n.
        const auto grey = std::uint8_t(std::lround(lumaStepPerFrame * n * 255.0 / 219.0));
        MediaTrackWriterVideoFrame frame{width, height, width * 4, std::vector<std::uint8_t>(width * height * 4, grey)};
        for (std::size_t alpha = 3; alpha < frame.bgra.size(); alpha += 4)
            frame.bgra[alpha] = 255;
        MediaTrackWriterSample sample;
        sample.presentationTimeNs = std::llround((firstFrameSeconds + double(n) / fps) * 1e9);
        sample.payload = std::make_shared<const MediaTrackWriterPayload>(std::move(frame));
        while (!(*writer)->isReadyForMoreData())
            std::this_thread::yield();
        if (!(*writer)->append(sample)) {
            ADD_FAILURE() << "the writer refused frame " << n << " of " << name;
            return {};
        }
    }
    (*writer)->finish();
    if ((*writer)->status() != MediaTrackWriterBackendStatus::completed) {
        ADD_FAILURE() << "writing " << name << " failed: " << (*writer)->errorDescription();
        return {};
    }
    return path;
}

std::filesystem::path colourBarVideo(MediaFixtures& fixtures, const std::string& name, QSize size,
                                     std::span<const YCbCr> bars, const QStringList& colourOptions)
{
    const int width = size.width();
    const int height = size.height();
    const auto barAt = [&](int x) { return bars[std::size_t(x) * bars.size() / std::size_t(width)]; };
    std::string frame;
    frame.reserve(std::size_t(width * height * 3 / 2));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            frame.push_back(char(barAt(x).y));
    for (int plane = 0; plane < 2; ++plane)
        for (int y = 0; y < height / 2; ++y)
            for (int x = 0; x < width / 2; ++x)
                frame.push_back(char(plane == 0 ? barAt(2 * x).cb : barAt(2 * x).cr));

    const std::string raw = name + ".yuv";
    if (fixtures.textFile(raw, frame + frame).empty())
        return {};
    QStringList arguments{"-f", "rawvideo", "-pix_fmt", "yuv420p", "-s",
                          QStringLiteral("%1x%2").arg(width).arg(height), "-r", "10", "-i",
                          QString::fromStdString((fixtures.folder() / raw).string()), "-c:v", "libx264", "-qp", "0"};
    arguments << colourOptions;
    return fixtures.make(name, arguments);
}

} // namespace pal::test
