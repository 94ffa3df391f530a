#pragma once
// Turning a stopped recording's package into a project. The coordinator drives finalization only
// through this interface: it hands over the snapshot, may cancel, and applies the outcome.

#include "recording/RecordingFinalizationSnapshot.h"

#include <QCoroTask>

#include <expected>
#include <stop_token>
#include <string>

namespace pal {

struct RecordingFinalizationError {
    enum class Kind {
        cancelled, // the cancellation was seen at one of finalization's checks
        failed,    // any other reason; the package keeps its recovery manifest
    };
    Kind kind = Kind::failed;
    std::string detail; // the failing step's own words ("The media file is missing.")

    std::string description() const { return kind == Kind::cancelled ? "Finalization was cancelled." : detail; }
    bool operator==(const RecordingFinalizationError&) const = default;
};

class RecordingFinalizing {
public:
    using Outcome = std::expected<RecordingFinalizationResult, RecordingFinalizationError>;

    virtual ~RecordingFinalizing() = default;

    // Called on the main thread and resumes there. Finalizations run one at a time; their work is done
    // off the main thread. A stop requested on `cancellation` ends the finalization with `cancelled` at
    // its next check; nothing written until then is rolled back.
    virtual QCoro::Task<Outcome> finalize(RecordingFinalizationSnapshot snapshot, std::stop_token cancellation) = 0;
};

} // namespace pal
