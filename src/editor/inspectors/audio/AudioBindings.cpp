#include "editor/inspectors/audio/AudioBindings.h"

#include "editor/inspectors/audio/AudioInspectorRules.h"

#include <algorithm>
#include <memory>

namespace pal {

namespace {

const AudioTrack* findTrack(const RecordingProject& project, const Uuid& id)
{
    const auto found = std::ranges::find(project.audioTracks, id, &AudioTrack::id);
    return found != project.audioTracks.end() ? &*found : nullptr;
}

const AudioClip* findClip(const AudioTrack& track, const Uuid& id)
{
    const auto found = std::ranges::find(track.clips, id, &AudioClip::id);
    return found != track.clips.end() ? &*found : nullptr;
}

} // namespace

DocumentBinding<AudioTrack> bindAudioTrack(ProjectDocument& document, const Uuid& trackID, std::function<void()> afterWrite)
{
    // A row being torn down after its track went still draws something.
    const AudioTrack* current = findTrack(document.project(), trackID);
    const auto fallback = std::make_shared<const AudioTrack>(current ? *current : audioinspector::standByTrack());
    return DocumentBinding<AudioTrack>::storing(
        document,
        [trackID, fallback](const RecordingProject& project) {
            const AudioTrack* track = findTrack(project, trackID);
            return track ? *track : *fallback;
        },
        [trackID, afterWrite = std::move(afterWrite)](ProjectDocument& document, const AudioTrack& track) {
            const auto& tracks = document.project().audioTracks;
            const auto found = std::ranges::find(tracks, trackID, &AudioTrack::id);
            if (found == tracks.end())
                return;
            const auto index = std::size_t(found - tracks.begin());
            document.modify([&](RecordingProject& project) { project.audioTracks[index] = track; });
            if (afterWrite)
                afterWrite();
        });
}

DocumentBinding<AudioClip> bindAudioClip(const DocumentBinding<AudioTrack>& track, const Uuid& clipID)
{
    const AudioClip* current = findClip(track.get(), clipID);
    AudioClip missing;
    missing.id = clipID;
    const auto fallback = std::make_shared<const AudioClip>(current ? *current : missing);
    return DocumentBinding<AudioClip>::storing(
        track.document(),
        [track, clipID, fallback](const RecordingProject& project) {
            const AudioTrack current = track.read(project);
            const AudioClip* clip = findClip(current, clipID);
            return clip ? *clip : *fallback;
        },
        [track, clipID](ProjectDocument&, const AudioClip& clip) {
            AudioTrack changed = track.get();
            const auto found = std::ranges::find(changed.clips, clipID, &AudioClip::id);
            if (found == changed.clips.end())
                return;
            changed.clips[std::size_t(found - changed.clips.begin())] = clip;
            track.set(changed);
        });
}

DocumentBinding<double> bindSharedVolume(const DocumentBinding<AudioTrack>& track, const DocumentBinding<AudioClip>& clip)
{
    return DocumentBinding<double>::storing(
        track.document(),
        [track, clip](const RecordingProject& project) {
            return clip.read(project).volume.value_or(track.read(project).volume);
        },
        [track, clip](ProjectDocument&, const double& value) {
            AudioTrack changedTrack = track.get();
            changedTrack.volume = value;
            track.set(changedTrack);
            AudioClip changedClip = clip.get();
            changedClip.volume.reset();
            clip.set(changedClip);
        });
}

DocumentBinding<bool> bindSharedMute(const DocumentBinding<AudioTrack>& track, const DocumentBinding<AudioClip>& clip)
{
    return DocumentBinding<bool>::storing(
        track.document(),
        [track, clip](const RecordingProject& project) { return track.read(project).isMuted || clip.read(project).isMuted; },
        [track, clip](ProjectDocument&, const bool& muted) {
            AudioTrack changedTrack = track.get();
            changedTrack.isMuted = muted;
            track.set(changedTrack);
            AudioClip changedClip = clip.get();
            changedClip.isMuted = false;
            clip.set(changedClip);
        });
}

DocumentBinding<double> bindPieceVolume(const DocumentBinding<AudioTrack>& track, const DocumentBinding<AudioClip>& clip)
{
    return DocumentBinding<double>::storing(
        track.document(),
        [track, clip](const RecordingProject& project) {
            return clip.read(project).volume.value_or(track.read(project).volume);
        },
        [clip](ProjectDocument&, const double& value) {
            AudioClip changed = clip.get();
            changed.volume = value;
            clip.set(changed);
        });
}

DocumentBinding<bool> bindEnhancement(const DocumentBinding<AudioTrack>& track, bool MicrophoneEnhancementSettings::*field)
{
    static constexpr MicrophoneEnhancementSettings bothOn{true, true};
    return DocumentBinding<bool>::storing(
        track.document(),
        [track, field](const RecordingProject& project) {
            return track.read(project).microphoneEnhancement.value_or(bothOn).*field;
        },
        [track, field](ProjectDocument&, const bool& on) {
            AudioTrack changed = track.get();
            MicrophoneEnhancementSettings settings = changed.microphoneEnhancement.value_or(bothOn);
            settings.*field = on;
            changed.microphoneEnhancement = settings;
            track.set(changed);
        });
}

} // namespace pal
