#include "audio/AudioMixdown.h"

#include "audio/AudioSampleLoader.h"
#include "audio/MixdownPlan.h"
#include "audio/MixdownSounds.h"
#include "platform/audio/PeakLimiter.h"
#include "platform/log/AppLog.h"
#include "platform/media/AudioSampleReader.h"
#include "platform/media/AudioTempoFilter.h"
#include "platform/media/MediaProbe.h"
#include "platform/system/ResourceLocator.h"
#include "project/PackagePath.h"

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <optional>
#include <utility>

namespace pal {

using AudioMixer::MixerError;
using AudioMixer::MixdownFormat;

namespace {

constexpr int minSampleRate = 8000;
constexpr int maxSampleRate = 192000;
constexpr int maxChannelCount = 8;

// A file whose sound ends this much before the stretch that plays it is damaged; less is the
// rounding of stated lengths and the encoder's padding.
constexpr double shortSoundToleranceSeconds = 0.25;

std::int64_t frameAt(double seconds, int rate) { return std::llround(seconds * rate); }

MixerError cancelled() { return MixerError{MixerError::Kind::cancelled, {}}; }

// One stretch of a file on the timeline, read as the blocks reach it: decoded from its start, through
// the tempo filter when it plays at another speed, and handed out frame by frame in timeline order.
class RangeSource {
public:
    RangeSource(const AudioMixer::MixdownRange& range, MixdownFormat format)
        : m_speed(range.speed),
          m_startFrame(frameAt(range.timelineStart, format.sampleRate)),
          m_endFrame(std::max(m_startFrame, frameAt(range.timelineEnd(), format.sampleRate))),
          m_fileStartFrame(frameAt(range.fileStart, format.sampleRate)),
          // At speed 1 the file gives exactly the frames the timeline holds, so touching stretches join
          // without a gap or an overlap.
          m_fileFrames(range.speed == 1.0 ? m_endFrame - m_startFrame : frameAt(range.fileDuration, format.sampleRate)),
          m_channels(std::size_t(format.channelCount)),
          m_rate(format.sampleRate)
    {
    }

    std::int64_t startFrame() const { return m_startFrame; }
    std::int64_t endFrame() const { return m_endFrame; }
    bool isDone() const { return m_done; }
    // Why the stretch fell silent before its end, once; nothing when it didn't.
    std::optional<std::string> takeFailure() { return std::exchange(m_failure, std::nullopt); }

    // Adds the range's frames for timeline frames [from, from + count) into `mix`.
    void addInto(float* mix, std::int64_t from, std::size_t count, const std::filesystem::path& file,
                 std::string_view skipMessage, MixdownFormat format)
    {
        if (m_done)
            return;
        if (!m_reader && !open(file, skipMessage, format))
            return;
        // Frames before `from` that were never asked for (none in timeline order) are passed over.
        const std::int64_t wanted = from - m_startFrame;
        if (wanted > m_framesOut) {
            fill(std::size_t(wanted - m_framesOut), file);
            drop(std::size_t(wanted - m_framesOut));
        }
        fill(count, file);
        const std::size_t ready = std::min(count, available());
        const float* source = m_pending.data() + m_pendingOffset * m_channels;
        for (std::size_t i = 0; i < ready * m_channels; ++i)
            mix[i] += source[i];
        drop(count);
        if (m_framesOut >= m_endFrame - m_startFrame)
            release();
    }

