#pragma once
// Small sound-synthesis building blocks for the sound generators: a seeded noise source, biquad
// filters, damped resonators and a stereo reverb. Everything is deterministic: the same seed and
// parameters give the same samples on every run.

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace soundgen {

constexpr double pi = std::numbers::pi;

inline double dbToGain(double db) { return std::pow(10.0, db / 20.0); }
inline double gainToDb(double gain) { return 20.0 * std::log10(std::max(gain, 1e-12)); }
inline double midiToHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// splitmix64: tiny, fast and good enough for noise and humanising.
class Random {
public:
    explicit Random(std::uint64_t seed) : m_state(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    std::uint64_t next()
    {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double uniform() { return double(next() >> 11) * (1.0 / 9007199254740992.0); } // [0, 1)
    double symmetric() { return 2.0 * uniform() - 1.0; }                             // [-1, 1)
    double between(double low, double high) { return low + (high - low) * uniform(); }
    // A factor around 1 spread by ±spread (relative).
    double jitter(double spread) { return 1.0 + spread * symmetric(); }

private:
    std::uint64_t m_state;
};

// Transposed direct form II biquad with the usual cookbook designs.
class Biquad {
public:
    static Biquad lowpass(double rate, double frequency, double q) { return design(rate, frequency, q, Kind::lowpass); }
    static Biquad highpass(double rate, double frequency, double q) { return design(rate, frequency, q, Kind::highpass); }
    // Unity gain at the centre.
    static Biquad bandpass(double rate, double frequency, double q) { return design(rate, frequency, q, Kind::bandpass); }
    static Biquad raw(double b0, double b1, double b2, double a1, double a2)
    {
        Biquad f;
        f.m_b0 = b0, f.m_b1 = b1, f.m_b2 = b2, f.m_a1 = a1, f.m_a2 = a2;
        return f;
    }

    double process(double x)
    {
        const double y = m_b0 * x + m_z1;
        m_z1 = m_b1 * x - m_a1 * y + m_z2;
        m_z2 = m_b2 * x - m_a2 * y;
        return y;
    }
    void reset() { m_z1 = m_z2 = 0; }

private:
    enum class Kind { lowpass, highpass, bandpass };
    static Biquad design(double rate, double frequency, double q, Kind kind)
    {
        const double w = 2.0 * pi * std::min(frequency, rate * 0.49) / rate;
        const double alpha = std::sin(w) / (2.0 * q);
        const double c = std::cos(w);
        const double a0 = 1.0 + alpha;
        Biquad f;
        switch (kind) {
        case Kind::lowpass:
            f.m_b0 = f.m_b2 = (1.0 - c) / 2.0 / a0;
            f.m_b1 = (1.0 - c) / a0;
            break;
        case Kind::highpass:
            f.m_b0 = f.m_b2 = (1.0 + c) / 2.0 / a0;
            f.m_b1 = -(1.0 + c) / a0;
            break;
        case Kind::bandpass:
            f.m_b0 = alpha / a0;
            f.m_b1 = 0;
            f.m_b2 = -alpha / a0;
            break;
        }
        f.m_a1 = -2.0 * c / a0;
        f.m_a2 = (1.0 - alpha) / a0;
        return f;
    }

    double m_b0 = 1, m_b1 = 0, m_b2 = 0, m_a1 = 0, m_a2 = 0;
    double m_z1 = 0, m_z2 = 0;
};

// One vibrating mode: rings at `frequency` and decays by 1/e every `decaySeconds` after an impulse.
class Resonator {
public:
    Resonator(double rate, double frequency, double decaySeconds)
    {
        const double r = std::exp(-1.0 / (decaySeconds * rate));
        m_a1 = 2.0 * r * std::cos(2.0 * pi * std::min(frequency, rate * 0.49) / rate);
        m_a2 = -r * r;
        m_gain = std::sin(2.0 * pi * std::min(frequency, rate * 0.49) / rate); // roughly level across frequency
    }
    double process(double x)
    {
        const double y = m_gain * x + m_a1 * m_y1 + m_a2 * m_y2;
        m_y2 = m_y1;
        m_y1 = y;
        return y;
    }

private:
    double m_a1 = 0, m_a2 = 0, m_gain = 1, m_y1 = 0, m_y2 = 0;
};

// A stereo room: parallel damped combs into series allpasses per side, the sides tuned apart so the
// tail is wide. Linear and time-invariant, so a periodic input gives a periodic output.
class Reverb {
public:
    Reverb(double rate, double roomSize, double damping);
    // Adds the reverberated input (mono send) to the left and right outputs.
    void process(const std::vector<float>& send, std::vector<float>& left, std::vector<float>& right, double wet);

private:
    struct Comb {
        std::vector<float> buffer;
        std::size_t index = 0;
        float store = 0;
    };
    struct Allpass {
        std::vector<float> buffer;
        std::size_t index = 0;
    };
    std::vector<Comb> m_combs[2];
    std::vector<Allpass> m_allpasses[2];
    float m_feedback;
    float m_damping;
};

} // namespace soundgen
