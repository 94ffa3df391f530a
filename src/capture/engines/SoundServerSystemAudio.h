#pragma once
// System audio from the sound server: every playback stream of the chosen applications heard on its
// own (this program's streams never), mixed into 48 kHz stereo and stamped with the time it was
// heard. A stream that starts during the recording joins it.

#include "capture/engines/SystemAudioStream.h"

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>

namespace pal {

class AudioCaptureSource;

class SoundServerSystemAudioStream final : public SystemAudioStream {
public:
    // Leaves out the sound of this process (0) or of the one named.
    explicit SoundServerSystemAudioStream(int excludedProcessID = 0);
    ~SoundServerSystemAudioStream() override;

    // Fails with sourceNoLongerAvailable when none of the chosen applications runs (neither a
    // process of it nor a sound stream); runs on with silence while nothing plays.
    QCoro::Task<std::expected<void, SystemAudioStreamError>> start(SystemAudioSelection selection, SampleHandler onSample,
                                                                   StopHandler onStop) override;
    // The sound ends at the time of this call, also what the source still hands over while it closes.
    QCoro::Task<> stop() override;

private:
    int m_excludedProcessID;
    std::atomic<std::int64_t> m_endNs{std::numeric_limits<std::int64_t>::max()}; // read on the source's thread
    std::shared_ptr<AudioCaptureSource> m_source;
};

} // namespace pal
