#pragma once
// An overlay video player over the media layer's exact frame grabber. A thread of its own decodes the
// picture at the player's clock: after every seek, and while running as the clock moves on (a run
// faster than the decoder skips pictures rather than falling behind). The clock is the monotonic
// clock from the last seek, play or pause, and it stops at the end of the file.

#include "editor/audio/OverlayVideoPlayer.h"

#include <QSize>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace pal {

class OverlayMoviePlayer final : public OverlayVideoPlayer {
    Q_OBJECT
public:
    // An empty frame size keeps the file's own.
    explicit OverlayMoviePlayer(std::filesystem::path file, QSize frameSize = {});
    ~OverlayMoviePlayer() override;

    void seek(double seconds, double toleranceSeconds) override;
    void play(double rate) override;
    void pause() override;
    double currentTime() const override;
    bool isPlaying() const override;
    QImage currentFrame() const override;

    static OverlayVideoPlayerFactory factory(QSize frameSize = {});

private:
    using Clock = std::chrono::steady_clock;
    double clockTime(Clock::time_point now) const; // with m_lock held
    void restartClock(double seconds, double rate);
    void decode(std::stop_token stop);

    const std::filesystem::path m_file;
    const QSize m_frameSize;
    mutable std::mutex m_lock;
    std::condition_variable_any m_changed;
    double m_anchorSeconds = 0;
    Clock::time_point m_anchoredAt = Clock::now();
    double m_rate = 0;
    double m_tolerance = 0;
    std::uint64_t m_seeks = 0;
    std::optional<double> m_fileDuration;
    QImage m_frame;
    std::jthread m_decoder;
};

} // namespace pal
