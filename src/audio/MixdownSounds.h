#pragma once
// The click and key sounds of a mix: one short sound for every recorded left click and key press
// that the timeline shows, at that click's or press's output time. Missing inputs are never errors:
// without a sound choice, events, sound files or anything to place, there are simply no sounds.

#include "audio/AudioMixerRecords.h"
#include "project/RecordingProject.h"
#include "project/TimelineMapper.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace pal::AudioMixer {

// A sound file decoded once, interleaved in the mix's format.
struct MixdownSound {
    std::filesystem::path file;
    std::vector<float> samples;
    // As the file states it; how long the sound keeps its track busy.
    double duration = 0;
};

// One sound starting at a timeline time, at a constant volume.
struct SoundPlacement {
    std::shared_ptr<const MixdownSound> sound;
    double timelineTime = 0;
    float volume = 1;
    // The scheduler's track; the mix adds every sound whatever its track.
    int trackIndex = 0;
};

inline constexpr int soundTrackCount = 4;

// The first audio track of a sound file, decoded whole; nothing when it can't be read or states no
// duration.
std::optional<std::shared_ptr<const MixdownSound>> loadMixdownSound(const std::filesystem::path& file,
                                                                    MixdownFormat format);

// The chosen click sound at every left click, at the cursor settings' click volume (0.8 unset), in
// timeline order.
std::vector<SoundPlacement> addClickSoundTracks(const RecordingProject& project, const std::filesystem::path& package,
                                                const TimelineMapper& mapper, MixdownFormat format,
                                                std::span<const std::filesystem::path> resourceRoots);

// The pack's sound at every audible key press, at the volume of the key-sound piece under it, in
// timeline order. A key with a category sound of its own takes that category's first file; every
// other press takes the pack's general sounds in turn.
std::vector<SoundPlacement> addKeySoundTracks(const RecordingProject& project, const std::filesystem::path& package,
                                              const TimelineMapper& mapper, MixdownFormat format,
                                              std::span<const std::filesystem::path> resourceRoots);

} // namespace pal::AudioMixer
