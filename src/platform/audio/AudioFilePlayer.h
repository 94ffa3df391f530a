#pragma once
// Plays one sound file on the program's sound output. A thread of the player's own decodes the file,
// resamples it to the output's format and, at a rate other than 1, stretches it without changing its
// pitch, a short stretch ahead of the mix; the output's thread takes the sound from a lock-free queue
// and never waits. Volume changes glide over a few milliseconds so they never click.
//
// The player keeps a schedule on the output's clock: the file position heard at a moment follows
// from the last seek or change of rate. Each block of the mix knows when it will be heard, so the
// mix takes the sound the schedule asks for then, skipping what comes too late and waiting for what
// comes too early: the output's latency, a decoder that needs a moment to start, or a hiccup of the
// machine never shift the sound against the schedule, and players started on one clock stay together
// (the editor's pictures run on the same clock).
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

    // The file position (in seconds, below 0 counts as 0) heard now; playing, the sound there is heard
    // as soon as the output can, and on from there. Past the end the player stands at the end, silent.
    void seek(double seconds);
    // Plays at this many seconds of file per second from the position heard now, pitch kept; 0 (or
    // anything not above 0) pauses.
    void setRate(double rate);
    void pause() { setRate(0); }
    // Linear gain, 0 or more (above 1 amplifies; the output's limiter keeps the sum in range).
    void setVolume(float volume);

    // The file position heard now, on the output's clock; right after a seek, the seek's target. At
    // the end of the file (or of what of it could be read) it stays there until the next seek.
    double currentTime() const;
    double rate() const { return m_rate; }
    float volume() const { return m_volume; }
    const std::filesystem::path& path() const { return m_path; }
    // Whether the sound at the current place is decoded and waits for the mix (the queue is full or
    // holds the rest of the file).
    bool isPrepared() const;
    // Output frames left silent while playing because the decoding fell behind (the refill right
    // after a seek or a change of rate does not count).
    std::int64_t starvedFrames() const;

    // Decoding stops once this much sound waits for the mix.
    static constexpr int queuedBlocks = 24;
    static constexpr int blockFrames = 1024;
    // The mix lets the sound differ from the schedule by this much before it moves it (a little
    // jitter of the output's latency is no reason to skip).
    static constexpr double scheduleToleranceSeconds = 0.004;

private:
    struct Queue;
    struct Command {
        std::uint32_t generation = 0;
        double position = 0;
        double tempo = 1;
    };

    // Decodes afresh from the position at the tempo.
    void restart(double position, double tempo);
    // The schedule from now: the position heard now and the rate from here.
    void reschedule(double position, double rate);
    void decode(std::stop_token stop);

    AudioOutput& m_output;
    std::filesystem::path m_path;
    MediaOpenOptions m_open;
    std::shared_ptr<Queue> m_queue;
    // Controlling thread only.
    double m_rate = 0;
    double m_tempo = 1; // of the sound being decoded, also while paused
    float m_volume = 0;
    std::uint32_t m_generation = 0;
    double m_position = 0;      // heard at m_positionClock
    double m_positionClock = 0; // on the output's clock
    // Handed to the decoding thread.
    std::mutex m_commandLock;
    std::condition_variable_any m_commandChanged;
    Command m_command;
    std::jthread m_decoder;
};

} // namespace pal
