#include "project/AudioTrack.h"

#include "project/JsonCoding.h"

namespace pal {

bool AudioTrack::isCaptured() const
{
    return kind == AudioTrackKind::microphone || kind == AudioTrackKind::system || kind == AudioTrackKind::device;
}

std::vector<AudioTrack> AudioTrack::capturedTracks(const ProjectMedia& media,
                                                   const std::optional<CaptureSourceMetadata>& captureSource,
                                                   bool attached)
{
    auto make = [attached](const char* name, AudioTrackKind kind, AudioTrackRole role, const std::string& path) {
        AudioTrack track;
        track.id = Uuid::random();
        track.name = name;
        track.kind = kind;
        track.role = role;
        track.timeBase = AudioTimeBase::sourceLocked;
        track.mediaPath = path;
        track.volume = 1.0;
        track.isMuted = false;
        track.isDetached = !attached;
        return track;
    };

    // An older project without the flag carries device audio exactly when it recorded a cabled device.
    const bool deviceAudio = media.embeddedScreenAudioEnabled.value_or(
        captureSource && captureSource->type == CaptureSourceMetadata::Kind::iosDevice);

    std::vector<AudioTrack> tracks;
    if (deviceAudio && media.screen)
        tracks.push_back(make("Device Audio", AudioTrackKind::device, AudioTrackRole::program, *media.screen));
    if (media.systemAudio)
        tracks.push_back(make("System Audio", AudioTrackKind::system, AudioTrackRole::program, *media.systemAudio));
    if (media.microphone)
        tracks.push_back(make("Microphone", AudioTrackKind::microphone, AudioTrackRole::voice, *media.microphone));
    return tracks;
}

void readJson(const Json& j, AudioClip& out)
{
    const JsonObjectReader r(j);
    out.id = r.required<Uuid>("id");
    out.timelineStart = r.required<double>("timelineStart");
    out.timelineEnd = r.required<double>("timelineEnd");
    out.sourceStart = r.required<double>("sourceStart");
    out.loops = r.required<bool>("loops");
    out.volume = r.optional<double>("volume");
    out.isMuted = r.required<bool>("isMuted");
    out.fadeIn = r.required<double>("fadeIn");
    out.fadeOut = r.required<double>("fadeOut");
    out.linksStartToPrevious = r.optional<bool>("linksStartToPrevious");
}

Json writeJson(const AudioClip& clip)
{
    return JsonObjectWriter()
        .required("id", clip.id)
        .required("timelineStart", clip.timelineStart)
        .required("timelineEnd", clip.timelineEnd)
        .required("sourceStart", clip.sourceStart)
        .required("loops", clip.loops)
        .optional("volume", clip.volume)
        .required("isMuted", clip.isMuted)
        .required("fadeIn", clip.fadeIn)
        .required("fadeOut", clip.fadeOut)
        .optional("linksStartToPrevious", clip.linksStartToPrevious)
        .take();
}

void readJson(const Json& j, MicrophoneEnhancementSettings& out)
{
    const JsonObjectReader r(j);
    out.normalizationEnabled = r.required<bool>("normalizationEnabled");
    out.noiseReductionEnabled = r.required<bool>("noiseReductionEnabled");
}

Json writeJson(const MicrophoneEnhancementSettings& settings)
{
    return JsonObjectWriter()
        .required("normalizationEnabled", settings.normalizationEnabled)
        .required("noiseReductionEnabled", settings.noiseReductionEnabled)
        .take();
}

void readJson(const Json& j, AudioTrack& out)
{
    const JsonObjectReader r(j);
    out.id = r.required<Uuid>("id");
    out.name = r.required<std::string>("name");
    out.kind = r.required<AudioTrackKind>("kind");
    out.role = r.required<AudioTrackRole>("role");
    out.timeBase = r.required<AudioTimeBase>("timeBase");
    out.mediaPath = r.required<std::string>("mediaPath");
    out.volume = r.required<double>("volume");
    out.isMuted = r.required<bool>("isMuted");
    out.clips = r.required<std::vector<AudioClip>>("clips");
    out.libraryID = r.optional<std::string>("libraryID");
    out.isDetached = r.defaulted<bool>("isDetached", true);
    out.microphoneEnhancement = r.optional<MicrophoneEnhancementSettings>("microphoneEnhancement");
}

Json writeJson(const AudioTrack& track)
{
    return JsonObjectWriter()
        .required("id", track.id)
        .required("name", track.name)
        .required("kind", track.kind)
        .required("role", track.role)
        .required("timeBase", track.timeBase)
        .required("mediaPath", track.mediaPath)
        .required("volume", track.volume)
        .required("isMuted", track.isMuted)
        .required("clips", track.clips)
        .optional("libraryID", track.libraryID)
        .required("isDetached", track.isDetached)
        .optional("microphoneEnhancement", track.microphoneEnhancement)
        .take();
}

void readJson(const Json& j, AudioDuckingSettings& out)
{
    const JsonObjectReader r(j);
    out.isEnabled = r.required<bool>("isEnabled");
    out.reductionDB = r.required<double>("reductionDB");
    out.sensitivity = r.required<AudioDuckingSensitivity>("sensitivity");
    out.attack = r.required<double>("attack");
    out.release = r.required<double>("release");
}

Json writeJson(const AudioDuckingSettings& settings)
{
    return JsonObjectWriter()
        .required("isEnabled", settings.isEnabled)
        .required("reductionDB", settings.reductionDB)
        .required("sensitivity", settings.sensitivity)
        .required("attack", settings.attack)
        .required("release", settings.release)
        .take();
}

} // namespace pal
