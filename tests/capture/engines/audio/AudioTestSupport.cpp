#include "AudioTestSupport.h"

#include "capture/engines/RecordingStopExpectations.h"
#include "capture/engines/SoundServerSystemAudio.h"
#include "platform/capture/X11ScreenContent.h"
#include "platform/media/AudioSampleReader.h"
#include "platform/media/MediaProbe.h"
#include "platform/media/MediaTrackWriterSettings.h"

#include <QCoroTask>
#include <QFile>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include <cmath>
#include <complex>
#include <future>
#include <algorithm>

namespace pal::testing {

namespace {

QString toolOutput(const QString& program, const QStringList& arguments, bool* ok)
{
    QProcess process;
    process.start(program, arguments);
    *ok = process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

} // namespace

bool runPactl(const QStringList& arguments)
{
    bool ok = false;
    toolOutput("pactl", arguments, &ok);
    return ok;
}

PulseModule::PulseModule(const std::vector<std::string>& arguments)
{
    QStringList list{"load-module"};
    for (const auto& argument : arguments)
        list << QString::fromStdString(argument);
    bool ok = false;
    const QString index = toolOutput("pactl", list, &ok);
    if (ok && !index.isEmpty())
        m_index = index.toStdString();
}

void PulseModule::unload()
{
    if (m_index)
        runPactl({"unload-module", QString::fromStdString(*m_index)});
    m_index.reset();
}

std::unique_ptr<PulseModule> loadSineSource(const std::string& name, int hertz)
{
    return std::make_unique<PulseModule>(
        std::vector<std::string>{"module-sine-source", "source_name=" + name, "frequency=" + std::to_string(hertz)});
}

TonePlayer::TonePlayer(const std::filesystem::path& folder, const std::string& application, double hertz, double seconds,
                       std::optional<std::pair<double, double>> burst, const std::string& speaker)
{
    if (!speaker.empty()) {
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert("PULSE_SINK", QString::fromStdString(speaker));
        m_process.setProcessEnvironment(environment);
    }
    // Another executable name is another application to the sound server and to us.
    const auto program = folder / application;
    if (!std::filesystem::exists(program))
        std::filesystem::copy_file(PAL_TONE_PLAYER, program);
    QStringList arguments{QString::number(hertz), QString::number(seconds)};
    if (burst)
        arguments << QString::number(burst->first) << QString::number(burst->second);
    m_process.start(QString::fromStdString(program.string()), arguments);
}

TonePlayer::~TonePlayer()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

std::optional<std::string> TonePlayer::readLine(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!m_process.canReadLine()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !m_process.waitForReadyRead(int(left.count())))
            return std::nullopt;
    }
    return QString::fromUtf8(m_process.readLine()).trimmed().toStdString();
}

bool TonePlayer::waitUntilPlaying()
{
    const auto line = readLine(std::chrono::seconds(30));
    return line && *line == "playing";
}

std::optional<HostTime> TonePlayer::burstHeardAt()
{
    auto line = readLine(std::chrono::seconds(10));
    if (line && *line == "playing")
        line = readLine(std::chrono::seconds(10));
    if (!line || !line->starts_with("burst "))
        return std::nullopt;
    return HostTime{std::stoll(line->substr(6))};
}

