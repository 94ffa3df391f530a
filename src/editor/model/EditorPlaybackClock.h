#pragma once
// The editor's playhead as last published: the screen player's timeline time and the camera
// player's. Kept apart from the view model so that only views that move with playback are
// refreshed on every tick. Main thread only.

#include <QObject>

namespace pal {

class EditorPlaybackClock : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    double currentTime() const { return m_currentTime; }
    double cameraCurrentTime() const { return m_cameraCurrentTime; }
    // Every write publishes, also of an equal value: a tick that lands on the same time still moves views.
    void setCurrentTime(double time);
    void setCameraCurrentTime(double time);

signals:
    void currentTimeChanged(double time);
    void cameraCurrentTimeChanged(double time);

private:
    double m_currentTime = 0;
    double m_cameraCurrentTime = 0;
};

} // namespace pal