    void release()
    {
        m_done = true;
        m_reader.reset();
        m_tempo.reset();
        std::vector<float>().swap(m_pending);
        m_pendingOffset = 0;
    }

private:
    bool open(const std::filesystem::path& file, std::string_view skipMessage, MixdownFormat format)
    {
        AudioReadOptions options;
        options.open.allowedDemuxers = audioFileDemuxers();
        options.sampleRate = format.sampleRate;
        options.channelCount = format.channelCount;
        options.start = MediaTime{m_fileStartFrame, format.sampleRate};
        auto reader = AudioSampleReader::open(file, options);
        std::optional<MediaError> failure;
        if (!reader) {
            failure = reader.error();
        } else if (m_speed != 1.0) {
            auto tempo = AudioTempoFilter::open(m_speed, format.sampleRate, format.channelCount);
            if (tempo)
                m_tempo.emplace(std::move(*tempo));
            else
                failure = tempo.error();
        }
        if (failure) {
            AppLog::error(LogCategory::exportRender, skipMessage, {mediaErrorDescription(*failure)});
            m_failure = std::string(mediaErrorDescription(*failure));
            release();
            return false;
        }
        m_reader.emplace(std::move(*reader));
        return true;
    }

    std::size_t available() const { return m_pending.size() / m_channels - m_pendingOffset; }

    void drop(std::size_t frames)
    {
        const std::size_t dropped = std::min(frames, available());
        m_pendingOffset += dropped;
        m_framesOut += std::int64_t(frames);
        if (m_pendingOffset * 2 > m_pending.size() / m_channels) {
            m_pending.erase(m_pending.begin(), m_pending.begin() + std::ptrdiff_t(m_pendingOffset * m_channels));
            m_pendingOffset = 0;
        }
    }

    // Decodes until `frames` frames are ready or the stretch's sound is used up.
    void fill(std::size_t frames, const std::filesystem::path& file)
    {
        while (available() < frames && !m_inputEnded) {
            auto run = m_reader->readNext();
            if (!run) {
                const double readTo = double(m_fileStartFrame + m_fileFramesRead) / m_rate;
                AppLog::warning(LogCategory::exportRender, "Audio file %{private}s couldn't be read past %f s: %{public}s",
                                {file, readTo, mediaErrorDescription(run.error())});
                char at[32];
                std::snprintf(at, sizeof at, "%.1f", readTo);
                m_failure = "It couldn't be read past " + std::string(at) + " s of its file: "
                            + std::string(mediaErrorDescription(run.error()));
                endInput();
                break;
            }
            if (!*run) {
                // A file cut short often still states its whole length: its sound ends early.
                const std::int64_t missing = m_fileFrames - m_fileFramesRead;
                if (m_failure == std::nullopt && missing > std::int64_t(shortSoundToleranceSeconds * m_rate)) {
                    const double readTo = double(m_fileStartFrame + m_fileFramesRead) / m_rate;
                    AppLog::warning(LogCategory::exportRender, "Audio file %{private}s ends at %f s, before its piece",
                                    {file, readTo});
                    char at[32];
                    std::snprintf(at, sizeof at, "%.1f", readTo);
                    m_failure = "Its file's sound ends at " + std::string(at) + " s.";
                }
                endInput();
                break;
            }
            take(**run);
        }
    }

    // The part of a decoded run that belongs to the stretch, placed by its time in the file.
    void take(const AudioSamples& run)
    {
        const std::int64_t expected = m_fileStartFrame + m_fileFramesRead;
        const std::int64_t frames = std::int64_t(run.frameCount());
        std::int64_t skip = std::clamp<std::int64_t>(expected - run.time.value, 0, frames);
        const std::int64_t silence = std::max<std::int64_t>(run.time.value - expected, 0);
        std::vector<float> input;
        const std::int64_t room = m_fileFrames - m_fileFramesRead;
        const std::int64_t silent = std::min(silence, room);
        const std::int64_t used = std::clamp<std::int64_t>(frames - skip, 0, room - silent);
        input.assign(std::size_t(silent) * m_channels, 0.0f);
        input.insert(input.end(), run.samples.begin() + std::ptrdiff_t(skip * std::int64_t(m_channels)),
                     run.samples.begin() + std::ptrdiff_t((skip + used) * std::int64_t(m_channels)));
        m_fileFramesRead += silent + used;
        deliver(input);
        if (m_fileFramesRead >= m_fileFrames)
            endInput();
    }

