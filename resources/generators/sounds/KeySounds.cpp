#include "KeySounds.h"

#include "Dsp.h"

#include <algorithm>
#include <stdexcept>

namespace soundgen {

namespace {

constexpr double rate = keySoundSampleRate;

struct Mode {
    double frequency; // Hz
    double decay;     // seconds to fall by 1/e
    double gain;
};

// One contact of hard parts: a short burst of noise that rings the modes.
struct Impact {
    double time = 0;          // seconds into the file
    double gain = 1;
    double burstSeconds = 0.001;
    double brightness = 8000; // low-pass of the burst, Hz
    double directGain = 0.2;  // how much of the bare burst is heard besides the modes
    std::vector<Mode> modes;
};

void render(const Impact& impact, Random& random, std::vector<double>& out)
{
    const std::size_t start = std::size_t(impact.time * rate);
    const std::size_t burst = std::max<std::size_t>(8, std::size_t(impact.burstSeconds * rate));
    std::vector<Resonator> modes;
    for (const Mode& m : impact.modes)
        modes.emplace_back(rate, m.frequency, m.decay);
    Biquad tone = Biquad::lowpass(rate, impact.brightness, 0.7);
    double longest = 0.0;
    for (const Mode& m : impact.modes)
        longest = std::max(longest, m.decay);
    const std::size_t length = burst + std::size_t(longest * 7.0 * rate);
    if (out.size() < start + length)
        out.resize(start + length, 0.0);
    // Each impact is scaled to its own peak, so its gain says how loud it is whatever its modes.
    std::vector<double> own(length, 0.0);
    for (std::size_t n = 0; n < length; ++n) {
        double excitation = 0.0;
        if (n < burst) {
            // Sharp attack, quick fall: the contact itself.
            const double t = double(n) / double(burst);
            excitation = random.symmetric() * std::min(1.0, t * 12.0) * std::exp(-4.0 * t);
        }
        const double bright = tone.process(excitation);
        double y = impact.directGain * bright;
        for (std::size_t k = 0; k < modes.size(); ++k)
            y += impact.modes[k].gain * modes[k].process(bright);
        own[n] = y;
    }
    double peak = 0.0;
    for (double y : own)
        peak = std::max(peak, std::abs(y));
    if (peak <= 0.0)
        return;
    for (std::size_t n = 0; n < length; ++n)
        out[start + n] += impact.gain * own[n] / peak;
}

// Scales to the peak wanted, ends where the sound has died away and fades the last few milliseconds.
MonoSound finish(std::vector<double> sound, double peakDb)
{
    double peak = 0.0;
    for (double x : sound)
        peak = std::max(peak, std::abs(x));
    if (peak <= 0.0)
        throw std::runtime_error("silent sound");
    const double scale = dbToGain(peakDb) / peak;
    const double floor = peak * dbToGain(-56.0);
    std::size_t end = sound.size();
    while (end > 0 && std::abs(sound[end - 1]) < floor)
        --end;
    end = std::min(sound.size(), end + std::size_t(0.004 * rate));
    const std::size_t fade = std::size_t(0.004 * rate);
    MonoSound result;
    result.samples.resize(end);
    for (std::size_t n = 0; n < end; ++n) {
        double g = scale;
        if (n + fade >= end)
            g *= 0.5 - 0.5 * std::cos(pi * double(end - n) / double(fade));
        result.samples[n] = float(sound[n] * g);
    }
    return result;
}

std::vector<Mode> scaled(std::vector<Mode> modes, double frequencyFactor, double decayFactor, Random& random,
                         double spread)
{
    for (Mode& m : modes) {
        m.frequency *= frequencyFactor * random.jitter(spread);
        m.decay *= decayFactor * random.jitter(spread);
        m.gain *= random.jitter(spread * 2.0);
    }
    return modes;
}

// What sets one keyboard apart from another.
struct PackSound {
    std::vector<Mode> bottom;   // cap, plate and case ringing when the key bottoms out
    double brightness = 7000;   // of the bottom-out contact: thin ABS caps bright, thick PBT duller
    double burstSeconds = 0.0012;
    double directGain = 0.25;
    Mode body{220, 0.012, 0.5}; // the case's low "thock"
    double releaseDelay = 0.085; // seconds from bottom-out to the key coming back up
    double releaseGain = 0.4;
    double releasePitch = 1.15; // the top of the housing rings higher than the bottom
    double clickGain = 0;       // a clicky switch's jacket snapping, before bottom-out
    double clickFrequency = 4200;
    double bumpGain = 0;        // a tactile switch's bump
    Mode ping{5200, 0.05, 0};   // the spring's metallic ring
    double peakDb = -5;
};

PackSound packSound(const std::string& name)
{
    PackSound s;
    const std::vector<Mode> abs{{1150, 0.010, 1.0}, {2350, 0.007, 0.8}, {3700, 0.005, 0.55}, {6100, 0.003, 0.3}};
    const std::vector<Mode> pbt{{950, 0.011, 1.0}, {1900, 0.008, 0.7}, {3000, 0.005, 0.35}, {4700, 0.003, 0.15}};
    s.bottom = abs;
    if (name == "brown") {
        s.bumpGain = 0.25;
    } else if (name == "blue") {
        s.clickGain = 1.3;
        s.brightness = 8500;
    } else if (name == "black") {
        s.bottom = {{820, 0.012, 1.0}, {1750, 0.009, 0.75}, {2900, 0.006, 0.45}, {5200, 0.003, 0.2}};
        s.body = {190, 0.016, 0.8};
        s.releaseDelay = 0.07;
        s.releaseGain = 0.5;
    } else if (name == "red") {
        s.bottom = {{1300, 0.008, 1.0}, {2700, 0.006, 0.7}, {4200, 0.004, 0.4}};
        s.body = {240, 0.010, 0.35};
        s.releaseDelay = 0.1;
        s.releaseGain = 0.3;
        s.peakDb = -7;
    } else if (name == "topre") {
        s.bottom = {{520, 0.014, 1.0}, {980, 0.010, 0.6}, {1650, 0.006, 0.3}};
        s.brightness = 2600;
        s.burstSeconds = 0.0025;
        s.directGain = 0.1;
        s.body = {300, 0.02, 0.9};
        s.bumpGain = 0.35;
        s.releaseDelay = 0.075;
        s.releaseGain = 0.55;
        s.releasePitch = 1.3;
    } else if (name == "cream") {
        s.bottom = {{700, 0.013, 1.0}, {1480, 0.009, 0.6}, {2650, 0.005, 0.25}};
        s.brightness = 4200;
        s.body = {235, 0.02, 1.0};
        s.releaseGain = 0.35;
    } else if (name == "blackClassic") {
        s.bottom = {{860, 0.012, 1.0}, {1800, 0.010, 0.8}, {3100, 0.007, 0.5}};
        s.body = {200, 0.015, 0.7};
        s.ping = {4600, 0.055, 0.22};
        s.releaseDelay = 0.07;
        s.releaseGain = 0.5;
    } else if (name == "blackPBT") {
        s.bottom = {{760, 0.012, 1.0}, {1550, 0.009, 0.6}, {2500, 0.005, 0.25}};
        s.brightness = 3600;
        s.body = {185, 0.017, 0.9};
        s.releaseDelay = 0.07;
        s.releaseGain = 0.5;
    } else if (name == "blueClassic") {
        s.clickGain = 1.5;
        s.clickFrequency = 5200;
        s.brightness = 9000;
        s.ping = {5600, 0.05, 0.2};
    } else if (name == "bluePBT") {
        s.bottom = pbt;
        s.brightness = 4000;
        s.clickGain = 1.2;
        s.clickFrequency = 3800;
    } else if (name == "brownClassic") {
        s.bumpGain = 0.3;
        s.ping = {5000, 0.06, 0.25};
    } else if (name == "brownPBT") {
        s.bottom = pbt;
        s.brightness = 3800;
        s.bumpGain = 0.3;
        s.body = {210, 0.014, 0.7};
    } else if (name == "redPBT") {
        s.bottom = {{1050, 0.009, 1.0}, {2150, 0.006, 0.6}, {3400, 0.004, 0.25}};
        s.brightness = 4200;
        s.body = {230, 0.011, 0.45};
        s.releaseDelay = 0.1;
        s.releaseGain = 0.3;
        s.peakDb = -7;
    } else if (name == "crystalPurple") {
        s.bottom = {{1650, 0.014, 1.0}, {3400, 0.010, 0.8}, {5300, 0.007, 0.5}};
        s.brightness = 10000;
        s.body = {330, 0.008, 0.25};
        s.bumpGain = 0.35;
        s.releaseGain = 0.55;
        s.releasePitch = 1.08;
    } else if (name == "oreo") {
        s.bottom = {{480, 0.010, 1.0}, {1100, 0.007, 0.5}, {2000, 0.004, 0.2}};
        s.brightness = 3000;
        s.burstSeconds = 0.0018;
        s.body = {170, 0.022, 1.2};
        s.releaseGain = 0.3;
    } else if (name == "nkCream") {
        s.bottom = {{920, 0.011, 1.0}, {2000, 0.008, 0.7}, {3300, 0.005, 0.35}};
        s.brightness = 5200;
        s.body = {260, 0.016, 0.8};
        s.releaseDelay = 0.075;
        s.releaseGain = 0.5;
        s.releasePitch = 1.22;
    } else if (name == "turquoise") {
        s.bottom = {{1400, 0.007, 1.0}, {2900, 0.005, 0.8}, {4600, 0.004, 0.5}};
        s.brightness = 9000;
        s.body = {280, 0.008, 0.3};
        s.bumpGain = 0.4;
        s.releaseDelay = 0.095;
        s.releaseGain = 0.45;
    } else {
        throw std::runtime_error("unknown key pack " + name);
    }
    return s;
}

struct ShapeSound {
    double pitch = 1;   // wider caps and longer stabilised keys ring lower
    double decay = 1;
    double body = 1;
    bool stabilised = false;
    double peakOffsetDb = 0;
};

ShapeSound shapeSound(KeyShape shape)
{
    switch (shape) {
    case KeyShape::regular: return {};
    case KeyShape::tab: return {0.9, 1.1, 1.2, false, 0.0};
    case KeyShape::backspace: return {0.8, 1.3, 1.5, true, 0.5};
    case KeyShape::enter: return {0.76, 1.35, 1.6, true, 0.5};
    case KeyShape::space: return {0.6, 1.5, 2.0, true, 1.0};
    }
    return {};
}

} // namespace

MonoSound clickSound(ClickKind kind)
{
    Random random(kind == ClickKind::classic ? 11 : 12);
    std::vector<double> sound;
    Impact press;
    press.time = 0.0005;
    Impact release;
    double peakDb = -5;
    if (kind == ClickKind::classic) {
        // A microswitch: crisp and bright, with the shell's short knock beneath it.
        press.burstSeconds = 0.0006;
        press.brightness = 9000;
        press.directGain = 0.25;
        press.modes = {{2400, 0.004, 1.0}, {4300, 0.003, 0.7}, {6900, 0.002, 0.35}, {1150, 0.007, 0.5}, {420, 0.01, 0.3}};
        release = press;
        release.time = 0.075;
        release.gain = 0.45;
        release.modes = scaled(press.modes, 1.12, 0.9, random, 0.03);
    } else {
        // A damped switch: a muted, low tap and a barely audible release.
        press.burstSeconds = 0.0014;
        press.brightness = 3200;
        press.directGain = 0.08;
        press.modes = {{900, 0.006, 1.0}, {1700, 0.004, 0.55}, {2800, 0.003, 0.25}, {300, 0.012, 0.45}};
        release = press;
        release.time = 0.07;
        release.gain = 0.22;
        release.modes = scaled(press.modes, 1.1, 0.9, random, 0.03);
        peakDb = -8;
    }
    render(press, random, sound);
    render(release, random, sound);
    return finish(std::move(sound), peakDb);
}

std::vector<KeyPack> keyPacks()
{
    const char* names[] = {"brown",    "blue",         "black",        "red",          "topre",   "cream",
                           "blackClassic", "blackPBT", "blueClassic",  "bluePBT",      "brownClassic",
                           "brownPBT", "redPBT",       "crystalPurple", "oreo",        "nkCream", "turquoise"};
    std::vector<KeyPack> packs;
    for (const char* name : names)
        packs.push_back({name, int(packs.size())});
    return packs;
}

MonoSound keySound(const KeyPack& pack, KeyShape shape, int variation)
{
    const PackSound s = packSound(pack.name);
    const ShapeSound k = shapeSound(shape);
    Random random(std::uint64_t(pack.index) * 1000 + std::uint64_t(shape) * 100 + std::uint64_t(variation) + 1);
    std::vector<double> sound;

    double bottomTime = 0.0005;
    if (s.clickGain > 0) {
        // The click jacket snaps a few milliseconds before the stem reaches the bottom.
        Impact click;
        click.time = bottomTime;
        click.gain = s.clickGain * random.jitter(0.1) * (k.stabilised ? 0.6 : 1.0); // a long cap muffles it
        click.burstSeconds = 0.0004;
        click.brightness = 12000;
        click.directGain = 0.5;
        click.modes = scaled({{s.clickFrequency, 0.0025, 1.0}, {s.clickFrequency * 1.7, 0.0015, 0.6}}, 1.0, 1.0, random, 0.04);
        render(click, random, sound);
        bottomTime += 0.007 * random.jitter(0.15);
    } else if (s.bumpGain > 0) {
        Impact bump;
        bump.time = bottomTime;
        bump.gain = s.bumpGain * random.jitter(0.15);
        bump.burstSeconds = 0.003;
        bump.brightness = 2500;
        bump.directGain = 0.4;
        bump.modes = scaled({{s.bottom[0].frequency * 0.8, 0.004, 0.5}}, k.pitch, 1.0, random, 0.05);
        render(bump, random, sound);
        bottomTime += 0.006 * random.jitter(0.2);
    }

    std::vector<Mode> bottomModes = s.bottom;
    bottomModes.push_back({s.body.frequency, s.body.decay, s.body.gain * k.body});
    Impact bottom;
    bottom.time = bottomTime;
    bottom.burstSeconds = s.burstSeconds * (k.stabilised ? 1.5 : 1.0);
    bottom.brightness = s.brightness * (k.stabilised ? 0.8 : 1.0);
    bottom.directGain = s.directGain;
    bottom.modes = scaled(bottomModes, k.pitch, k.decay, random, 0.05);
    render(bottom, random, sound);

    if (k.stabilised) {
        // The stabiliser wire lands a moment after the stem: a second, thinner knock and a short rattle.
        Impact wire;
        wire.time = bottomTime + 0.003 * random.jitter(0.3);
        wire.gain = 0.08 * random.jitter(0.2);
        wire.burstSeconds = 0.0008;
        wire.brightness = 6000;
        wire.directGain = 0.1;
        wire.modes = scaled({{2400, 0.003, 1.0}, {4100, 0.002, 0.5}}, 1.0, 1.0, random, 0.06);
        render(wire, random, sound);
    }
    if (s.ping.gain > 0) {
        Impact ping;
        ping.time = bottomTime;
        ping.gain = s.ping.gain * random.jitter(0.2);
        ping.burstSeconds = 0.0005;
        ping.brightness = 12000;
        ping.directGain = 0;
        ping.modes = scaled({s.ping, {s.ping.frequency * 1.41, s.ping.decay * 0.6, 0.4}}, 1.0, 1.0, random, 0.03);
        render(ping, random, sound);
    }

    Impact up;
    up.time = bottomTime + s.releaseDelay * random.jitter(0.12) * (k.stabilised ? 1.15 : 1.0);
    up.gain = s.releaseGain * random.jitter(0.15);
    up.burstSeconds = s.burstSeconds * 0.8;
    up.brightness = s.brightness * 1.1;
    up.directGain = s.directGain;
    up.modes = scaled(s.bottom, k.pitch * s.releasePitch, k.decay * 0.8, random, 0.05);
    render(up, random, sound);
    if (k.stabilised) {
        Impact rattle = up;
        rattle.time += 0.004;
        rattle.gain *= 0.1;
        rattle.modes = scaled({{2600, 0.005, 1.0}, {4400, 0.003, 0.5}}, 1.0, 1.0, random, 0.06);
        render(rattle, random, sound);
    }
    return finish(std::move(sound), s.peakDb + k.peakOffsetDb + 0.8 * random.symmetric());
}

} // namespace soundgen
