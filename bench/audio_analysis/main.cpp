// Speed of the voice-activity and waveform analysis: one hour of decoded 44.1 kHz mono sound fed
// in decoder-sized runs (target: at least 200× real time), and, for context, the whole path from
// an AAC file of a few minutes, decoding and resampling included. Makes its own file with ffmpeg.
//   build/bench/audio_analysis/bench_audio_analysis [minutes of the AAC file, default 10]

#include "audio/AudioSampleLoader.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int sampleRate = pal::AudioAnalysisAccumulator::sampleRate;
constexpr double analysedSeconds = 3600;
// An AAC frame resampled to 44.1 kHz comes out at about this many samples per run.
constexpr std::size_t samplesPerRun = 1024;
constexpr int waveformBuckets = 400;
constexpr int repeats = 3;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Speech-like input: a tone whose loudness comes and goes, over a little noise, so every branch of
// the analysis sees both quiet and loud stretches.
std::vector<float> speechLikeRun(std::size_t offset, std::mt19937& noise)
{
    std::uniform_real_distribution<float> hiss(-0.01f, 0.01f);
    std::vector<float> run(samplesPerRun);
    for (std::size_t i = 0; i < run.size(); ++i) {
        const double t = double(offset + i) / sampleRate;
        const double loudness = 0.5 + 0.5 * std::sin(2 * M_PI * 0.3 * t);
        run[i] = float(0.6 * loudness * std::sin(2 * M_PI * 220 * t)) + hiss(noise);
    }
    return run;
}

// Real-time factor of the per-sample analysis over an hour of sound, runs prepared beforehand so
// only the analysis is timed. A small set of runs is cycled to keep memory low.
double analysisRealTimeFactor()
{
    std::mt19937 noise(7);
    std::vector<std::vector<float>> runs;
    constexpr std::size_t distinctRuns = 431; // about 10 s of sound
    for (std::size_t r = 0; r < distinctRuns; ++r)
        runs.push_back(speechLikeRun(r * samplesPerRun, noise));

    const auto totalSamples = std::size_t(analysedSeconds * sampleRate);
    const auto start = Clock::now();
    pal::AudioAnalysisAccumulator accumulator(analysedSeconds, waveformBuckets, true);
    std::size_t fed = 0;
    for (std::size_t r = 0; fed < totalSamples; ++r) {
        const auto& run = runs[r % distinctRuns];
        const std::size_t count = std::min(run.size(), totalSamples - fed);
        accumulator.add(std::span(run).first(count));
        fed += count;
    }
    const auto analysis = std::move(accumulator).finish();
    const double elapsed = secondsSince(start);
    if (!analysis.activity || analysis.activity->rms.size() != std::size_t(analysedSeconds * 20)) {
        std::fprintf(stderr, "unexpected window count\n");
        return 0;
    }
    return analysedSeconds / elapsed;
}

bool makeAacFile(const QString& path, int minutes)
{
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ffmpeg.start("ffmpeg", {"-hide_banner", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                            QString("aevalsrc=0.5*sin(2*PI*220*t)*(0.5+0.5*sin(2*PI*0.3*t))|0.3*sin(2*PI*330*t):"
                                    "s=48000:d=%1")
                                .arg(minutes * 60),
                            "-c:a", "aac", "-b:a", "128k", path});
    return ffmpeg.waitForFinished(600000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

} // namespace

int main(int argc, char** argv)
{
    const int minutes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;

    std::vector<double> factors;
    for (int i = 0; i < repeats; ++i)
        factors.push_back(analysisRealTimeFactor());
    std::sort(factors.begin(), factors.end());
    std::printf("analysis of 1 h decoded 44.1 kHz mono, %d buckets + activity: median %.0fx real time "
                "(min %.0fx, max %.0fx; target >= 200x)\n",
                waveformBuckets, factors[factors.size() / 2], factors.front(), factors.back());

    QTemporaryDir folder;
    const QString path = folder.filePath("speech.m4a");
    if (!folder.isValid() || !makeAacFile(path, minutes)) {
        std::fprintf(stderr, "couldn't make the AAC file\n");
        return 1;
    }
    pal::AudioAnalysisOptions options;
    options.peakCount = waveformBuckets;
    options.includesActivity = true;
    const auto start = Clock::now();
    const auto analysis = pal::analyzeAudioFile(path.toStdString(), options);
    const double elapsed = secondsSince(start);
    if (!analysis) {
        std::fprintf(stderr, "analysis failed: %s\n", pal::mediaErrorDescription(analysis.error()).data());
        return 1;
    }
    std::printf("whole path from a %d min 48 kHz stereo AAC file (decode, resample, downmix, analysis): "
                "%.2f s, %.0fx real time\n",
                minutes, elapsed, analysis->duration / elapsed);
    return 0;
}
