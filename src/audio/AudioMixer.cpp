#include "audio/AudioMixer.h"

#include "audio/AudioMixdown.h"

namespace pal::AudioMixer {

MixerError exportError(const AudioFileWriteError& error)
{
    switch (error.kind) {
    case AudioFileWriteError::Kind::stopped: return MixerError{MixerError::Kind::cancelled, {}};
    case AudioFileWriteError::Kind::cannotEncode:
        return MixerError{MixerError::Kind::exportFailed, std::string(cannotCreateExportMessage)};
    case AudioFileWriteError::Kind::writeFailed: break;
    }
    return MixerError{MixerError::Kind::exportFailed,
                      error.detail.empty() ? std::string(exportFailedMessage) : error.detail};
}

std::expected<MixReport, MixerError> mix(const RecordingProject& project, const std::filesystem::path& package,
                                    const TimelineMapper& mapper, const std::filesystem::path& output,
                                    const MixOptions& options)
{
    auto mixdown = AudioMixdown::prepare(project, package, mapper, options);
    if (!mixdown)
        return std::unexpected(mixdown.error());

    std::optional<MixerError> renderError;
    const double total = double(std::max<std::int64_t>(mixdown->frameCount(), 1));
    const AudioBlockSource source = [&](std::span<float> block) -> std::optional<std::size_t> {
        auto rendered = mixdown->render(block);
        if (!rendered) {
            renderError = rendered.error();
            return std::nullopt;
        }
        if (options.progress)
            options.progress(double(mixdown->position()) / total);
        return *rendered;
    };
    const AacOutputSettings settings{.formatID = aacFormatID,
                                     .sampleRate = double(options.format.sampleRate),
                                     .channelCount = options.format.channelCount,
                                     .encoderBitRate = exportBitRate};
    if (auto written = writeM4aAudioFile(output, settings, source); !written)
        return std::unexpected(renderError ? *renderError : exportError(written.error()));
    return MixReport{mixdown->leftOutTracks()};
}

} // namespace pal::AudioMixer
