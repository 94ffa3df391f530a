#include "audio/MixdownSounds.h"

#include "audio/AudioSampleLoader.h"
#include "audio/ClickSoundPlayer.h"
#include "audio/ClickSoundScheduler.h"
#include "audio/KeySoundKeyCategory.h"
#include "audio/KeySoundPlayer.h"
#include "audio/KeySoundScheduler.h"
#include "platform/media/AudioSampleReader.h"
#include "platform/media/MediaProbe.h"
#include "project/PackagePath.h"
#include "project/RecordedEventFiles.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace pal::AudioMixer {

namespace {

// Click and key sounds are short; a longer file is not held in memory for each mix.
constexpr double longestSoundSeconds = 30.0;

// A sound never plays louder than its file; a volume that isn't a number is silence.
float soundVolume(double volume) { return volume > 0 ? float(std::min(volume, 1.0)) : 0.0f; }

template <class Event, class Read>
std::vector<Event> readEvents(const std::filesystem::path& package, const std::optional<std::string>& name, Read read)
{
    if (!name)
        return {};
    const auto path = resolvePackagePath(package, *name);
    if (!path)
        return {};
    auto events = read(*path);
    return events ? std::move(*events) : std::vector<Event>{};
}

} // namespace

std::optional<std::shared_ptr<const MixdownSound>> loadMixdownSound(const std::filesystem::path& file,
                                                                    MixdownFormat format)
{
    MediaOpenOptions open;
    open.allowedDemuxers = audioFileDemuxers();
    const auto info = probeMedia(file, open);
    if (!info || info->audioTracks.empty() || !info->duration)
        return std::nullopt;
    const double duration = info->duration->seconds();
    if (!std::isfinite(duration) || duration < 0 || duration > longestSoundSeconds)
        return std::nullopt;

    AudioReadOptions options;
    options.open = open;
    options.sampleRate = format.sampleRate;
    options.channelCount = format.channelCount;
    const auto maxFrames = std::size_t(longestSoundSeconds * format.sampleRate);
    auto samples = readWholeSound(file, options, maxFrames);
    if (!samples || samples->frameCount() > maxFrames)
        return std::nullopt;
    auto sound = std::make_shared<MixdownSound>();
    sound->file = file;
    sound->samples = std::move(samples->samples);
    sound->duration = duration;
    return sound;
}

std::vector<SoundPlacement> addClickSoundTracks(const RecordingProject& project, const std::filesystem::path& package,
                                                const TimelineMapper& mapper, MixdownFormat format,
                                                std::span<const std::filesystem::path> resourceRoots)
{
    const ClickSoundOption option = project.cursor.effectiveClickSoundOption();
    if (option == ClickSoundOption::none)
        return {};
    const auto events = readEvents<CursorEvent>(package, project.media.cursorEvents, readCursorEventsFile);
    if (events.empty())
        return {};
    const auto file = ClickSoundPlayer::soundURL(option, resourceRoots);
    if (!file)
        return {};
    const auto sound = loadMixdownSound(*file, format);
    if (!sound)
        return {};

    const float volume = soundVolume(project.cursor.effectiveClickSoundVolume());
    std::vector<SoundPlacement> placements;
    for (const auto& insertion : ClickSoundScheduler::insertions(events, mapper, soundTrackCount, (*sound)->duration))
        placements.push_back(SoundPlacement{*sound, insertion.timelineTime, volume, insertion.trackIndex});
    return placements;
}

std::vector<SoundPlacement> addKeySoundTracks(const RecordingProject& project, const std::filesystem::path& package,
                                              const TimelineMapper& mapper, MixdownFormat format,
                                              std::span<const std::filesystem::path> resourceRoots)
{
    const KeyboardOverlaySettings& settings = project.keyboardOverlaySettings;
    const KeySoundPack pack = settings.keySoundPack.value_or(KeySoundPack::none);
    if (pack == KeySoundPack::none)
        return {};
    const auto events = readEvents<KeyboardEvent>(package, project.media.keyboardEvents, readKeyboardEventsFile);
    if (events.empty())
        return {};

    std::vector<std::shared_ptr<const MixdownSound>> generalSounds;
    for (const auto& file : KeySoundPlayer::packFileURLs(pack, resourceRoots)) {
        if (auto sound = loadMixdownSound(file, format))
            generalSounds.push_back(std::move(*sound));
    }
    if (generalSounds.empty())
        return {};

    // Only the first file of each category that a press needs; its other files vary the live sound.
    std::map<KeySoundKeyCategory, std::shared_ptr<const MixdownSound>> categorySounds;
    for (const KeyboardEvent& event : events) {
        const auto category = keySoundCategory(event.keyLabel);
        if (!category || categorySounds.contains(*category))
            continue;
        const auto files = KeySoundPlayer::categoryFileURLs(pack, *category, resourceRoots);
        auto sound = files.empty() ? std::nullopt : loadMixdownSound(files.front(), format);
        categorySounds.emplace(*category, sound ? std::move(*sound) : nullptr);
    }

    double occupancy = 0;
    for (const auto& sound : generalSounds)
        occupancy = std::max(occupancy, sound->duration);
    for (const auto& [category, sound] : categorySounds) {
        if (sound)
            occupancy = std::max(occupancy, sound->duration);
    }

    // The key-sound pieces cover the source that the Clip track shows, else the trim range.
    double sourceStart = project.trimRange.start;
    double sourceEnd = project.trimRange.end;
    if (const auto& runs = mapper.contentRuns(); !runs.empty()) {
        sourceStart = std::min_element(runs.begin(), runs.end(), [](const auto& a, const auto& b) {
                          return a.sourceStart < b.sourceStart;
                      })->sourceStart;
        sourceEnd = std::max_element(runs.begin(), runs.end(), [](const auto& a, const auto& b) {
                        return a.sourceEnd < b.sourceEnd;
                    })->sourceEnd;
    }
    const TimelineMapper keyMapper(project.keySoundSegments, sourceStart, sourceEnd);
    const double defaultVolume = settings.keySoundVolume.value_or(KeyboardOverlaySettings::defaultKeySoundVolume);

    std::vector<SoundPlacement> placements;
    std::size_t generalCounter = 0;
    for (const auto& insertion : KeySoundScheduler::insertions(events, mapper, keyMapper, project.keySoundSegments,
                                                               soundTrackCount, defaultVolume, occupancy)) {
        std::shared_ptr<const MixdownSound> sound;
        if (const auto category = keySoundCategory(insertion.keyLabel)) {
            if (const auto found = categorySounds.find(*category); found != categorySounds.end())
                sound = found->second;
        }
        if (!sound)
            sound = generalSounds[generalCounter++ % generalSounds.size()];
        placements.push_back(SoundPlacement{std::move(sound), insertion.timelineTime, soundVolume(insertion.volume),
                                            insertion.trackIndex});
    }
    return placements;
}

} // namespace pal::AudioMixer
