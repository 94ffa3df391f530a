#include "capture/engines/AudioTrackRecorder.h"

#include "capture/engines/CapturedAudioSamples.h"
#include "capture/engines/MediaTrackWriterFutures.h"
#include "platform/log/AppLog.h"
#include "platform/media/MediaTrackWriterSettings.h"

#include <QCoroFuture>

namespace pal {

void logRuntimeError(std::string_view message, const std::string& reason)
{
    AppLog::error(LogCategory::audio, message, {reason});
}

AudioTrackRecorder::AudioTrackRecorder(std::string writerLabel, AudioCaptureFormat format)
    : m_format(format)
    , m_writer(std::move(writerLabel), MediaTrackOriginMode::externalOrigin)
{
}

AudioTrackRecorder::~AudioTrackRecorder()
{
    if (m_source)
        m_source->stop();
}

QCoro::Task<std::expected<std::string, CaptureInputError>> AudioTrackRecorder::start(SourceOpener open, ErrorNamer nameError,
                                                                                     std::filesystem::path outputPath)
{
    const std::uint64_t generation = m_generation;
    // Opening talks to the sound server and waits for its answers.
    auto opening = onThreadPool([open] { return open(); });
    co_await opening.done;
    AudioCaptureResult opened = opening.take();
    if (generation != m_generation)
        co_return std::unexpected(CaptureInputError{"cancelled"});
    if (!opened)
        co_return std::unexpected(nameError(opened.error()));
    std::shared_ptr<AudioCaptureSource> source = std::move(*opened);

    const auto settings = aacOutputSettings(m_format.channelCount, m_format.sampleRate);
    if (auto prepared = m_writer.prepare(outputPath, MediaTrackFileType::m4a, MediaTrackMediaType::audio, settings); !prepared)
        co_return std::unexpected(CaptureInputError{prepared.error().description()});

    AudioCaptureHandlers handlers;
    handlers.onChunk = [this](CapturedAudioChunk chunk) {
        if (keepBefore(chunk, m_endNs.load()))
            m_writer.append(writerSample(std::move(chunk)));
    };
    handlers.onFailure = [this](const std::string& reason) {
        m_sourceFailed = true;
        if (m_onFailure)
            m_onFailure(reason);
    };
    source->start(std::move(handlers));
    m_source = source;
    co_return source->description();
}

QCoro::Task<void> AudioTrackRecorder::stopSource()
{
    if (!m_source)
        co_return;
    QFuture<void> stopping = stopOnThreadPool(std::exchange(m_source, nullptr));
    co_await stopping;
}

QCoro::Task<std::expected<void, MediaTrackWriterError>> AudioTrackRecorder::stop(std::optional<HostTime> end)
{
    m_endNs = end.value_or(monotonicNow()).nanoseconds;
    auto stoppingSource = stopSource();
    co_await stoppingSource;
    // The file ends with the recording; one whose source went away ends where its sound did.
    const auto fileEnd = m_sourceFailed ? std::nullopt : std::optional(HostTime{m_endNs.load()});
    QFuture<std::expected<void, MediaTrackWriterError>> finishing = finishWriter(m_writer, fileEnd);
    co_await finishing;
    co_return finishing.result();
}

QCoro::Task<void> AudioTrackRecorder::cancel()
{
    ++m_generation;
    auto stoppingSource = stopSource();
    co_await stoppingSource;
    QFuture<void> cancelling = cancelWriter(m_writer);
    co_await cancelling;
}

} // namespace pal
