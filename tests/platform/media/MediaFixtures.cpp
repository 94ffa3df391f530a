#include "platform/media/MediaFixtures.h"

#include "support/SpawnedProgram.h"

#include <QFile>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <optional>
#include <vector>

namespace pal::test {
namespace {

// A QuickTime track matrix (a b u / c d v / x y w, 16.16 and 2.30 fixed point) turning the picture
// clockwise on screen by the angle.
std::array<std::int32_t, 9> clockwiseMatrix(int degrees)
{
    constexpr std::int32_t one = 0x10000;
    constexpr std::int32_t w = 0x40000000;
    switch (degrees) {
    case 90: return {0, one, 0, -one, 0, 0, 0, 0, w};
    case 180: return {-one, 0, 0, 0, -one, 0, 0, 0, w};
    case 270: return {0, -one, 0, one, 0, 0, 0, 0, w};
    default: return {one, 0, 0, 0, one, 0, 0, 0, w};
    }
}

// Writes the matrix into the file's first track header in place.
bool setTrackMatrix(const std::filesystem::path& path, const std::array<std::int32_t, 9>& matrix)
{
    QFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    const qsizetype box = bytes.indexOf("tkhd");
    if (box < 0)
        return false;
    const int version = static_cast<unsigned char>(bytes[box + 4]);
    // version/flags, then times, track id, reserved and duration, then reserved, layer, group, volume, reserved.
    const qsizetype matrixOffset = box + 4 + 4 + (version == 1 ? 32 : 20) + 8 + 2 + 2 + 2 + 2;
    if (matrixOffset + 36 > bytes.size())
        return false;
    for (std::size_t i = 0; i < matrix.size(); ++i) {
        const auto value = static_cast<std::uint32_t>(matrix[i]);
        for (int b = 0; b < 4; ++b)
            bytes[matrixOffset + qsizetype(i) * 4 + b] = char((value >> (24 - 8 * b)) & 0xff);
    }
    return file.seek(0) && file.write(bytes) == bytes.size();
}

QString number(double value)
{
    return QString::number(value, 'g', 10);
}

// One box of an ISO media file: header start, payload start and end, as byte offsets.
struct Box {
    qsizetype start = 0;
    qsizetype payload = 0;
    qsizetype end = 0;
};

quint32 bigEndian32(const QByteArray& bytes, qsizetype at)
{
    quint32 value = 0;
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

void putBigEndian(QByteArray& bytes, qsizetype at, quint64 value, int width)
{
    for (int i = 0; i < width; ++i)
        bytes[at + i] = char((value >> (8 * (width - 1 - i))) & 0xff);
}

// The boxes directly inside [from, to).
std::vector<std::pair<QByteArray, Box>> boxesIn(const QByteArray& bytes, qsizetype from, qsizetype to)
{
    std::vector<std::pair<QByteArray, Box>> boxes;
    while (from + 8 <= to) {
        quint64 size = bigEndian32(bytes, from);
        qsizetype header = 8;
        if (size == 1 && from + 16 <= to) {
            size = (quint64(bigEndian32(bytes, from + 8)) << 32) | bigEndian32(bytes, from + 12);
            header = 16;
        } else if (size == 0) {
            size = quint64(to - from);
        }
        if (size < quint64(header) || from + qsizetype(size) > to)
            break;
        boxes.push_back({bytes.mid(from + 4, 4), Box{from, from + header, from + qsizetype(size)}});
        from += qsizetype(size);
    }
    return boxes;
}

// The first box along a path of types from the top level; the sample description's entries are
// reached through "stsd", whose payload starts with a version and a count.
std::optional<Box> findBox(const QByteArray& bytes, const std::vector<QByteArray>& path)
{
    qsizetype from = 0;
    qsizetype to = bytes.size();
    std::optional<Box> found;
    for (const QByteArray& type : path) {
        found.reset();
        for (const auto& [boxType, box] : boxesIn(bytes, from, to)) {
            if (boxType == type) {
                found = box;
                break;
            }
        }
        if (!found)
            return std::nullopt;
        from = found->payload + (type == "stsd" ? 8 : 0);
        to = found->end;
    }
    return found;
}

const std::vector<QByteArray> sampleTablePath{"moov", "trak", "mdia", "minf", "stbl"};

std::vector<QByteArray> sampleTableBox(const QByteArray& type)
{
    std::vector<QByteArray> path = sampleTablePath;
    path.push_back(type);
    return path;
}

} // namespace

std::int64_t bytesReadByThisProcess()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    std::int64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:")
            return value;
    }
    ADD_FAILURE() << "no read count in /proc/self/io";
    return 0;
}