    void deliver(std::span<const float> input)
    {
        if (!m_tempo) {
            m_pending.insert(m_pending.end(), input.begin(), input.end());
            return;
        }
        if (!m_tempo->push(input, m_pending))
            endInput();
    }

    void endInput()
    {
        if (m_inputEnded)
            return;
        m_inputEnded = true;
        if (m_tempo)
            (void)m_tempo->finish(m_pending);
    }

    double m_speed;
    std::int64_t m_startFrame;
    std::int64_t m_endFrame;
    std::int64_t m_fileStartFrame;
    std::int64_t m_fileFrames;
    std::size_t m_channels;
    int m_rate;

    std::optional<AudioSampleReader> m_reader;
    std::optional<AudioTempoFilter> m_tempo;
    std::vector<float> m_pending; // output not yet handed out, from m_pendingOffset on
    std::size_t m_pendingOffset = 0;
    std::int64_t m_fileFramesRead = 0;
    std::int64_t m_framesOut = 0;
    bool m_inputEnded = false;
    bool m_done = false;
    std::optional<std::string> m_failure;
};

// A volume ramp in frames: the gain at frame n is startGain + slope × (n − origin).
struct FrameRamp {
    std::int64_t endFrame = 0;
    double origin = 0;
    double startGain = 0;
    double slope = 0;
    float endGain = 0;
};

struct TrackSource {
    Uuid id;
    std::string name;
    std::filesystem::path file;
    std::string_view skipMessage;
    std::vector<RangeSource> ranges; // by start
    std::vector<FrameRamp> ramps;
    std::size_t firstActive = 0;
    std::size_t rampIndex = 0;
};

struct PlacedSound {
    std::shared_ptr<const AudioMixer::MixdownSound> sound;
    std::int64_t startFrame = 0;
    std::int64_t frames = 0;
    float volume = 1;
};

} // namespace

struct AudioMixdown::Impl {
    MixdownFormat format;
    std::stop_token stopToken;
    std::int64_t frameCount = 0;
    std::int64_t position = 0;
    std::vector<TrackSource> tracks;
    std::vector<PlacedSound> sounds; // by start
    std::size_t firstActiveSound = 0;
    std::vector<float> trackMix;
    std::vector<float> gains;
    std::vector<LeftOutAudioTrack> leftOut;
    // The first track whose file stopped reading while rendering.
    std::optional<LeftOutAudioTrack> stopped;
    // The live output's limiter, so the file sounds as the preview did.
    std::optional<PeakLimiter> limiter;

