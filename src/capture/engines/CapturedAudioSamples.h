#pragma once
// What the engines that record sound share about a capture source: its chunks as the track writer
// takes them, and its stop, which blocks and so runs on the thread pool.

#include "capture/engines/ThreadPoolWork.h"
#include "platform/audio/AudioCaptureSource.h"
#include "platform/media/MediaTrackWriterBackend.h"

#include <cstdint>
#include <memory>
#include <utility>

namespace pal {

// One sample per chunk, stamped with its first frame.
inline MediaTrackWriterSample writerSample(CapturedAudioChunk chunk)
{
    MediaTrackWriterSample sample;
    sample.presentationTimeNs = chunk.timeNs;
    sample.decodeTimeNs = chunk.timeNs;
    sample.payload = std::make_shared<const MediaTrackWriterPayload>(
        MediaTrackWriterAudioChunk{chunk.channelCount, chunk.sampleRate, std::move(chunk.interleaved)});
    return sample;
}

// Cuts the chunk at endNs (CLOCK_MONOTONIC nanoseconds); false when none of it comes before.
inline bool keepBefore(CapturedAudioChunk& chunk, std::int64_t endNs)
{
    if (chunk.timeNs >= endNs || chunk.sampleRate <= 0 || chunk.channelCount <= 0)
        return false;
    const auto channels = std::size_t(chunk.channelCount);
    const std::int64_t seconds = (endNs - chunk.timeNs) / 1'000'000'000;
    const std::int64_t rest = (endNs - chunk.timeNs) % 1'000'000'000;
    const auto frames = std::size_t(seconds * chunk.sampleRate + rest * chunk.sampleRate / 1'000'000'000);
    if (frames * channels < chunk.interleaved.size())
        chunk.interleaved.resize(frames * channels);
    return !chunk.interleaved.empty();
}

// Stopping waits for sound still on its way and for the source's thread to end.
inline QFuture<void> stopOnThreadPool(std::shared_ptr<AudioCaptureSource> source)
{
    return onThreadPool([source = std::move(source)] {
               source->stop();
               return true;
           })
        .done;
}

} // namespace pal
