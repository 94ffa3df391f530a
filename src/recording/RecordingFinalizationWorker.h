#pragma once
// Turns the package of a stopped recording into a finished project: checks the screen movie, keeps
// the optional media that are usable, writes the recorded events to their files, assembles the
// project with its automatic zooms, typing suggestions, captured audio tracks and (with a camera and
// a microphone) camera pieces, saves project.json and only then removes recovery.json. A failure
// before the save keeps recovery.json, so the package stays open to crash recovery.

#include "recording/RecordingFinalizing.h"

#include <memory>

class QThreadPool;

namespace pal {

class RecordingFinalizationWorker final : public RecordingFinalizing {
public:
    RecordingFinalizationWorker();
    ~RecordingFinalizationWorker() override; // waits for a finalization that is running

    // Runs finalizeNow on the worker's own thread, one finalization at a time.
    QCoro::Task<Outcome> finalize(RecordingFinalizationSnapshot snapshot, std::stop_token cancellation) override;

    // The whole finalization on the calling thread. Blocks for as long as reading the media takes.
    static Outcome finalizeNow(const RecordingFinalizationSnapshot& snapshot, std::stop_token cancellation = {});

private:
    std::unique_ptr<QThreadPool> m_thread;
};

} // namespace pal