FakeMicrophone::FakeMicrophone(const std::filesystem::path& folder, const std::string& name, const std::string& description,
                               double hertz)
{
    constexpr int rate = 44100;
    const auto fifo = folder / (name + ".fifo");
    m_source = std::make_unique<PulseModule>(std::vector<std::string>{
        "module-pipe-source", "file=" + fifo.string(), "source_name=" + name, "format=float32le", "rate=" + std::to_string(rate),
        "channels=1", "source_properties=device.description=" + description});
    if (!m_source->isLoaded())
        return;
    std::signal(SIGPIPE, SIG_IGN); // writing after the unplug fails instead of ending the test
    m_fifo = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (m_fifo < 0)
        return;
    m_voice = std::jthread([this, hertz](std::stop_token stop) {
        constexpr int piece = rate / 100;
        std::vector<float> sound(piece);
        std::int64_t written = 0;
        for (HostTime next = monotonicNow(); !stop.stop_requested(); next = next + HostTime{10'000'000}) {
            while (monotonicNow() < next && !stop.stop_requested())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            int queued = 0;
            if (::ioctl(m_fifo, FIONREAD, &queued) == 0 && queued > 20 * piece * int(sizeof(float)))
                continue; // nobody has read for a while: a microphone doesn't keep what no one hears
            for (int i = 0; i < piece; ++i)
                sound[std::size_t(i)] = 0.3f * float(std::sin(2 * M_PI * hertz * double(written + i) / rate));
            written += piece;
            if (::write(m_fifo, sound.data(), sound.size() * sizeof(float)) < 0 && errno == EPIPE)
                return;
        }
    });
}

FakeMicrophone::~FakeMicrophone()
{
    m_voice = {};
    m_source.reset();
    if (m_fifo >= 0)
        ::close(m_fifo);
}

void FakeMicrophone::unplug()
{
    m_source->unload();
}

StandInScreenMovie::StandInScreenMovie(const std::filesystem::path& file, std::function<void(HostTime)> onOrigin)
    : m_writer("app.pallastrome.ScreenCaptureSession.videoWriter", MediaTrackOriginMode::selfOriginating)
{
    constexpr int side = 64;
    m_writer.setOnSessionStart(std::move(onOrigin));
    if (!m_writer.prepare(file, MediaTrackFileType::quickTimeMovie, MediaTrackMediaType::video, h264OutputSettings(side, side, 30)))
        return;
    m_pictures = std::jthread([this](std::stop_token stop) {
        auto picture = std::make_shared<const MediaTrackWriterPayload>(
            MediaTrackWriterVideoFrame{side, side, side * 4, std::vector<std::uint8_t>(side * side * 4, 128)});
        for (HostTime next = monotonicNow(); !stop.stop_requested(); next = next + HostTime{33'333'333}) {
            while (monotonicNow() < next && !stop.stop_requested())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            MediaTrackWriterSample sample;
            sample.presentationTimeNs = monotonicNow().nanoseconds;
            sample.payload = picture;
            m_writer.append(std::move(sample));
        }
    });
}

StandInScreenMovie::~StandInScreenMovie()
{
    m_pictures = {};
}

HostTime StandInScreenMovie::stopPictures()
{
    if (!m_end) {
        m_end = monotonicNow();
        m_writer.setEndTime(*m_end);
        m_pictures = {};
    }
    return *m_end;
}

bool StandInScreenMovie::finish()
{
    const HostTime end = stopPictures();
    std::promise<bool> done;
    m_writer.finish([&](std::expected<void, MediaTrackWriterError> result) { done.set_value(result.has_value()); }, end);
    return done.get_future().get();
}

namespace {

CaptureConfiguration smallAreaRecording(SystemAudioSelection selection)
{
    std::uint32_t display = 0;
    if (const auto content = readScreenContent(); content && !content->monitors.empty())
        display = displayIdentifier(content->monitors.front().name);
    return CaptureConfiguration{CaptureSource{AreaSource{display, {0, 0, 320, 240}, "Area"}}, 30, std::move(selection), false};
}

ScreenCaptureEnvironment soundServerEnvironment()
{
    ScreenCaptureEnvironment environment;
    environment.systemAudio = std::make_unique<SoundServerSystemAudioStream>();
    return environment;
}

} // namespace

ScreenRecording::ScreenRecording(SystemAudioSelection selection)
    : movie(std::filesystem::path(folder.path().toStdString()) / "screen.mov")
    , systemAudio(movie.parent_path() / ScreenCaptureSession::systemAudioFileName)
    , session(smallAreaRecording(std::move(selection)), movie, std::make_shared<CaptureTimelineClock>(), soundServerEnvironment())
{
    session.setOnFirstFrame([this](HostTime time) {
        const std::scoped_lock guard(m_lock);
        m_firstFrame = time;
    });
}

