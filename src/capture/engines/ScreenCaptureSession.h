#pragma once
// Records a display, a window or an area of a display into the screen movie (H.264 in a fragmented
// QuickTime movie that survives a crash), and, when asked, the sound of other applications into
// "system-audio.m4a" beside it, starting at the movie's first frame.
//
// The pictures come from a ScreenStream; each one goes straight to the movie's writer, which leaves
// paused stretches out through the recording clock and starts the movie at the first frame. For a
// display or an area the recorder's own windows are left out of the pictures, and the desktop's
// icons can be covered by a picture of the wallpaper.
//
// Threads: start, stop and cancel are called on the main thread (they wait in coroutines and do their
// slow parts on the thread pool); the handlers are called on capture threads. Each session records
// once: construct, set the handlers, start(), then stop() to keep the recording or cancel() to drop it.

#include "capture/engines/CaptureConfiguration.h"
#include "capture/engines/CaptureStreamConfiguration.h"
#include "capture/engines/CaptureTimelineClock.h"
#include "capture/engines/DesktopIconCover.h"
#include "capture/engines/MediaTrackWriter.h"
#include "capture/engines/PrimaryVideoSession.h"
#include "capture/engines/ScreenCaptureError.h"
#include "capture/engines/SystemAudioStream.h"
#include "platform/capture/ScreenStream.h"

#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace pal {

// A screen stream opened on what the desktop granted, with the size of the movie it fills.
struct OpenedScreenStream {
    std::unique_ptr<ScreenStream> stream;
    OutputSize outputSize;
};

// Where the pictures come from on a desktop that decides itself what may be recorded (a Wayland
// desktop's portal): it finds the source, asking the user where the desktop does, and opens its
// stream. Main thread.
class ScreenStreamSource {
public:
    virtual ~ScreenStreamSource() = default;
    virtual QCoro::Task<std::expected<OpenedScreenStream, ScreenCaptureError>> open(const CaptureConfiguration& configuration) = 0;
    // Withdraws an open() still waiting for the user; it then fails with `cancelled`.
    virtual void cancelPending() = 0;
};

// What the session needs to know of the desktop it runs on.
struct ScreenCaptureEnvironment {
    std::string display;            // empty: $DISPLAY
    double devicePixelRatio = 1.0;  // root pixels per point
    std::optional<int> ownProcessID; // whose windows stay out of display and area pictures; empty: this process
    // Where system audio comes from; without one, a recording asking for it goes on without it.
    std::unique_ptr<SystemAudioStream> systemAudio;
    // Take pictures only when the screen changed (at least one a second): a still desktop costs
    // almost nothing. Off takes one at every frame deadline.
    bool picturesOnlyOnChange = true;
    // None: the X display, whose content the session reads itself.
    std::shared_ptr<ScreenStreamSource> streamSource;
    // What writes the movie's file; none: the H.264 movie writer.
    MediaTrackWriter::BackendFactory videoWriterBackend;
};

class ScreenCaptureSession final : public PrimaryVideoSession {
public:
    static constexpr const char* videoWriterLabel = "app.pallastrome.ScreenCaptureSession.videoWriter";
    static constexpr const char* audioWriterLabel = "app.pallastrome.ScreenCaptureSession.audioWriter";
    static constexpr const char* systemAudioFileName = "system-audio.m4a";

    // Without a clock the writers keep the captured times.
    ScreenCaptureSession(CaptureConfiguration configuration, std::filesystem::path outputURL,
                         std::shared_ptr<CaptureTimelineClock> timelineClock, ScreenCaptureEnvironment environment = {});
    // Stops whatever still runs; files not finished keep what was flushed.
    ~ScreenCaptureSession() override;
    ScreenCaptureSession(const ScreenCaptureSession&) = delete;
    ScreenCaptureSession& operator=(const ScreenCaptureSession&) = delete;

    UnexpectedStopHandler onUnexpectedStop() const override;
    void setOnUnexpectedStop(UnexpectedStopHandler handler) override;
    FirstFrameHandler onFirstFrame() const override;
    void setOnFirstFrame(FirstFrameHandler handler) override;

    // Completes once pictures flow. After a failure, what the start set up stays until cancel().
    QCoro::Task<std::expected<void, ScreenCaptureError>> start();
    QCoro::Task<PrimaryVideoStopResult> stop() override;
    QCoro::Task<> cancel() override;
    // Capture goes on while paused; the recording clock leaves the stretch out of the files.
    void pauseRecording() override {}
    void resumeRecording() override {}

    const CaptureConfiguration& configuration() const { return m_configuration; }
    // The movie's size once start() has worked it out.
    std::optional<OutputSize> outputSize() const { return m_outputSize; }
    std::optional<std::uint32_t> desktopIconCoverWindow() const;
    bool isRecordingSystemAudio() const { return m_audioWriter != nullptr; }
    WriterStatistics videoWriterStatistics() const { return m_videoWriter->statistics(); }
    std::optional<ScreenStreamStatistics> streamStatistics() const;

private:
    struct Handlers;

    bool cancellationRequested();
    QCoro::Task<std::expected<void, ScreenCaptureError>> openDisplayStream();
    QCoro::Task<std::expected<void, ScreenCaptureError>> openGrantedStream();
    QCoro::Task<std::expected<void, ScreenCaptureError>> prepareVideoWriter();
    QCoro::Task<std::expected<void, ScreenCaptureError>> failCancelled();
    QCoro::Task<> release();
    QCoro::Task<std::optional<std::uint32_t>> prepareDesktopIconCover(const MonitorSnapshot& display);
    QCoro::Task<std::optional<X11WallpaperSnapshot>> captureWallpaperSnapshot(const MonitorSnapshot& display);
    QCoro::Task<> setUpSystemAudio();
    void dropSystemAudio(const std::string& reason);
    QCoro::Task<> stopSystemAudio();
    QCoro::Task<> stopStream();
    void removeDesktopIconCover();

    CaptureConfiguration m_configuration;
    std::filesystem::path m_outputURL;
    std::shared_ptr<CaptureTimelineClock> m_timelineClock;
    ScreenCaptureEnvironment m_environment;
    std::shared_ptr<MediaTrackWriter> m_videoWriter;
    std::shared_ptr<MediaTrackWriter> m_audioWriter;
    std::shared_ptr<Handlers> m_handlers;
    std::mutex m_lifecycleLock;
    bool m_cancellationRequested = false; // guarded by m_lifecycleLock
    std::unique_ptr<ScreenStream> m_stream;
    bool m_systemAudioRunning = false;
    std::optional<DesktopIconCover> m_desktopIconCover;
    std::optional<OutputSize> m_outputSize;
    std::optional<ScreenStreamStatistics> m_finalStreamStatistics;
};

} // namespace pal
