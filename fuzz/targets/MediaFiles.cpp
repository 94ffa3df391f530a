// The readers of media a user hands the program: movies and sound files (probe, then the first
// pictures and sound), and still pictures.
#include "FuzzDriver.h"

#include "platform/image/ImageDecoder.h"
#include "platform/media/AudioSampleReader.h"
#include "platform/media/MediaProbe.h"
#include "platform/media/VideoFrameReader.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>

#include <fstream>

using namespace pal;

namespace {

std::string readWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Small real files made with ffmpeg: a movie with sound and a fragmented movie like our recordings.
std::vector<std::string> mediaSeeds()
{
    const fuzz::ScratchFile folder("seed");
    std::vector<std::string> seeds;
    const auto make = [&](const QStringList& arguments, const std::string& name) {
        const auto path = folder.path() + "-" + name;
        QStringList all{"-v", "error", "-y"};
        all << arguments << QString::fromStdString(path);
        if (QProcess::execute("ffmpeg", all) == 0)
            seeds.push_back(readWhole(path));
    };
    make({"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=10:duration=0.5", "-f", "lavfi", "-i", "sine=duration=0.5",
          "-c:v", "libx264", "-c:a", "aac", "-shortest"},
         "movie.mp4");
    make({"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=10:duration=0.5", "-c:v", "libx264", "-movflags",
          "frag_keyframe+empty_moov+default_base_moof"},
         "fragmented.mov");
    make({"-f", "lavfi", "-i", "sine=duration=0.3", "-c:a", "aac"}, "sound.m4a");
    return seeds;
}

std::vector<std::string> imageSeeds()
{
    std::vector<std::string> seeds;
    QImage image(24, 16, QImage::Format_ARGB32);
    image.fill(QColor(40, 120, 200, 200));
    for (const char* format : {"PNG", "JPEG", "WEBP"}) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        if (image.save(&buffer, format))
            seeds.push_back(bytes.toStdString());
    }
    return seeds;
}

fuzz::FuzzTarget target(const std::string& which)
{
    fuzz::FuzzTarget t;
    t.name = which;
    t.maxLength = 256 * 1024;
    if (which == "media_probe") {
        static const fuzz::ScratchFile file("input.mov");
        t.run = [](auto bytes) {
            file.write(bytes);
            const auto info = probeMedia(file.path());
            if (!info)
                return;
            if (auto reader = VideoFrameReader::open(file.path()))
                for (int i = 0; i < 3; ++i)
                    if (auto frame = reader->readNext(); !frame || !*frame)
                        break;
            if (auto sound = AudioSampleReader::open(file.path()))
                for (int i = 0; i < 3; ++i)
                    if (auto chunk = sound->readNext(); !chunk || !*chunk)
                        break;
        };
        t.seeds = mediaSeeds;
    } else if (which == "image_decode") {
        static const fuzz::ScratchFile file("picture");
        t.run = [](auto bytes) {
            file.write(bytes);
            (void)readImageSize(QString::fromStdString(file.path()));
            (void)decodeImage(QString::fromStdString(file.path()), {256});
        };
        t.seeds = imageSeeds;
    }
    return t;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // image plugins are found through the application
    return fuzz::fuzzMain(argc - 1, argv + 1, target(argv[1]));
}
