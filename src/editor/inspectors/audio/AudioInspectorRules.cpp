#include "editor/inspectors/audio/AudioInspectorRules.h"

#include <algorithm>
#include <array>

namespace pal::audioinspector {

std::vector<AudioTrack> capturedTracks(const RecordingProject& project)
{
    static constexpr std::array listedKinds{AudioTrackKind::system, AudioTrackKind::microphone, AudioTrackKind::device};
    std::vector<AudioTrack> listed;
    for (const AudioTrackKind kind : listedKinds) {
        const auto found = std::ranges::find(project.audioTracks, kind, &AudioTrack::kind);
        if (found != project.audioTracks.end())
            listed.push_back(*found);
    }
    return listed;
}

AudioTrack standByTrack()
{
    AudioTrack track;
    track.id = Uuid::random();
    track.name = "Audio";
    track.kind = AudioTrackKind::system;
    track.role = AudioTrackRole::program;
    track.timeBase = AudioTimeBase::sourceLocked;
    track.volume = 1.0;
    track.isMuted = false;
    track.isDetached = true;
    return track;
}

double fadeLimit(const AudioClip& clip)
{
    const double length = std::max(clip.timelineEnd - clip.timelineStart, 0.0);
    return std::min(5.0, std::max(length / 2, 0.1));
}

QString cutHelpText(AudioCutRemovalStatus status)
{
    switch (status) {
    case AudioCutRemovalStatus::noPieceOnThatSide:
        return {};
    case AudioCutRemovalStatus::notAdjacent:
    case AudioCutRemovalStatus::notContinuous:
        return QStringLiteral("These pieces do not contain one continuous stretch of audio");
    case AudioCutRemovalStatus::settingsDiffer:
        return QStringLiteral("Make both pieces use the same volume, mute, and loop settings before removing the cut");
    case AudioCutRemovalStatus::fadeAtCut:
        return QStringLiteral("Remove the fade at this cut before joining the pieces");
    case AudioCutRemovalStatus::removable:
        return QStringLiteral("Removes this cut without changing audio playback or piece settings");
    }
    return {};
}

double libraryPieceEnd(double playhead, double timelineEnd)
{
    return std::max(playhead + shortestLibraryPieceSeconds, timelineEnd);
}

std::optional<double> importedPieceEnd(double playhead, double fileDuration, double timelineEnd)
{
    const double end = std::min(playhead + fileDuration, timelineEnd);
    if (!(end - playhead >= shortestLibraryPieceSeconds))
        return std::nullopt;
    return end;
}

} // namespace pal::audioinspector
