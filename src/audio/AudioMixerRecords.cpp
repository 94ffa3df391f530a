#include "audio/AudioMixerRecords.h"

namespace pal::AudioMixer {

std::string MixerError::description() const
{
    switch (kind) {
    case Kind::cancelled: return "The audio mix was cancelled.";
    case Kind::noAudioTracks: return "The project has no sound to mix.";
    case Kind::exportFailed: return "The audio mix couldn't be written: " + message + ".";
    case Kind::trackFailed:
        return leftOutTracks.empty() ? "A sound track stopped reading part way."
                                     : "“" + leftOutTracks.front().name + "” stopped reading part way: "
                                           + leftOutTracks.front().reason;
    }
    return message;
}

} // namespace pal::AudioMixer
