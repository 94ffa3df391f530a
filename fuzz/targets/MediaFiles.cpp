// The readers of media a user hands the program: movies and sound files (probe, then the first
// pictures and sound), movies read at times out of order (each a seek), sound files decoded whole
// as an import analyses them, and still pictures.
#include "FuzzDriver.h"

#include "platform/image/ImageDecoder.h"
#include "audio/AudioSampleLoader.h"
#include "platform/media/AudioSampleReader.h"
#include "platform/media/CraftedMovies.h"
#include "platform/media/ExactFrameGrabber.h"
#include "platform/media/MediaProbe.h"
#include "platform/media/VideoFrameReader.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>

#include <fstream>
#include <initializer_list>
#include <utility>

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
    // A movie claiming 20 million samples behind a box nobody knows, and one claiming what it holds.
    seeds.push_back(test::movieClaimingSamples(20'000'000, test::ClaimPlacement::behindUnknownBox));
    seeds.push_back(test::movieClaimingSamples(1, test::ClaimPlacement::insideSampleDescription));
    return seeds;
}

// The sound files an import takes, small: MP3, FLAC, WAV, Ogg Opus and AAC.
std::vector<std::string> soundSeeds()
{
    const fuzz::ScratchFile folder("seed");
    std::vector<std::string> seeds;
    for (const auto& [codec, name] : std::initializer_list<std::pair<const char*, const char*>>{
             {"libmp3lame", "sound.mp3"}, {"flac", "sound.flac"}, {"pcm_s16le", "sound.wav"}, {"libopus", "sound.ogg"},
             {"aac", "sound.m4a"}}) {
        const auto path = folder.path() + "-" + name;
        if (QProcess::execute("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=duration=0.2:sample_rate=24000",
                                         "-c:a", codec, QString::fromStdString(path)}) == 0)
            seeds.push_back(readWhole(path));
    }
    return seeds;
}

// Movies whose frames a seek lands between: short key-frame intervals and reordered frames.
std::vector<std::string> seekSeeds()
{
    const fuzz::ScratchFile folder("seed");
    std::vector<std::string> seeds;
    const auto make = [&](const QStringList& arguments, const std::string& name) {
        const auto path = folder.path() + "-" + name;
        QStringList all{"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=48x32:rate=10:duration=1", "-c:v",
                        "libx264", "-g", "4", "-bf", "2"};
        all << arguments << QString::fromStdString(path);
        if (QProcess::execute("ffmpeg", all) == 0)
            seeds.push_back(readWhole(path));
    };
    make({}, "movie.mp4");
    make({"-movflags", "frag_keyframe+empty_moov+default_base_moof"}, "fragmented.mov");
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

// One decoder thread: frame threads copy the whole decoder state for each thread at every open
// (about 0.8 MB for H.264, zeroed and faulted in afresh under the sanitizers), which made opening
// cost more than reading. The program's reading code is the same with one thread or many.
VideoReadOptions oneDecoderThread()
{
    VideoReadOptions options;
    options.decoderThreadCount = 1;
    return options;
}

fuzz::FuzzTarget readerTarget(const std::string& which)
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
            if (auto reader = VideoFrameReader::open(file.path(), oneDecoderThread()))
                for (int i = 0; i < 3; ++i)
                    if (auto frame = reader->readNext(); !frame || !*frame)
                        break;
            if (auto sound = AudioSampleReader::open(file.path()))
                for (int i = 0; i < 3; ++i)
                    if (auto chunk = sound->readNext(); !chunk || !*chunk)
                        break;
        };
        t.seeds = mediaSeeds;
    } else if (which == "audio_file") {
        static const fuzz::ScratchFile file("sound");
        t.run = [](auto bytes) {
            file.write(bytes);
            AudioAnalysisOptions options;
            options.peakCount = 64;
            options.includesActivity = true;
            (void)analyzeAudioFile(file.path(), options);
        };
        t.seeds = soundSeeds;
    } else if (which == "video_seek") {
        static const fuzz::ScratchFile file("input.mov");
        t.run = [](auto bytes) {
            file.write(bytes);
            // Backwards, forwards, far past the end and before the start: each request a seek or a
            // decode on from the last.
            ExactFrameGrabber grabber(file.path(), oneDecoderThread());
            for (const MediaTime time : {MediaTime{600, 600}, MediaTime{60, 600}, MediaTime{420, 600},
                                         MediaTime{-300, 600}, MediaTime{1'000'000, 600}, MediaTime{421, 600}})
                (void)grabber.copyImage(time);
            (void)grabber.copyImage(MediaTime{180, 600}, ExactFrameGrabber::Tolerance::anyLater);
            if (auto reader = VideoFrameReader::open(file.path(), oneDecoderThread()))
                for (const MediaTime time : {MediaTime{300, 600}, MediaTime{0, 600}})
                    (void)reader->frameAt(time);
        };
        t.seeds = seekSeeds;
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

namespace pal::fuzz {

FuzzTarget makeTarget(const std::string& reader)
{
    return readerTarget(reader);
}

void prepareProcess(int& argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv); // image plugins are found through the application
}

} // namespace pal::fuzz
