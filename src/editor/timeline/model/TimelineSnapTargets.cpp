#include "editor/timeline/model/TimelineSnapTargets.h"

#include "audio/AudioTimelineEngine.h"
#include "features/zoomcursor/zoom/ZoomEngine.h"

namespace pal::timeline {
namespace {

constexpr std::size_t playheadIndex = 2;

void addRuns(std::vector<TimelineSmartGuideTarget>& out, const TimelineMapper& mapper, TimelinePieceMenu::Kind kind)
{
    const auto& runs = mapper.runs();
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const auto& run = runs[i];
        if (run.isGap)
            continue;
        const SnapOwner owner = run.segmentID ? SnapOwner::piece(kind, *run.segmentID) : SnapOwner::implicitPiece(kind, i);
        out.push_back({owner, run.timelineStart});
        out.push_back({owner, run.timelineEnd});
    }
}

bool keySoundsHaveTheirOwnPieces(const RecordingProject& project, bool hasKeyPresses)
{
    const auto& settings = project.keyboardOverlaySettings;
    return hasKeyPresses && settings.keySoundPack.value_or(KeySoundPack::none) != KeySoundPack::none
           && settings.keySoundIsDetached.value_or(false);
}

} // namespace

double timelineLayoutDuration(const TimelineMapper& screenMapper)
{
    const double d = screenMapper.timelineDuration();
    return d > 0.01 ? d : 0.01;
}

std::vector<ZoomEvent> timelineZoomEvents(const std::vector<ZoomEvent>& events, const TimelineMapper& screenMapper)
{
    std::vector<ZoomEvent> out;
    if (events.empty())
        return out;
    const ZoomEngine engine(events, screenMapper);
    for (const auto& event : engine.events()) {
        const double s = screenMapper.nearestTimelineTime(event.start);
        const double p = screenMapper.nearestTimelineTime(event.peak);
        const double e = screenMapper.nearestTimelineTime(event.end);
        if (!(s <= p && p <= e))
            continue;
        ZoomEvent copy = event;
        copy.start = s;
        copy.peak = p;
        copy.end = e;
        if (event.holdDuration) {
            const double h = *event.holdDuration;
            copy.holdDuration = std::max(0.0, screenMapper.nearestTimelineTime(event.peak + h / 2)
                                                  - screenMapper.nearestTimelineTime(event.peak - h / 2));
        }
        out.push_back(std::move(copy));
    }
    return out;
}

TimelineSnapTargets::TimelineSnapTargets()
    : m_targets(std::make_shared<std::vector<TimelineSmartGuideTarget>>())
    , m_shared(m_targets)
{
}

TimelineSnapTargets TimelineSnapTargets::build(const Sources& sources)
{
    TimelineSnapTargets built;
    const RecordingProject& project = sources.project;
    const TimelineMapper& screen = sources.screenMapper;
    auto& out = *built.m_targets;
    out.reserve(3 + 2 * (screen.runs().size() + project.zoomEvents.size() + project.mediaOverlays.size()));

    out.push_back({SnapOwner::timelineStart(), 0.0});
    out.push_back({SnapOwner::timelineEnd(), timelineLayoutDuration(screen)});
    out.push_back({SnapOwner::playhead(), sources.playhead});
    addRuns(out, screen, TimelinePieceMenu::Kind::clipPiece);
    if (sources.cameraMapper && project.camera.isDetached)
        addRuns(out, *sources.cameraMapper, TimelinePieceMenu::Kind::cameraPiece);
    if (sources.keySoundMapper && keySoundsHaveTheirOwnPieces(project, sources.hasKeyPresses))
        addRuns(out, *sources.keySoundMapper, TimelinePieceMenu::Kind::keySoundPiece);

    built.m_zoomEvents = timelineZoomEvents(project.zoomEvents, screen);
    for (const auto& zoom : built.m_zoomEvents) {
        out.push_back({SnapOwner::zoom(zoom.id), zoom.start});
        out.push_back({SnapOwner::zoom(zoom.id), zoom.end});
    }
    for (const auto& overlay : project.mediaOverlays) {
        out.push_back({SnapOwner::overlay(overlay.id), overlay.startTime});
        out.push_back({SnapOwner::overlay(overlay.id), overlay.startTime + overlay.duration});
    }
    const double recording = sources.media.recordingDuration;
    for (const auto& track : project.audioTracks) {
        if (!track.isDetached)
            continue;
        const bool sourceLocked = track.timeBase == AudioTimeBase::sourceLocked;
        for (const auto& clip :
             AudioTimelineEngine::effectiveClips(track, recording, sources.media.assetDuration(track.id))) {
            const SnapOwner owner = SnapOwner::audioClip(track.id, clip.id);
            const double start = sourceLocked ? screen.nearestTimelineTime(clip.timelineStart) : clip.timelineStart;
            const double end = sourceLocked ? screen.nearestTimelineTime(clip.timelineEnd) : clip.timelineEnd;
            out.push_back({owner, start});
            out.push_back({owner, end});
        }
    }
    return built;
}

void TimelineSnapTargets::setPlayhead(double time)
{
    if (m_targets->size() > playheadIndex)
        (*m_targets)[playheadIndex].time = time;
}

} // namespace pal::timeline