int shownFrameNumber(const QImage& image)
{
    if (image.isNull())
        return -1;
    int number = 0;
    for (int bit = 0; bit < frameNumberBits; ++bit) {
        const int x = int((bit + 0.5) * image.width() / frameNumberBits);
        const int level = qGray(image.pixel(x, image.height() / 2));
        if (level > 170)
            number |= 1 << bit;
        else if (level > 85)
            return -1;
    }
    return number;
}

int colourCodedFrameIndex(const QImage& image)
{
    if (image.isNull())
        return -1;
    const QRgb centre = image.pixel(image.width() / 2, image.height() / 2);
    const int red = qRed(centre);
    if (std::abs(red - qGreen(centre)) > 6 || std::abs(red - qBlue(centre)) > 6)
        return -1;
    // Full-range grey back to video-range luma, then to the frame index.
    const double luma = 16.0 + red * 219.0 / 255.0;
    return int(std::lround((luma - 16.0) / lumaStepPerFrame));
}

MediaFixtures::MediaFixtures()
{
    EXPECT_TRUE(m_temporary.isValid()) << "no temporary folder for media fixtures";
    m_folder = std::filesystem::path(m_temporary.path().toStdString());
}

std::filesystem::path MediaFixtures::make(const std::string& name, const QStringList& arguments)
{
    const std::filesystem::path output = m_folder / name;
    QStringList all{"-hide_banner", "-nostdin", "-loglevel", "error", "-y"};
    all << arguments << QString::fromStdString(output.string());
    const ProgramResult ffmpeg = runProgram(QStringLiteral("ffmpeg"), all);
    if (ffmpeg.exitCode != 0) {
        ADD_FAILURE() << "ffmpeg couldn't make " << name << ": " << ffmpeg.output;
        return {};
    }
    return output;
}

std::filesystem::path MediaFixtures::colourCodedVideo(const std::string& name, int fps, int frameCount,
                                                      int keyFrameInterval, const QStringList& outputOptions)
{
    if (frameCount > maxColourCodedFrames) {
        ADD_FAILURE() << "colour codes run out after " << maxColourCodedFrames << " frames";
        return {};
    }
    const QString source = QStringLiteral("color=black:s=64x48:r=%1,format=yuv420p,geq=lum='16+%2*N':cb=128:cr=128")
                               .arg(fps)
                               .arg(lumaStepPerFrame);
    return make(name, QStringList{"-f", "lavfi", "-i", source, "-frames:v", QString::number(frameCount), "-c:v",
                                  "libx264", "-crf", "12", "-bf", "2", "-g", QString::number(keyFrameInterval),
                                  "-pix_fmt", "yuv420p"}
                          + outputOptions);
}

std::filesystem::path MediaFixtures::frameNumberVideo(const std::string& name, int fps, double seconds,
                                                     int keyFrameInterval, QSize size, const QStringList& outputOptions)
{
    const QString bit = QStringLiteral("mod(floor(N/pow(2,floor(X*%1/W))),2)").arg(frameNumberBits);
    const QString source = QStringLiteral("color=black:s=%1x%2:r=%3:d=%4,format=yuv420p,geq=lum='if(%5,235,16)':cb=128:cr=128")
                               .arg(size.width())
                               .arg(size.height())
                               .arg(fps)
                               .arg(number(seconds))
                               .arg(bit);
    const QString g = QString::number(keyFrameInterval);
    return make(name, QStringList{"-f", "lavfi", "-i", source, "-c:v", "libx264", "-preset", "veryfast", "-crf", "16",
                                  "-bf", "2", "-g", g, "-keyint_min", g, "-sc_threshold", "0", "-pix_fmt", "yuv420p"}
                          + outputOptions);
}

std::filesystem::path MediaFixtures::patternVideo(const std::string& name, int fps, double seconds, QSize size)
{
    const QString source =
        QStringLiteral("testsrc2=s=%1x%2:r=%3:d=%4").arg(size.width()).arg(size.height()).arg(fps).arg(number(seconds));
    return make(name, {"-f", "lavfi", "-i", source, "-c:v", "libx264", "-pix_fmt", "yuv420p"});
}

std::filesystem::path MediaFixtures::sineTone(const std::string& name, double seconds, int sampleRate,
                                              double frequency, double leftAmplitude, double rightAmplitude)
{
    const QString wave = QStringLiteral("sin(2*PI*%1*t)").arg(number(frequency));
    const QString source = QStringLiteral("aevalsrc='%1*%2|%3*%2':s=%4:d=%5")
                               .arg(number(leftAmplitude), wave, number(rightAmplitude))
                               .arg(sampleRate)
                               .arg(number(seconds));
    // A WAV holds PCM: AAC stored in a WAV's fixed-size blocks is cut apart mid-frame, and no decoder
    // reads any sound from it.
    if (name.ends_with(".wav"))
        return make(name, {"-f", "lavfi", "-i", source, "-c:a", "pcm_s16le"});
    return make(name, {"-f", "lavfi", "-i", source, "-c:a", "aac", "-b:a", "192k"});
}