bool ScreenRecording::start()
{
    return QCoro::waitFor(session.start()).has_value();
}

HostTime ScreenRecording::waitForFirstFrame()
{
    std::optional<HostTime> first;
    eventually([&] {
        const std::scoped_lock guard(m_lock);
        first = m_firstFrame;
        return first.has_value();
    });
    return first.value_or(HostTime{});
}

void ScreenRecording::recordUntil(double seconds)
{
    const HostTime origin = waitForFirstFrame();
    while ((monotonicNow() - origin).seconds() < seconds)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

PrimaryVideoStopResult ScreenRecording::stop()
{
    return QCoro::waitFor(session.stop());
}

void ScreenRecording::stopCleanly()
{
    const auto result = stop();
    expectFinishedCleanly(result, session.videoWriterStatistics().inputNotReadySamples);
}

std::vector<float> decodeMono(const std::filesystem::path& file, int sampleRate)
{
    std::vector<float> sound;
    AudioReadOptions options;
    options.sampleRate = sampleRate;
    options.channelCount = 1;
    auto reader = AudioSampleReader::open(file, options);
    if (!reader)
        return sound;
    while (true) {
        auto samples = reader->readNext();
        if (!samples || !*samples)
            break;
        sound.insert(sound.end(), (*samples)->samples.begin(), (*samples)->samples.end());
    }
    return sound;
}

namespace {

// The amplitude of one frequency over a stretch: a Fourier sum under a Hann window, so that
// neighbouring frequencies hardly leak in.
double amplitudeAt(const std::vector<float>& sound, int sampleRate, double hertz, std::size_t from, std::size_t to)
{
    std::complex<double> sum;
    double weights = 0;
    const double length = double(to - from);
    for (std::size_t i = from; i < to; ++i) {
        const double weight = 0.5 - 0.5 * std::cos(2 * M_PI * (double(i - from) + 0.5) / length);
        sum += weight * double(sound[i]) * std::polar(1.0, -2 * M_PI * hertz * double(i) / sampleRate);
        weights += weight;
    }
    return weights > 0 ? 2.0 * std::abs(sum) / weights : 0.0;
}

} // namespace

double levelAt(const std::vector<float>& sound, int sampleRate, double hertz, double fromSeconds, double toSeconds)
{
    // Averaged over 50 ms pieces, so that a jump in the tone's phase (a joint in the sound) doesn't
    // cancel it out.
    const auto piece = std::size_t(sampleRate / 20);
    const auto from = std::size_t(std::max(0.0, fromSeconds) * sampleRate);
    const auto to = std::min(sound.size(), std::size_t(std::max(0.0, toSeconds) * sampleRate));
    double total = 0;
    int pieces = 0;
    for (std::size_t at = from; at < to; at += piece, ++pieces)
        total += amplitudeAt(sound, sampleRate, hertz, at, std::min(to, at + piece));
    return 20.0 * std::log10(std::max(pieces > 0 ? total / pieces : 0.0, 1e-10));
}

std::optional<double> onsetOf(const std::vector<float>& sound, int sampleRate, double hertz)
{
    const double window = 0.005;
    std::vector<double> levels;
    for (double at = 0; at + window <= double(sound.size()) / sampleRate; at += 0.001)
    {
        const double amplitude = amplitudeAt(sound, sampleRate, hertz, std::size_t(at * sampleRate), std::size_t((at + window) * sampleRate));
        levels.push_back(20.0 * std::log10(std::max(1e-10, amplitude)));
    }
    if (levels.empty())
        return std::nullopt;
    const double peak = *std::max_element(levels.begin(), levels.end());
    for (std::size_t i = 0; i < levels.size(); ++i)
        if (levels[i] >= peak - 6.0)
            return double(i) * 0.001 + window / 2;
    return std::nullopt;
}

double durationSeconds(const std::filesystem::path& file)
{
    const auto info = probeMedia(file);
    return info && info->duration ? info->duration->seconds() : -1.0;
}

} // namespace pal::testing
