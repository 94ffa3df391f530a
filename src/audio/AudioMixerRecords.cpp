#include "audio/AudioMixerRecords.h"

namespace pal::AudioMixer {

std::string MixerError::description() const
{
    switch (kind) {
    case Kind::cancelled: return "The audio mix was cancelled.";
    case Kind::noAudioTracks: return "The project has no sound to mix.";
    case Kind::exportFailed: return "The audio mix couldn't be written: " + message + ".";
    }
    return message;
}

} // namespace pal::AudioMixer
