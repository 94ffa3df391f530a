#pragma once
// Where the recording coordinator stands: idle, preparing, counting down, recording, paused,
// stopping, finalizing, finished or failed. The recorder, the floating indicator and the quit path
// all decide what to show and allow from this one value.

#include "recording/RecordingCompletionReport.h"

#include <filesystem>
#include <optional>
#include <string>
#include <variant>

namespace pal {

struct RecordingLifecycleState {
    struct Idle {
        bool operator==(const Idle&) const = default;
    };
    struct Preparing {
        bool operator==(const Preparing&) const = default;
    };
    struct Countdown {
        int secondsRemaining = 0;
        bool operator==(const Countdown&) const = default;
    };
    struct Recording {
        double elapsed = 0; // seconds since the first frame, paused stretches left out
        bool operator==(const Recording&) const = default;
    };
    struct Paused {
        double elapsed = 0;
        bool operator==(const Paused&) const = default;
    };
    struct Stopping {
        bool operator==(const Stopping&) const = default;
    };
    struct Finalizing {
        bool operator==(const Finalizing&) const = default;
    };
    struct Finished {
        std::filesystem::path projectURL;
        // Absent for a recording without issues: "no report" and "an empty report" are different values.
        std::optional<RecordingCompletionReport> report;
        bool operator==(const Finished&) const = default;
    };
    struct Failed {
        std::string message; // shown to the user as it stands
        bool operator==(const Failed&) const = default;
    };

    std::variant<Idle, Preparing, Countdown, Recording, Paused, Stopping, Finalizing, Finished, Failed> value;

    template <class Case>
    bool is() const { return std::holds_alternative<Case>(value); }
    template <class Case>
    const Case* as() const { return std::get_if<Case>(&value); }

    // "countdown(2)", "recording(1.5)", "failed(Couldn't …)": for logs and test messages.
    std::string description() const;

    bool operator==(const RecordingLifecycleState&) const = default;
};

} // namespace pal
