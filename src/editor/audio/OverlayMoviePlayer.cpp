#include "editor/audio/OverlayMoviePlayer.h"

#include "platform/log/AppLog.h"
#include "platform/media/ExactFrameGrabber.h"
#include "platform/media/MediaProbe.h"

#include <cmath>

namespace pal {

namespace {

// While running, the decoder looks at the clock this often: above any overlay's frame rate, so a
// picture is never shown late by more than this.
constexpr auto runningLookInterval = std::chrono::milliseconds(8);

} // namespace

OverlayMoviePlayer::OverlayMoviePlayer(std::filesystem::path file, QSize frameSize)
    : m_file(std::move(file))
    , m_frameSize(frameSize)
{
    m_decoder = std::jthread([this](std::stop_token stop) { decode(stop); });
}

OverlayMoviePlayer::~OverlayMoviePlayer()
{
    m_decoder = {}; // stops and joins before anything it reads goes away
}

OverlayVideoPlayerFactory OverlayMoviePlayer::factory(QSize frameSize)
{
    return [frameSize](const std::filesystem::path& file) { return std::make_unique<OverlayMoviePlayer>(file, frameSize); };
}

double OverlayMoviePlayer::clockTime(Clock::time_point now) const
{
    double seconds = m_anchorSeconds;
    if (m_rate > 0)
        seconds += std::chrono::duration<double>(now - m_anchoredAt).count() * m_rate;
    seconds = std::max(seconds, 0.0);
    if (m_fileDuration)
        seconds = std::min(seconds, *m_fileDuration);
    return seconds;
}

void OverlayMoviePlayer::restartClock(double seconds, double rate)
{
    m_anchorSeconds = seconds;
    m_anchoredAt = Clock::now();
    m_rate = rate > 0 ? rate : 0;
}

void OverlayMoviePlayer::seek(double seconds, double toleranceSeconds)
{
    {
        const std::scoped_lock guard(m_lock);
        restartClock(std::isfinite(seconds) ? std::max(seconds, 0.0) : 0.0, m_rate);
        m_tolerance = toleranceSeconds > 0 ? toleranceSeconds : 0;
        ++m_seeks;
    }
    m_changed.notify_one();
}

void OverlayMoviePlayer::play(double rate)
{
    {
        const std::scoped_lock guard(m_lock);
        restartClock(clockTime(Clock::now()), rate);
    }
    m_changed.notify_one();
}

void OverlayMoviePlayer::pause() { play(0); }

double OverlayMoviePlayer::currentTime() const
{
    const std::scoped_lock guard(m_lock);
    return clockTime(Clock::now());
}

bool OverlayMoviePlayer::isPlaying() const
{
    const std::scoped_lock guard(m_lock);
    return m_rate > 0 && !(m_fileDuration && clockTime(Clock::now()) >= *m_fileDuration);
}

QImage OverlayMoviePlayer::currentFrame() const
{
    const std::scoped_lock guard(m_lock);
    return m_frame;
}

void OverlayMoviePlayer::decode(std::stop_token stop)
{
    // Overlay videos come in the movie containers only.
    const auto info = probeMedia(m_file);
    if (!info || info->videoTracks.empty()) {
        AppLog::info(LogCategory::editor, "Overlay video can't be shown: %{private}s", {m_file});
        return; // a player that shows nothing
    }
    if (info->duration && info->duration->seconds() > 0) {
        const std::scoped_lock guard(m_lock);
        m_fileDuration = info->duration->seconds();
    }
    VideoReadOptions options;
    options.outputSize = m_frameSize;
    ExactFrameGrabber grabber(m_file, options);
    std::optional<MediaTime> shown;
    std::uint64_t servedSeeks = 0;
    bool failed = false;

    while (!stop.stop_requested()) {
        double wanted = 0;
        double tolerance = 0;
        bool running = false;
        std::uint64_t seeks = 0;
        {
            const std::scoped_lock guard(m_lock);
            wanted = clockTime(Clock::now());
            tolerance = m_tolerance;
            running = m_rate > 0 && !(m_fileDuration && wanted >= *m_fileDuration);
            seeks = m_seeks;
        }
        const bool sought = seeks != servedSeeks;
        servedSeeks = seeks;
        if (sought)
            failed = false; // a seek tries the file again
        // A seek that allows some slack keeps the picture already shown when it is close enough.
        const bool closeEnough = sought && shown && tolerance > 0 && std::abs(shown->seconds() - wanted) <= tolerance;
        const auto time = MediaTime::fromSeconds(wanted);
        if (!failed && !closeEnough && time) {
            auto frame = grabber.copyImage(*time);
            if (!frame) {
                failed = true;
                AppLog::info(LogCategory::editor, "Overlay video frame unavailable: %{public}s",
                             {mediaErrorDescription(frame.error())});
            } else if (!shown || frame->time != *shown) {
                shown = frame->time;
                {
                    const std::scoped_lock guard(m_lock);
                    m_frame = frame->image;
                }
                emit frameChanged();
            }
        }

        std::unique_lock lock(m_lock);
        const auto changed = [&] { return m_seeks != servedSeeks || (m_rate > 0) != running; };
        if (running)
            m_changed.wait_for(lock, stop, runningLookInterval, changed);
        else
            m_changed.wait(lock, stop, changed);
    }
}

} // namespace pal
