#pragma once
// The player of one video overlay in the editor's preview: a position in the overlay's file, running
// or paused, and the picture at that position for the preview to draw. Overlay videos are silent.
// Main thread only, but for currentFrame, which any thread may call (a render worker takes it); the
// picture may be decoded elsewhere and is announced by frameChanged.

#include <QImage>
#include <QObject>

#include <filesystem>
#include <functional>
#include <memory>

namespace pal {

class OverlayVideoPlayer : public QObject {
    Q_OBJECT
public:
    // Moves to a position in the file (seconds). A picture no further than the tolerance from it
    // will do; with tolerance 0 it is the picture on screen at that time exactly.
    virtual void seek(double seconds, double toleranceSeconds) = 0;
    // Runs at this many seconds of file per second, until the end of the file, where it holds.
    virtual void play(double rate) = 0;
    virtual void pause() = 0;
    virtual double currentTime() const = 0;
    virtual bool isPlaying() const = 0;
    // Null until a picture has been decoded, and for a file that can't be read. Any thread.
    virtual QImage currentFrame() const = 0;

signals:
    void frameChanged();
};

// Makes a paused player at the start of a file; the file need not exist.
using OverlayVideoPlayerFactory = std::function<std::unique_ptr<OverlayVideoPlayer>(const std::filesystem::path& file)>;

} // namespace pal
