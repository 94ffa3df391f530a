#pragma once
// One audio track's player as the editor drives it: a position in the track's file, a volume and a
// rate. The editor makes one per track whose file exists. Main thread only.

#include "platform/audio/AudioOutput.h"

#include <filesystem>
#include <functional>
#include <memory>

namespace pal {

class AudioTrackPlayer {
public:
    virtual ~AudioTrackPlayer() = default;
    // File seconds of the sound playing now; not a finite number while the player can't tell.
    virtual double currentTime() const = 0;
    // Exact to the sample; the player plays on from there at its rate.
    virtual void seek(double seconds) = 0;
    // Linear gain, 0 or more.
    virtual void setVolume(float volume) = 0;
    // Seconds of file per second, pitch kept; 0 pauses.
    virtual void setRate(double rate) = 0;
    virtual void pause() = 0;
};

// Makes a paused, silent player of a file that exists.
using AudioTrackPlayerFactory = std::function<std::unique_ptr<AudioTrackPlayer>(const std::filesystem::path& file)>;

// Players on a sound output, reading the containers audio tracks may come in.
AudioTrackPlayerFactory soundOutputTrackPlayers(AudioOutput& output = AudioOutput::shared());

} // namespace pal