    void renderTrack(TrackSource& track, float* mix, std::int64_t from, std::size_t frames);
    void renderSounds(float* mix, std::int64_t from, std::size_t frames);
};

void AudioMixdown::Impl::renderTrack(TrackSource& track, float* mix, std::int64_t from, std::size_t frames)
{
    const std::size_t channels = std::size_t(format.channelCount);
    const std::int64_t to = from + std::int64_t(frames);
    while (track.firstActive < track.ranges.size()
           && (track.ranges[track.firstActive].isDone() || track.ranges[track.firstActive].endFrame() <= from))
        track.ranges[track.firstActive++].release();
    bool any = false;
    for (std::size_t i = track.firstActive; i < track.ranges.size() && track.ranges[i].startFrame() < to; ++i) {
        RangeSource& range = track.ranges[i];
        if (range.isDone())
            continue;
        if (range.endFrame() <= from) {
            range.release();
            continue;
        }
        if (!any) {
            std::fill_n(trackMix.begin(), frames * channels, 0.0f);
            any = true;
        }
        const std::int64_t a = std::max(from, range.startFrame());
        const std::int64_t b = std::min(to, range.endFrame());
        range.addInto(trackMix.data() + std::size_t(a - from) * channels, a, std::size_t(b - a), track.file,
                      track.skipMessage, format);
        if (auto failure = range.takeFailure(); failure && !stopped)
            stopped = LeftOutAudioTrack{track.id, track.name, std::move(*failure)};
    }
    if (!any)
        return;

    for (std::size_t i = 0; i < frames; ++i) {
        const std::int64_t n = from + std::int64_t(i);
        while (track.rampIndex + 1 < track.ramps.size() && n >= track.ramps[track.rampIndex].endFrame)
            ++track.rampIndex;
        const FrameRamp& ramp = track.ramps[track.rampIndex];
        gains[i] = n >= ramp.endFrame ? ramp.endGain : float(ramp.startGain + ramp.slope * (double(n) - ramp.origin));
    }
    for (std::size_t i = 0; i < frames; ++i) {
        const float gain = gains[i];
        for (std::size_t c = 0; c < channels; ++c)
            mix[i * channels + c] += trackMix[i * channels + c] * gain;
    }
}

void AudioMixdown::Impl::renderSounds(float* mix, std::int64_t from, std::size_t frames)
{
    const std::size_t channels = std::size_t(format.channelCount);
    const std::int64_t to = from + std::int64_t(frames);
    while (firstActiveSound < sounds.size()
           && sounds[firstActiveSound].startFrame + sounds[firstActiveSound].frames <= from)
        ++firstActiveSound;
    for (std::size_t i = firstActiveSound; i < sounds.size() && sounds[i].startFrame < to; ++i) {
        const PlacedSound& placed = sounds[i];
        const std::int64_t a = std::max(from, placed.startFrame);
        const std::int64_t b = std::min(to, placed.startFrame + placed.frames);
        if (a >= b)
            continue;
        const float* source = placed.sound->samples.data() + std::size_t(a - placed.startFrame) * channels;
        float* target = mix + std::size_t(a - from) * channels;
        for (std::size_t k = 0; k < std::size_t(b - a) * channels; ++k)
            target[k] += source[k] * placed.volume;
    }
}

AudioMixdown::AudioMixdown(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
AudioMixdown::AudioMixdown(AudioMixdown&&) noexcept = default;
AudioMixdown& AudioMixdown::operator=(AudioMixdown&&) noexcept = default;
AudioMixdown::~AudioMixdown() = default;

AudioMixer::MixdownFormat AudioMixdown::format() const { return m_impl->format; }
std::int64_t AudioMixdown::frameCount() const { return m_impl->frameCount; }
std::int64_t AudioMixdown::position() const { return m_impl->position; }
const std::vector<LeftOutAudioTrack>& AudioMixdown::leftOutTracks() const { return m_impl->leftOut; }

namespace {

std::string trackName(const AudioTrack& track)
{
    return track.name.empty() ? std::filesystem::path(track.mediaPath).filename().string() : track.name;
}

// A track's file inside the package and what its header says; why not, for the user, when it can't be opened.
std::expected<std::pair<std::filesystem::path, MediaAssetInfo>, std::string>
probeTrack(const AudioTrack& track, const std::filesystem::path& package, const MediaOpenOptions& open)
{
    const auto path = resolvePackagePath(package, track.mediaPath);
    if (!path)
        return std::unexpected("Its file name was refused: " + describe(path.error()));
    auto info = probeMedia(*path, open);
    if (!info)
        return std::unexpected(std::string(mediaErrorDescription(info.error())));
    return std::pair{*path, std::move(*info)};
}

struct TrackMeasures {
    std::unordered_map<Uuid, double> assetDurations;
    std::unordered_map<Uuid, AudioActivityEnvelope> envelopes;
    // Tracks whose file couldn't be opened or has no length, in the project's order.
    std::vector<LeftOutAudioTrack> unreadable;
};

// How long the files are, and when their voices speak. A later track of the same id overrides an
// earlier one's entries (the plan keeps only the first track's pieces).
std::expected<TrackMeasures, MixerError> measureTracks(std::span<const AudioTrack> tracks,
                                                      const std::filesystem::path& package, const MediaOpenOptions& open)
{
    TrackMeasures measures;
    for (const AudioTrack& track : tracks) {
        if (open.stopToken.stop_requested())
            return std::unexpected(cancelled());
        const auto probed = probeTrack(track, package, open);
        // A muted track is silent anyway: nothing is lost without it.
        if (!probed) {
            if (!track.isMuted && !open.stopToken.stop_requested())
                measures.unreadable.push_back(LeftOutAudioTrack{track.id, trackName(track), probed.error()});
            continue;
        }
        const double duration = probed->second.duration ? probed->second.duration->seconds() : std::nan("");
        if (!std::isfinite(duration) || !(duration > 0)) {
            if (!track.isMuted)
                measures.unreadable.push_back(LeftOutAudioTrack{track.id, trackName(track), "Its file holds no sound."});
            continue;
        }
        measures.assetDurations[track.id] = duration;
        if (track.role == AudioTrackRole::voice) {
            auto envelope = AudioActivityEnvelope::analyze(probed->first, open.stopToken);
            if (!envelope)
                return std::unexpected(cancelled());
            measures.envelopes[track.id] = std::move(*envelope);
        }
    }
    return measures;
}

// Where a track's file plays and how loud; nothing when none of it plays.
std::optional<TrackSource> placeTrack(const AudioTrack& track, const std::filesystem::path& file, double assetDuration,
                                      const TimelineMapper& mapper, const AudioTimelineEngine::DerivedPlan& plan,
                                      std::span<const AudioMixer::DuckingStep> ducking, const TrackMeasures& measures,
                                      MixdownFormat format)
{
    const auto pieces = plan.effectiveClipsByTrackID.find(track.id);
    const std::span<const AudioClip> clips =
        pieces == plan.effectiveClipsByTrackID.end() ? std::span<const AudioClip>() : pieces->second;
    const bool captured = track.timeBase == AudioTimeBase::sourceLocked;
    const auto ranges = captured ? AudioMixer::insertCapturedRanges(clips, mapper, assetDuration)
                                 : AudioMixer::insertAddedRanges(clips, assetDuration, mapper.timelineDuration());
    if (ranges.empty())
        return std::nullopt;

    TrackSource source;
    source.file = file;
    source.skipMessage = captured ? "Skipping captured audio range: %{public}s" : "Skipping added audio range: %{public}s";
    for (const auto& range : ranges)
        source.ranges.emplace_back(range, format);
    std::stable_sort(source.ranges.begin(), source.ranges.end(),
                     [](const RangeSource& a, const RangeSource& b) { return a.startFrame() < b.startFrame(); });
    const double rate = format.sampleRate;
    for (const auto& ramp : AudioMixer::volumeAutomation(track, ducking, mapper, assetDuration, measures.envelopes, plan)) {
        const double slope = ramp.duration > 0 ? (double(ramp.endVolume) - ramp.startVolume) / (ramp.duration * rate) : 0;
        source.ramps.push_back(FrameRamp{frameAt(ramp.start + ramp.duration, format.sampleRate), ramp.start * rate,
                                         ramp.startVolume, slope, ramp.endVolume});
    }
    if (source.ramps.empty())
        source.ramps.push_back(FrameRamp{});
    return source;
}

} // namespace

std::expected<AudioMixdown, MixerError> AudioMixdown::prepare(const RecordingProject& project,
                                                              const std::filesystem::path& package,
                                                              const TimelineMapper& mapper,
                                                              const AudioMixer::MixOptions& options)
{
    const MixdownFormat format = options.format;
    if (format.sampleRate < minSampleRate || format.sampleRate > maxSampleRate || format.channelCount < 1
        || format.channelCount > maxChannelCount)
        return std::unexpected(MixerError{MixerError::Kind::exportFailed, "The mix format isn't supported"});
    const std::stop_token& stop = options.stopToken;
    if (stop.stop_requested())
        return std::unexpected(cancelled());

    auto impl = std::make_unique<Impl>();
    impl->format = format;
    impl->stopToken = stop;
    impl->limiter.emplace(format.channelCount, format.sampleRate);
    impl->frameCount = std::max<std::int64_t>(frameAt(mapper.timelineDuration(), format.sampleRate), 0);

    const std::vector<std::filesystem::path> roots = options.resourceRoots.value_or(ResourceLocator::roots());
    auto clicks = AudioMixer::addClickSoundTracks(project, package, mapper, format, roots);
    auto keys = AudioMixer::addKeySoundTracks(project, package, mapper, format, roots);

    MediaOpenOptions open;
    open.allowedDemuxers = audioFileDemuxers();
    open.stopToken = stop;
    const auto measures = measureTracks(project.audioTracks, package, open);
    if (!measures)
        return std::unexpected(measures.error());
    const auto plan = AudioTimelineEngine::derivePlan(project.audioTracks, project.clipSegments, mapper.sourceExtent(),
                                                      measures->assetDurations);
    const auto ducking = AudioMixer::duckingCurve(project.audioTracks, project.audioDuckingSettings, mapper,
                                                  measures->assetDurations, measures->envelopes,
                                                  plan.effectiveClipsByTrackID);

    impl->leftOut = measures->unreadable;
    for (const AudioTrack& track : project.audioTracks) {
        if (stop.stop_requested())
            return std::unexpected(cancelled());
        const auto duration = measures->assetDurations.find(track.id);
        if (duration == measures->assetDurations.end())
            continue;
        const auto probed = probeTrack(track, package, open);
        if (!probed || !probed->second.hasTrack(MediaType::audio)) {
            if (!track.isMuted && !stop.stop_requested())
                impl->leftOut.push_back(LeftOutAudioTrack{track.id, trackName(track),
                                                          probed ? "Its file has no sound track." : probed.error()});
            continue;
        }
        if (auto source = placeTrack(track, probed->first, duration->second, mapper, plan, ducking, *measures, format)) {
            source->id = track.id;
            source->name = trackName(track);
            impl->tracks.push_back(std::move(*source));
        }
    }
    // A stop during the last probe made it look like a file that can't be read.
    if (stop.stop_requested())
        return std::unexpected(cancelled());
    if (impl->tracks.empty() && clicks.empty() && keys.empty())
        return std::unexpected(MixerError{MixerError::Kind::noAudioTracks, {}, impl->leftOut});

    for (auto* placements : {&clicks, &keys}) {
        for (auto& placement : *placements) {
            const std::int64_t frames = std::int64_t(placement.sound->samples.size()) / format.channelCount;
            impl->sounds.push_back(PlacedSound{std::move(placement.sound), frameAt(placement.timelineTime, format.sampleRate),
                                               frames, placement.volume});
        }
    }
    std::stable_sort(impl->sounds.begin(), impl->sounds.end(),
                     [](const PlacedSound& a, const PlacedSound& b) { return a.startFrame < b.startFrame; });
    return AudioMixdown(std::move(impl));
}

std::expected<std::size_t, MixerError> AudioMixdown::render(std::span<float> block)
{
    Impl& impl = *m_impl;
    if (impl.stopToken.stop_requested())
        return std::unexpected(cancelled());
    const std::size_t channels = std::size_t(impl.format.channelCount);
    const std::size_t frames =
        std::size_t(std::min<std::int64_t>(std::int64_t(block.size() / channels), impl.frameCount - impl.position));
    if (frames == 0)
        return 0;
    float* mix = block.data();
    std::fill_n(mix, frames * channels, 0.0f);
    if (impl.trackMix.size() < frames * channels) {
        impl.trackMix.resize(frames * channels);
        impl.gains.resize(frames);
    }
    for (TrackSource& track : impl.tracks)
        impl.renderTrack(track, mix, impl.position, frames);
    if (impl.stopped)
        return std::unexpected(MixerError{MixerError::Kind::trackFailed, impl.stopped->reason, {*impl.stopped}});
    impl.renderSounds(mix, impl.position, frames);
    impl.limiter->process(mix, frames);
    impl.position += std::int64_t(frames);
    return frames;
}

} // namespace pal
