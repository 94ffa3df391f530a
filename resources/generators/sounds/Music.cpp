#include "Music.h"

#include "Dsp.h"
#include "Loudness.h"

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace soundgen {

namespace {

constexpr double rate = musicSampleRate;
constexpr std::size_t aacFrameSamples = 1024;

using Voice = std::vector<double>;

// --- instruments: each renders one note, mono, from its start ---

double polyBlep(double t, double dt)
{
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

// Attack, then hold until the note ends, then an exponential release.
double envelope(double t, double attack, double duration, double release)
{
    const double rise = attack > 0 ? std::min(1.0, t / attack) : 1.0;
    const double fall = t > duration ? std::exp(-(t - duration) / release) : 1.0;
    return rise * rise * (3.0 - 2.0 * rise) * fall;
}

std::size_t lengthOf(double seconds) { return std::size_t(seconds * rate); }

// Two-operator FM electric piano: a bright tine at the strike that mellows as it rings.
Voice electricPiano(double frequency, double duration, double velocity)
{
    const double release = 0.25;
    Voice out(lengthOf(duration + release * 5));
    const double ring = 1.6 * std::sqrt(261.6 / frequency);
    for (std::size_t n = 0; n < out.size(); ++n) {
        const double t = double(n) / rate;
        const double index = velocity * (1.7 * std::exp(-t / 0.3) + 0.4);
        const double modulator = std::sin(2 * pi * frequency * t);
        const double carrier = std::sin(2 * pi * frequency * t + index * modulator);
        const double tine = 0.12 * velocity * std::sin(2 * pi * frequency * 7.0 * t) * std::exp(-t / 0.04);
        out[n] = velocity * (carrier + tine) * std::exp(-t / ring) * envelope(t, 0.003, duration, release);
    }
    return out;
}

// Three detuned saws through a gentle low-pass, swelling in and fading slowly.
Voice pad(double frequency, double duration, double velocity, double cutoff)
{
    const double release = 1.2;
    Voice out(lengthOf(duration + release * 5));
    Biquad lowpass = Biquad::lowpass(rate, cutoff, 0.6);
    Biquad lowpass2 = Biquad::lowpass(rate, cutoff * 1.4, 0.6);
    const double detune[] = {-0.0045, 0.0, 0.0052};
    double phases[] = {0.1, 0.45, 0.8};
    for (std::size_t n = 0; n < out.size(); ++n) {
        const double t = double(n) / rate;
        double sum = 0;
        for (int k = 0; k < 3; ++k) {
            const double f = frequency * (1.0 + detune[k]);
            const double dt = f / rate;
            sum += 2.0 * phases[k] - 1.0 - polyBlep(phases[k], dt);
            phases[k] += dt;
            if (phases[k] >= 1.0)
                phases[k] -= 1.0;
        }
        out[n] = lowpass2.process(lowpass.process(sum / 3.0)) * velocity * envelope(t, 0.9, duration, release);
    }
    return out;
}

// FM bell: an inharmonic shimmer that dies quickly over a purer ring.
Voice bell(double frequency, double duration, double velocity)
{
    Voice out(lengthOf(std::max(duration, 0.5) + 2.5));
    for (std::size_t n = 0; n < out.size(); ++n) {
        const double t = double(n) / rate;
        const double index = 1.8 * std::exp(-t / 0.35);
        const double modulator = std::sin(2 * pi * frequency * 3.5 * t);
        out[n] = velocity * std::sin(2 * pi * frequency * t + index * modulator) * std::exp(-t / 0.9)
                 * std::min(1.0, t / 0.002);
    }
    return out;
}

// A round electric bass: sine with a little of its overtones, softly saturated.
Voice bass(double frequency, double duration, double velocity)
{
    const double release = 0.06;
    Voice out(lengthOf(duration + release * 6));
    Biquad lowpass = Biquad::lowpass(rate, 900, 0.7);
    for (std::size_t n = 0; n < out.size(); ++n) {
        const double t = double(n) / rate;
        const double w = 2 * pi * frequency * t;
        const double raw = std::sin(w) + 0.3 * std::sin(2 * w) * std::exp(-t / 0.2) + 0.12 * std::sin(3 * w);
        const double shaped = std::tanh(1.4 * raw) / std::tanh(1.4);
        out[n] = lowpass.process(shaped) * velocity * std::exp(-t / 2.0) * envelope(t, 0.006, duration, release);
    }
    return out;
}

// A synth pluck: a saw whose filter snaps shut.
Voice synthPluck(double frequency, double duration, double velocity)
{
    Voice out(lengthOf(duration + 0.6));
    double phase = 0;
    const double dt = frequency / rate;
    double low = 0, band = 0;
    for (std::size_t n = 0; n < out.size(); ++n) {
        const double t = double(n) / rate;
        const double saw = 2.0 * phase - 1.0 - polyBlep(phase, dt);
        phase += dt;
        if (phase >= 1.0)
            phase -= 1.0;
        // State-variable low-pass with the cutoff falling from bright to dull.
        const double cutoff = 600.0 + 6000.0 * std::exp(-t / 0.09);
        const double f = 2.0 * std::sin(pi * cutoff / rate);
        low += f * band;
        band += f * (saw - low - 0.9 * band);
        out[n] = low * velocity * std::exp(-t / 0.4) * envelope(t, 0.002, duration, 0.08);
    }
    return out;
}

// A plucked steel string (Karplus-Strong) with a little wooden body under it.
Voice guitar(double frequency, double duration, double velocity, Random& random)
{
    Voice out(lengthOf(duration + 1.5));
    const double period = rate / frequency;
    const std::size_t size = std::size_t(period) + 2;
    std::vector<double> line(size);
    Biquad pick = Biquad::lowpass(rate, 1200 + 1500 * velocity, 0.7);
    for (double& x : line)
        x = pick.process(random.symmetric());
    double mean = 0;
    for (double x : line)
        mean += x;
    mean /= double(size);
    for (double& x : line)
        x -= mean;
    const double fraction = period - std::floor(period);
    const std::size_t whole = std::size_t(period);
    std::vector<double> history(whole + 2, 0.0);
    std::size_t write = 0;
    Biquad body = Biquad::bandpass(rate, 210, 2.0);
    // The string's fundamental is heard through a small body: little of the lowest octave.
    Biquad thin = Biquad::highpass(rate, 120, 0.6);
    for (std::size_t n = 0; n < out.size(); ++n) {
        const double t = double(n) / rate;
        const double excitation = n < size ? line[n] : 0.0;
        // Read `period` samples back with linear interpolation between the two neighbours.
        const std::size_t a = (write + history.size() - whole) % history.size();
        const std::size_t b = (write + history.size() - whole - 1) % history.size();
        const std::size_t c = (write + history.size() - whole - 2) % history.size();
        // A light loop filter keeps the string bright for a while, as steel strings are.
        const double delayed = (1.0 - fraction) * (0.75 * history[a] + 0.25 * history[b]) + fraction * (0.75 * history[b] + 0.25 * history[c]);
        const double damping = t < duration ? 0.997 : 0.985;
        const double y = excitation + damping * delayed;
        history[write] = y;
        write = (write + 1) % history.size();
        out[n] = velocity * 0.6 * thin.process(y + 0.3 * body.process(y));
    }
    return out;
}

Voice kick(double velocity, Random& random)
{
    Voice out(lengthOf(0.6));
    double phase = 0;
    for (std::size_t n = 0; n < out.size(); ++n) {
        const double t = double(n) / rate;
        const double f = 46.0 + 75.0 * std::exp(-t / 0.03);
        phase += 2 * pi * f / rate;
        out[n] = velocity * (std::sin(phase) * std::exp(-t / 0.22) + 0.08 * random.symmetric() * std::exp(-t / 0.0015));
    }
    return out;
}

Voice snare(double velocity, Random& random, bool brushed)
{
    Voice out(lengthOf(0.5));
    Biquad band = Biquad::bandpass(rate, brushed ? 3200 : 2100, brushed ? 0.6 : 0.8);
    for (std::size_t n = 0; n < out.size(); ++n) {
        const double t = double(n) / rate;
        const double noise = band.process(random.symmetric()) * std::exp(-t / (brushed ? 0.13 : 0.085));
        const double tone = brushed ? 0.0 : 0.45 * std::sin(2 * pi * 190 * t) * std::exp(-t / 0.05);
        const double attack = brushed ? std::min(1.0, t / 0.006) : 1.0;
        out[n] = velocity * (1.6 * noise + tone) * attack;
    }
    return out;
}

Voice clap(double velocity, Random& random)
{
    Voice out(lengthOf(0.45));
    Biquad band = Biquad::bandpass(rate, 1400, 1.1);
    for (std::size_t n = 0; n < out.size(); ++n) {
        const double t = double(n) / rate;
        double env = std::exp(-t / 0.11);
        for (double burst : {0.0, 0.009, 0.018})
            if (t >= burst && t < burst + 0.009)
                env = std::max(env, std::exp(-(t - burst) / 0.003));
        out[n] = velocity * 2.2 * band.process(random.symmetric()) * env;
    }
    return out;
}

Voice hat(double velocity, Random& random, double decay)
{
    Voice out(lengthOf(decay * 8));
    Biquad high1 = Biquad::highpass(rate, 7000, 0.7);
    Biquad high2 = Biquad::highpass(rate, 7000, 0.7);
    for (std::size_t n = 0; n < out.size(); ++n) {
        const double t = double(n) / rate;
        out[n] = velocity * 0.7 * high2.process(high1.process(random.symmetric())) * std::exp(-t / decay);
    }
    return out;
}

Voice shaker(double velocity, Random& random)
{
    Voice out(lengthOf(0.12));
    Biquad band = Biquad::bandpass(rate, 6500, 1.0);
    for (std::size_t n = 0; n < out.size(); ++n) {
        const double t = double(n) / rate;
        const double env = std::min(1.0, t / 0.012) * std::exp(-t / 0.03);
        out[n] = velocity * 0.9 * band.process(random.symmetric()) * env;
    }
    return out;
}

// --- the mix: two passes of the score, of which the second is the loop ---

class Mix {
public:
    // The loop is a whole number of AAC frames long: a file whose last frame is partly padding decodes
    // with that padding as silence at its end, a gap each time it comes round. The tempo gives way
    // by far less than anyone can hear.
    Mix(double beatsPerMinute, int bars, std::uint64_t seed)
        : m_loop(std::size_t(std::lround(bars * 4 * 60.0 / beatsPerMinute * rate / aacFrameSamples)) * aacFrameSamples),
          m_beat(double(m_loop) / rate / (bars * 4)), m_seed(seed), m_left(2 * m_loop, 0.0f), m_right(2 * m_loop, 0.0f),
          m_send(2 * m_loop, 0.0f)
    {
    }

    double beat() const { return m_beat; }

    // Places a note at a time in beats, in both passes, so tails of the loop's end run on into its
    // start exactly as they will when it repeats.
    void place(double beats, const Voice& voice, double gain, double pan, double send)
    {
        const double angle = (pan + 1.0) * pi / 4.0;
        const double left = gain * std::cos(angle);
        const double right = gain * std::sin(angle);
        const std::size_t offset = lengthOf(beats * m_beat);
        for (std::size_t pass = 0; pass < 2; ++pass) {
            const std::size_t start = pass * m_loop + offset;
            for (std::size_t n = 0; n < voice.size() && start + n < m_left.size(); ++n) {
                m_left[start + n] += float(voice[n] * left);
                m_right[start + n] += float(voice[n] * right);
                m_send[start + n] += float(voice[n] * gain * send);
            }
        }
    }

    // A fresh noise source for the n-th event of a part, the same in both passes.
    Random random(std::uint64_t part, std::uint64_t event) const { return Random(m_seed * 1'000'003 + part * 10'007 + event); }

    // Adds the room, cleans the lowest rumble and returns the second pass at the program level.
    MusicPiece finish(MusicPiece piece, double roomSize, double damping, double wet)
    {
        Reverb room(rate, roomSize, damping);
        room.process(m_send, m_left, m_right, wet);
        for (auto* channel : {&m_left, &m_right}) {
            Biquad rumble = Biquad::highpass(rate, 32, 0.7);
            for (float& x : *channel)
                x = float(rumble.process(x));
        }
        piece.left.assign(m_left.begin() + std::ptrdiff_t(m_loop), m_left.end());
        piece.right.assign(m_right.begin() + std::ptrdiff_t(m_loop), m_right.end());

        const double gain = dbToGain(musicLoudnessLufs - integratedLoudness(piece.left, piece.right));
        for (auto* channel : {&piece.left, &piece.right})
            for (float& x : *channel)
                x = float(softLimit(double(x) * gain));
        return piece;
    }

private:
    // Leaves everything below the knee alone and bends the rare peak above it under the ceiling;
    // a function of the sample alone, so the loop stays seamless.
    static double softLimit(double x)
    {
        constexpr double knee = 0.7;
        constexpr double ceiling = 0.86; // about -1.3 dBFS, room for the encoder's overshoot
        const double magnitude = std::abs(x);
        if (magnitude <= knee)
            return x;
        const double bent = knee + (ceiling - knee) * std::tanh((magnitude - knee) / (ceiling - knee));
        return std::copysign(bent, x);
    }

    std::size_t m_loop;
    double m_beat;
    std::uint64_t m_seed;
    std::vector<float> m_left;
    std::vector<float> m_right;
    std::vector<float> m_send;
};

struct Note {
    double beat;     // from the start of the bar
    int pitch;       // MIDI note number
    double length;   // beats
};

// Swing pushes every off-beat eighth late by this fraction of a beat.
double swung(double beat, double swing)
{
    const double within = beat - std::floor(beat);
    return std::abs(within - 0.5) < 1e-9 ? std::floor(beat) + 0.5 + swing : beat;
}

MusicPiece sundayNotes()
{
    Mix mix(82, 8, 1);
    const double swing = 0.08;
    const std::vector<std::vector<int>> chords{{53, 57, 60, 64}, {52, 55, 59, 62}, {50, 53, 57, 60}, {48, 52, 55, 59},
                                               {46, 50, 53, 57}, {52, 55, 57, 60}, {50, 53, 55, 58}, {48, 53, 55, 58}};
    const int roots[] = {41, 40, 38, 36, 46, 45, 43, 36};
    const std::vector<std::vector<Note>> melody{
        {{1.0, 72, 0.5}, {1.5, 69, 0.5}, {2.0, 67, 1.0}},
        {{0.5, 64, 0.5}, {1.0, 67, 1.5}},
        {{1.0, 69, 0.5}, {1.5, 72, 0.5}, {2.0, 74, 0.5}, {2.5, 72, 1.0}},
        {{0.5, 67, 2.0}},
        {{1.0, 69, 0.5}, {1.5, 70, 0.5}, {2.0, 69, 0.5}, {2.5, 65, 1.0}},
        {{0.5, 64, 0.5}, {1.0, 67, 1.5}},
        {{1.0, 65, 0.5}, {1.5, 67, 0.5}, {2.0, 70, 1.0}, {3.0, 69, 0.5}},
        {{0.5, 67, 2.5}},
    };
    std::uint64_t event = 0;
    for (int bar = 0; bar < 8; ++bar) {
        const double at = bar * 4.0;
        auto human = mix.random(1, std::uint64_t(bar));
        for (const auto& [beat, length] : {std::pair{0.0, 1.6}, std::pair{2.5, 1.4}}) {
            for (std::size_t k = 0; k < chords[std::size_t(bar)].size(); ++k) {
                const double strum = 0.012 * double(k) / mix.beat();
                const double velocity = (beat == 0.0 ? 0.55 : 0.45) * human.jitter(0.08);
                mix.place(at + swung(beat, swing) + strum,
                          electricPiano(midiToHz(chords[std::size_t(bar)][k]), length * mix.beat(), velocity), 0.4,
                          -0.15 + 0.1 * double(k), 0.35);
            }
        }
        if (bar == 7) // the sus chord resolves before the loop comes round
            mix.place(at + 3.0, electricPiano(midiToHz(52), 0.9 * mix.beat(), 0.4), 0.4, 0.0, 0.35);
        for (const Note& note : melody[std::size_t(bar)])
            mix.place(at + swung(note.beat, swing),
                      electricPiano(midiToHz(note.pitch), note.length * mix.beat(), 0.5 * human.jitter(0.1)), 0.38, 0.25,
                      0.45);
        mix.place(at, bass(midiToHz(roots[bar]), 1.5 * mix.beat(), 0.8), 0.32, 0.0, 0.05);
        mix.place(at + 2.5 + swing, bass(midiToHz(roots[bar]), 1.2 * mix.beat(), 0.7), 0.32, 0.0, 0.05);
        for (double beat : {0.0, 1.75, 2.5}) {
            auto r = mix.random(2, event++);
            mix.place(at + swung(beat, swing), kick(beat == 0.0 ? 0.9 : 0.7, r), 0.36, 0.0, 0.05);
        }
        for (double beat : {1.0, 3.0}) {
            auto r = mix.random(3, event++);
            mix.place(at + beat, snare(0.6, r, true), 0.45, 0.05, 0.25);
        }
        for (int eighth = 0; eighth < 8; ++eighth) {
            auto r = mix.random(4, event++);
            const double beat = swung(eighth * 0.5, swing);
            mix.place(at + beat, hat((eighth % 2 ? 0.28 : 0.4) * r.jitter(0.15), r, 0.035), 0.4, 0.3, 0.1);
        }
    }
    return mix.finish({"lofi-sunday-notes", "Lo-fi", "Sunday Notes", "sunday-notes.m4a", {}, {}}, 0.55, 0.45, 0.9);
}

MusicPiece slowTide()
{
    Mix mix(64, 8, 2);
    const std::vector<std::vector<int>> chords{{50, 54, 57, 61, 64}, {47, 50, 54, 57, 64}, {43, 50, 54, 59, 61},
                                               {45, 52, 57, 59, 64}, {50, 54, 57, 61, 64}, {42, 49, 54, 57, 64},
                                               {43, 50, 54, 57, 59}, {45, 52, 54, 59, 62}};
    const int roots[] = {38, 35, 31, 33, 38, 30, 31, 33};
    for (int bar = 0; bar < 8; ++bar) {
        const double at = bar * 4.0;
        const auto& chord = chords[std::size_t(bar)];
        for (std::size_t k = 0; k < chord.size(); ++k)
            mix.place(at, pad(midiToHz(chord[k]), 4.2 * mix.beat(), 0.5, 1500), 0.22, -0.5 + 0.25 * double(k), 0.7);
        mix.place(at, bass(midiToHz(roots[bar] + 12), 3.8 * mix.beat(), 0.5), 0.32, 0.0, 0.1);
        // A slow bell figure over the chord, echoed to the other side.
        auto human = mix.random(1, std::uint64_t(bar));
        const int figure[] = {4, 2, 3, 1, 4, 3, 2, 3};
        for (int eighth = 0; eighth < 8; ++eighth) {
            if (eighth == 5 && bar % 2 == 1)
                continue;
            const int pitch = chord[std::size_t(figure[eighth])] + 12;
            const double velocity = 0.35 * human.jitter(0.15);
            const double beat = at + eighth * 0.5;
            mix.place(beat, bell(midiToHz(pitch), 0.5 * mix.beat(), velocity), 0.3, 0.35, 0.6);
            mix.place(beat + 0.75, bell(midiToHz(pitch), 0.5 * mix.beat(), velocity * 0.4), 0.3, -0.45, 0.8);
        }
    }
    return mix.finish({"ambient-slow-tide", "Ambient", "Slow Tide", "slow-tide.m4a", {}, {}}, 0.85, 0.3, 1.3);
}

MusicPiece brightSteps()
{
    Mix mix(116, 16, 3);
    const std::vector<std::vector<int>> chords{{60, 64, 67, 72}, {59, 62, 67, 71}, {57, 60, 64, 69}, {57, 60, 65, 69}};
    const int roots[] = {36, 43, 45, 41};
    const std::vector<std::vector<Note>> lead{
        {{0, 76, 1}, {1, 79, 0.5}, {1.5, 76, 0.5}, {2, 74, 1}, {3, 72, 1}},
        {{0, 74, 1.5}, {1.5, 71, 0.5}, {2, 74, 1}, {3, 79, 1}},
        {{0, 76, 1}, {1, 72, 0.5}, {1.5, 76, 0.5}, {2, 81, 1.5}, {3.5, 79, 0.5}},
        {{0, 77, 1}, {1, 76, 1}, {2, 72, 1}, {3, 74, 1}},
    };
    const int arpeggio[] = {0, 1, 2, 3, 1, 2, 3, 2};
    std::uint64_t event = 0;
    for (int bar = 0; bar < 16; ++bar) {
        const double at = bar * 4.0;
        const std::size_t chord = std::size_t(bar % 4);
        auto human = mix.random(1, std::uint64_t(bar));
        for (int eighth = 0; eighth < 8; ++eighth)
            mix.place(at + eighth * 0.5,
                      synthPluck(midiToHz(chords[chord][std::size_t(arpeggio[eighth])]), 0.45 * mix.beat(),
                                 (eighth % 2 ? 0.45 : 0.6) * human.jitter(0.08)),
                      0.38, eighth % 2 ? 0.35 : -0.35, 0.3);
        for (int k = 0; k < 3; ++k)
            mix.place(at, pad(midiToHz(chords[chord][std::size_t(k)] - 12), 4.0 * mix.beat(), 0.3, 1600), 0.26,
                      -0.4 + 0.4 * k, 0.5);
        for (int eighth = 0; eighth < 8; ++eighth)
            mix.place(at + eighth * 0.5, bass(midiToHz(roots[chord]), 0.4 * mix.beat(), eighth % 2 ? 0.6 : 0.8), 0.3,
                      0.0, 0.02);
        if (bar >= 8)
            for (const Note& note : lead[chord])
                mix.place(at + note.beat, bell(midiToHz(note.pitch), note.length * mix.beat(), 0.4), 0.32, 0.1, 0.35);
        for (int beat = 0; beat < 4; ++beat) {
            auto r = mix.random(2, event++);
            mix.place(at + beat, kick(0.85, r), 0.33, 0.0, 0.03);
        }
        for (double beat : {1.0, 3.0}) {
            auto r = mix.random(3, event++);
            mix.place(at + beat, clap(0.55, r), 0.4, 0.0, 0.3);
        }
        for (int sixteenth = 0; sixteenth < 16; ++sixteenth) {
            auto r = mix.random(4, event++);
            if (sixteenth % 4 == 2)
                mix.place(at + sixteenth * 0.25, hat(0.45, r, 0.045), 0.4, 0.25, 0.08);
            mix.place(at + sixteenth * 0.25, shaker((sixteenth % 2 ? 0.18 : 0.28) * r.jitter(0.2), r), 0.4, -0.3, 0.1);
        }
    }
    return mix.finish({"upbeat-bright-steps", "Upbeat", "Bright Steps", "bright-steps.m4a", {}, {}}, 0.5, 0.5, 0.7);
}

MusicPiece openFields()
{
    Mix mix(96, 8, 4);
    const std::vector<std::vector<int>> shapes{{43, 47, 50, 55, 59, 67}, {42, 50, 57, 62, 66}, {40, 47, 52, 55, 59, 64},
                                               {48, 52, 55, 60, 64},     {43, 47, 50, 55, 59, 67}, {50, 57, 62, 66},
                                               {48, 52, 55, 60, 64},     {50, 57, 62, 67}};
    const int roots[] = {36, 35, 33, 41, 36, 43, 41, 43};
    std::uint64_t event = 0;
    for (int bar = 0; bar < 8; ++bar) {
        const double at = bar * 4.0;
        // Played with a capo at the fifth fret: the open shapes ring brighter, in C.
        constexpr int capo = 5;
        std::vector<int> shape = shapes[std::size_t(bar)];
        for (int& pitch : shape)
            pitch += capo;
        const std::size_t top = shape.size() - 1;
        for (int eighth = 0; eighth < 8; ++eighth) {
            auto r = mix.random(1, event++);
            int pitch;
            double length;
            double velocity;
            if (eighth % 2 == 0) {
                pitch = shape[std::size_t((eighth / 2) % 2)];
                length = 2.0;
                velocity = 0.5;
            } else {
                const std::size_t pick[] = {top - 2, top - 1, top, top - 1};
                pitch = shape[pick[eighth / 2]];
                length = 1.0;
                velocity = 0.65;
            }
            const double late = 0.01 * r.uniform();
            mix.place(at + eighth * 0.5 + late, guitar(midiToHz(pitch), length * mix.beat(), velocity * r.jitter(0.1), r),
                      0.8, eighth % 2 ? 0.25 : -0.15, 0.3);
        }
        mix.place(at, bass(midiToHz(roots[bar]), 1.8 * mix.beat(), 0.6), 0.16, 0.0, 0.05);
        mix.place(at + 2.0, bass(midiToHz(roots[bar]), 1.8 * mix.beat(), 0.55), 0.16, 0.0, 0.05);
        for (double beat : {0.0, 2.0}) {
            auto r = mix.random(2, event++);
            mix.place(at + beat, kick(0.6, r), 0.22, 0.0, 0.05);
        }
        for (int eighth = 0; eighth < 8; ++eighth) {
            auto r = mix.random(3, event++);
            mix.place(at + eighth * 0.5, shaker((eighth % 2 ? 0.35 : 0.22) * r.jitter(0.15), r), 0.5, 0.4, 0.15);
        }
        // A music-box answer high above the guitar on the last two beats.
        const int answer[] = {shape[top] + 12, shape[top - 1] + 12};
        for (int k = 0; k < 2; ++k)
            mix.place(at + 2.0 + k, bell(midiToHz(answer[k]), 0.9 * mix.beat(), 0.3), 0.18, -0.3, 0.5);
        if (bar % 2 == 1) {
            auto r = mix.random(4, event++);
            mix.place(at + 3.0, snare(0.35, r, true), 0.4, -0.1, 0.3);
        }
    }
    return mix.finish({"acoustic-open-fields", "Acoustic", "Open Fields", "open-fields.m4a", {}, {}}, 0.6, 0.4, 0.8);
}

} // namespace

std::vector<std::function<MusicPiece()>> musicPieceMakers()
{
    return {sundayNotes, slowTide, brightSteps, openFields};
}

} // namespace soundgen
