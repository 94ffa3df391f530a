#include "editor/model/EditorMapperCaches.h"

#include "project/CameraStyleInterpolator.h"

#include <algorithm>

namespace pal {

const TimelineMapper& EditorMapperCaches::screenMapper(const RecordingProject& project)
{
    ScreenMapperSignature signature = ScreenMapperSignature::of(project);
    if (m_screen && m_screen->first == signature)
        return m_screen->second;
    ++m_builds;
    TimelineMapper mapper(project.clipSegments.items(), project.trimRange.start, project.trimRange.end);
    m_screen.emplace(std::move(signature), std::move(mapper));
    return m_screen->second;
}

std::pair<double, double> EditorMapperCaches::secondaryRange(const TimelineMapper& screen, const TrimRange& trim)
{
    const auto& shown = screen.contentRuns();
    if (shown.empty())
        return {trim.start, trim.end};
    double start = shown.front().sourceStart;
    double end = shown.front().sourceEnd;
    for (const auto& run : shown) {
        start = std::min(start, run.sourceStart);
        end = std::max(end, run.sourceEnd);
    }
    return {start, end};
}

const TimelineMapper& EditorMapperCaches::cameraMapper(const RecordingProject& project)
{
    SecondaryMapperSignature key{ScreenMapperSignature::of(project), project.cameraSegments, project.camera.isDetached};
    if (m_camera && m_camera->first == key)
        return m_camera->second;
    const TimelineMapper& screen = screenMapper(project);
    TimelineMapper mapper;
    if (!project.camera.isDetached) {
        mapper = screen;
    } else if (project.cameraSegments.empty()) {
        ++m_builds;
        const auto derived = CameraStyleInterpolator::cameraPieces(project);
        mapper = TimelineMapper(derived, project.trimRange.start, project.trimRange.end);
    } else {
        ++m_builds;
        const auto [start, end] = secondaryRange(screen, project.trimRange);
        mapper = TimelineMapper(project.cameraSegments.items(), start, end);
    }
    m_camera.emplace(std::move(key), std::move(mapper));
    return m_camera->second;
}

const TimelineMapper& EditorMapperCaches::keySoundMapper(const RecordingProject& project)
{
    SecondaryMapperSignature key{ScreenMapperSignature::of(project), project.keySoundSegments, false};
    if (m_keySound && m_keySound->first == key)
        return m_keySound->second;
    const TimelineMapper& screen = screenMapper(project);
    ++m_builds;
    const auto [start, end] = secondaryRange(screen, project.trimRange);
    m_keySound.emplace(std::move(key), TimelineMapper(project.keySoundSegments.items(), start, end));
    return m_keySound->second;
}

} // namespace pal