std::filesystem::path MediaFixtures::videoWithAudio(const std::string& name, double seconds)
{
    return make(name, {"-f", "lavfi", "-i", QStringLiteral("testsrc2=s=64x48:r=30:d=%1").arg(number(seconds)), "-f",
                       "lavfi", "-i", QStringLiteral("sine=frequency=440:sample_rate=48000:d=%1").arg(number(seconds)),
                       "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac"});
}

std::filesystem::path MediaFixtures::rotatedVideo(const std::string& name, int clockwiseDegrees)
{
    const auto path = patternVideo(name, 30, 1.0);
    if (!path.empty() && !setTrackMatrix(path, clockwiseMatrix(clockwiseDegrees))) {
        ADD_FAILURE() << "couldn't set the track matrix of " << name;
        return {};
    }
    return path;
}

std::filesystem::path MediaFixtures::fragmentedVideo(const std::string& name, double seconds)
{
    return make(name, {"-f", "lavfi", "-i", QStringLiteral("testsrc2=s=64x48:r=30:d=%1").arg(number(seconds)),
                       "-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "60", "-movflags", "frag_keyframe+empty_moov"});
}

std::filesystem::path MediaFixtures::cutShort(const std::filesystem::path& source, const std::string& name,
                                              double keepFraction)
{
    QFile in(QString::fromStdString(source.string()));
    if (source.empty() || !in.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "couldn't read " << source;
        return {};
    }
    const QByteArray bytes = in.readAll();
    const auto kept = bytes.left(qsizetype(double(bytes.size()) * keepFraction));
    return textFile(name, kept.toStdString());
}

std::filesystem::path MediaFixtures::beforeFragment(const std::filesystem::path& source, const std::string& name, int n)
{
    QFile in(QString::fromStdString(source.string()));
    if (source.empty() || !in.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "couldn't read " << source;
        return {};
    }
    const QByteArray bytes = in.readAll();
    qsizetype at = 0;
    for (int i = 0; i < n; ++i) {
        at = bytes.indexOf("moof", at + 1);
        if (at < 4) {
            ADD_FAILURE() << source << " has no fragment " << n;
            return {};
        }
    }
    // The box starts with its 4-byte size.
    return textFile(name, bytes.left(at - 4).toStdString());
}

std::filesystem::path MediaFixtures::emptyVideoTrack(const std::string& name)
{
    return make(name, {"-f", "lavfi", "-i", "testsrc2=s=64x48:r=30:d=1", "-frames:v", "0", "-c:v", "libx264",
                       "-movflags", "frag_keyframe+empty_moov"});
}

std::filesystem::path MediaFixtures::waveFile(const std::string& name, double seconds)
{
    return make(name, {"-f", "lavfi", "-i", QStringLiteral("sine=frequency=440:d=%1").arg(number(seconds)), "-c:a",
                       "pcm_s16le"});
}

std::filesystem::path MediaFixtures::stillImageMovie(const std::string& name)
{
    return make(name, {"-f", "lavfi", "-i", "color=c=red:s=64x48:r=10:d=0.3", "-c:v", "png"});
}

std::filesystem::path MediaFixtures::videoOfSize(const std::string& name, QSize size)
{
    const QString source = QStringLiteral("color=c=blue:s=%1x%2:r=10").arg(size.width()).arg(size.height());
    return make(name, {"-f", "lavfi", "-i", source, "-frames:v", "1", "-c:v", "libx264", "-preset", "ultrafast",
                       "-pix_fmt", "yuv420p"});
}

std::filesystem::path MediaFixtures::fragmentedSound(const std::string& name, double seconds)
{
    return make(name, {"-f", "lavfi", "-i", QStringLiteral("sine=frequency=440:sample_rate=48000:d=%1").arg(number(seconds)),
                       "-c:a", "aac", "-movflags", "frag_keyframe+empty_moov+default_base_moof", "-frag_duration",
                       "1000000"});
}

std::filesystem::path MediaFixtures::damagedCopy(const std::filesystem::path& source, const std::string& name,
                                                 const std::function<bool(QByteArray&)>& change)
{
    QFile in(QString::fromStdString(source.string()));
    if (source.empty() || !in.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "couldn't read " << source;
        return {};
    }
    QByteArray bytes = in.readAll();
    if (!change(bytes)) {
        ADD_FAILURE() << "couldn't damage " << source << " for " << name;
        return {};
    }
    return textFile(name, bytes.toStdString());
}

std::filesystem::path MediaFixtures::withStatedPictureSize(const std::filesystem::path& source, const std::string& name,
                                                           QSize size)
{
    return damagedCopy(source, name, [&](QByteArray& bytes) {
        // The visual sample entry: reserved and reference fields, then width and height.
        const auto entry = findBox(bytes, sampleTableBox("stsd"));
        if (!entry)
            return false;
        const auto entries = boxesIn(bytes, entry->payload + 8, entry->end);
        if (entries.empty())
            return false;
        const qsizetype sizeAt = entries.front().second.payload + 24;
        putBigEndian(bytes, sizeAt, quint64(size.width()), 2);
        putBigEndian(bytes, sizeAt + 2, quint64(size.height()), 2);
        return true;
    });
}

std::filesystem::path MediaFixtures::withStatedLength(const std::filesystem::path& source, const std::string& name,
                                                      double seconds)
{
    return damagedCopy(source, name, [&](QByteArray& bytes) {
        // A version 0 header: version and flags, two dates, the time scale, then the length.
        const auto restate = [&](const std::optional<Box>& header) {
            if (!header || bytes.at(header->payload) != 0)
                return false;
            quint64 scale = 0;
            for (int i = 0; i < 4; ++i)
                scale = scale << 8 | quint8(bytes.at(header->payload + 12 + i));
            putBigEndian(bytes, header->payload + 16, quint64(std::llround(seconds * double(scale))), 4);
            return scale > 0;
        };
        return restate(findBox(bytes, {"moov", "mvhd"})) && restate(findBox(bytes, {"moov", "trak", "mdia", "mdhd"}));
    });
}

std::filesystem::path MediaFixtures::withZeroedSamples(const std::filesystem::path& source, const std::string& name)
{
    return damagedCopy(source, name, [](QByteArray& bytes) {
        const auto data = findBox(bytes, {"mdat"});
        if (!data)
            return false;
        std::fill(bytes.begin() + data->payload, bytes.begin() + data->end, '\0');
        return true;
    });
}

std::filesystem::path MediaFixtures::withDamagedSampleTable(const std::filesystem::path& source, const std::string& name)
{
    return damagedCopy(source, name, [](QByteArray& bytes) {
        const auto offsets = findBox(bytes, sampleTableBox("stco"));
        if (!offsets)
            return false;
        putBigEndian(bytes, offsets->payload + 4, 0x3FFFFFFF, 4); // after version and flags
        return true;
    });
}

std::filesystem::path MediaFixtures::withTrackNumber(const std::filesystem::path& source, const std::string& name,
                                                     std::uint32_t number)
{
    return damagedCopy(source, name, [&](QByteArray& bytes) {
        // The number follows the version, the flags and (in a track header) the two dates.
        const auto header = findBox(bytes, {"moov", "trak", "tkhd"});
        const auto defaults = findBox(bytes, {"moov", "mvex", "trex"});
        if (!header || !defaults)
            return false;
        putBigEndian(bytes, header->payload + (bytes.at(header->payload) == 1 ? 20 : 12), number, 4);
        putBigEndian(bytes, defaults->payload + 4, number, 4);
        int fragments = 0;
        for (const auto& [type, fragment] : boxesIn(bytes, 0, bytes.size())) {
            if (type != "moof")
                continue;
            for (const auto& [trackType, track] : boxesIn(bytes, fragment.payload, fragment.end))
                for (const auto& [fieldType, field] : boxesIn(bytes, track.payload, track.end))
                    if (trackType == "traf" && fieldType == "tfhd") {
                        putBigEndian(bytes, field.payload + 4, number, 4);
                        ++fragments;
                    }
        }
        return fragments > 0;
    });
}

std::filesystem::path MediaFixtures::withJunkBeforeSecondFragment(const std::filesystem::path& source,
                                                                  const std::string& name, int boxes)
{
    return damagedCopy(source, name, [&](QByteArray& bytes) {
        std::vector<Box> fragments;
        qsizetype indexAt = bytes.size();
        for (const auto& [type, box] : boxesIn(bytes, 0, bytes.size())) {
            if (type == "moof")
                fragments.push_back(box);
            else if (type == "mfra")
                indexAt = box.start; // its offsets would point past the junk; readers do without it
        }
        if (fragments.size() < 2)
            return false;
        QByteArray junk;
        junk.reserve(qsizetype(boxes) * 8);
        for (int i = 0; i < boxes; ++i)
            junk.append("\0\0\0\x08" "free", 8);
        bytes.truncate(indexAt);
        bytes.insert(fragments[1].start, junk);
        return true;
    });
}

std::filesystem::path MediaFixtures::textFile(const std::string& name, const std::string& content)
{
    const std::filesystem::path path = m_folder / name;
    std::ofstream out(path, std::ios::binary);
    out << content;
    if (!out) {
        ADD_FAILURE() << "couldn't write " << name;
        return {};
    }
    return path;
}

} // namespace pal::test
