#include "editor/model/EditorPlaybackClock.h"

namespace pal {

void EditorPlaybackClock::setCurrentTime(double time)
{
    m_currentTime = time;
    emit currentTimeChanged(time);
}

void EditorPlaybackClock::setCameraCurrentTime(double time)
{
    m_cameraCurrentTime = time;
    emit cameraCurrentTimeChanged(time);
}

} // namespace pal
