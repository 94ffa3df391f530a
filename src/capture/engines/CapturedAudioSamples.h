#pragma once
// What the engines that record sound share about a capture source: its chunks as the track writer
// takes them, and its stop, which blocks and so runs on the thread pool.

#include "capture/engines/ThreadPoolWork.h"
#include "platform/audio/AudioCaptureSource.h"
#include "platform/media/MediaTrackWriterBackend.h"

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
