#pragma once
// The mix of a project as a stream of samples: prepared once (files probed, voice tracks analysed,
// pieces placed, gains and sounds worked out), then rendered block by block in timeline order.
// Frame n of the mix sounds at timeline time n / sample rate, so frame 0 is the first picture of the
// video; an encoder's priming must be hidden by whoever writes the sound (writeM4aAudioFile does, with
// an edit list). Files are decoded as the blocks need them, so memory stays small for any length.
// One mixdown is used by one thread at a time; it may move between threads.

#include "audio/AudioMixerRecords.h"
#include "project/RecordingProject.h"
#include "project/TimelineMapper.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <span>

namespace pal {

class AudioMixdown {
public:
    // Ends with `cancelled` when the options' stop token is set (checked at the start and once per
    // track in each pass over the tracks), `noAudioTracks` when nothing would sound (with the tracks
    // that would have, had they been readable).
    static std::expected<AudioMixdown, AudioMixer::MixerError> prepare(const RecordingProject& project,
                                                                       const std::filesystem::path& package,
                                                                       const TimelineMapper& mapper,
                                                                       const AudioMixer::MixOptions& options = {});

    AudioMixdown(AudioMixdown&&) noexcept;
    AudioMixdown& operator=(AudioMixdown&&) noexcept;
    ~AudioMixdown();

    AudioMixer::MixdownFormat format() const;
    // The timeline's duration in frames.
    std::int64_t frameCount() const;
    // Frames rendered so far.
    std::int64_t position() const;

    // Renders the next frames into the start of `block` (interleaved, whole frames) and says how many:
    // as many as fit, fewer at the end, 0 after it. The sum goes through the live output's peak
    // limiter, so it stays within [-1, 1] without clipping. Fails with `cancelled`, checked before
    // the block, and with `trackFailed` for a file that stops reading part way (or opens at the start
    // of a stretch but not later): the mix would lack sound that the project holds.
    std::expected<std::size_t, AudioMixer::MixerError> render(std::span<float> block);

    // The tracks left out, in the order found: those whose file can't be opened or holds no sound.
    const std::vector<LeftOutAudioTrack>& leftOutTracks() const;

private:
    struct Impl;
    explicit AudioMixdown(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace pal
