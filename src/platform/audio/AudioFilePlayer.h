#pragma once
// Plays one sound file on the program's sound output. A thread of the player's own decodes the file,
// resamples it to the output's format and, at a rate other than 1, stretches it without changing its
// pitch, a short stretch ahead of the mix; the output's thread takes the sound from a lock-free queue
// and never waits. A seek or a new rate starts the decoding afresh at the new place; volume changes
// glide over a few milliseconds so they never click.
//
// Threads: the member functions belong to one controlling thread (the editor's main thread). The file
// is opened on the player's thread, so making a player never waits for the disk.

#include "platform/audio/AudioOutput.h"
#include "platform/media/MediaOpenOptions.h"

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

namespace pal {

class AudioFilePlayer {
public:
    // Paused at the start of the file, at volume 0.
    AudioFilePlayer(AudioOutput& output, std::filesystem::path path, MediaOpenOptions open = {});
    ~AudioFilePlayer();
    AudioFilePlayer(const AudioFilePlayer&) = delete;
    AudioFilePlayer& operator=(const AudioFilePlayer&) = delete;

    // Moves to a file position in seconds (below 0 counts as 0); the sound there follows at once when
    // playing. Past the end the player stands at the end, silent.
    void seek(double seconds);
    // Plays at this many seconds of file per second, pitch kept; 0 (or anything not above 0) pauses.
    void setRate(double rate);
    void pause() { setRate(0); }
    // Linear gain, 0 or more (above 1 amplifies; the output's limiter keeps the sum in range).
    void setVolume(float volume);

    // The file position of the sound being mixed now; right after a seek, the seek's target. At the end
    // of the file it stays at the end until the next seek.
    double currentTime() const;
    double rate() const { return m_rate; }
    float volume() const { return m_volume; }
    const std::filesystem::path& path() const { return m_path; }
    // Whether the sound at the current place is decoded and waits for the mix (the queue is full or
    // holds the rest of the file).
    bool isPrepared() const;
    // Output frames left silent while playing because the decoding fell behind (the refill right
    // after a seek or a rate change does not count).
    std::int64_t starvedFrames() const;

    // Decoding stops once this much sound waits for the mix.
    static constexpr int queuedBlocks = 24;
    static constexpr int blockFrames = 1024;

private:
    struct Queue;
    struct Command {
        std::uint32_t generation = 0;
        double position = 0;
        double tempo = 1;
    };

    void restart(double position, double tempo);
    void decode(std::stop_token stop);

    AudioOutput& m_output;
    std::filesystem::path m_path;
    MediaOpenOptions m_open;
    std::shared_ptr<Queue> m_queue;
    // Controlling thread only.
    double m_rate = 0;
    double m_tempo = 1; // of the current stretch, also while paused
    float m_volume = 0;
    std::uint32_t m_generation = 0;
    double m_requestedPosition = 0;
    // Handed to the decoding thread.
    std::mutex m_commandLock;
    std::condition_variable_any m_commandChanged;
    Command m_command;
    std::jthread m_decoder;
};

} // namespace pal
