#pragma once
// Runs one export of a project at a time on a worker thread and publishes its progress and outcome.
// The file is written beside its destination under a hidden temporary name and moved into place
// only when the export succeeds, so a failed or cancelled export leaves no partial file and never
// takes away a file that was there before it; should the process die on the way, the next launch
// removes the hidden file (ExportScratch). Main thread only, except where said.

#include "export/ExportOutcome.h"
#include "export/ExportSettings.h"
#include "project/RecordingProject.h"

#include <QObject>

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>
#include <variant>

namespace pal {

struct ExportState {
    struct Idle {
        bool operator==(const Idle&) const = default;
    };
    struct Exporting {
        double progress = 0;
        bool operator==(const Exporting&) const = default;
    };
    struct Finished {
        ExportResult result;
        bool operator==(const Finished&) const = default;
    };
    struct Failed {
        std::string message;
        bool operator==(const Failed&) const = default;
    };
    struct Cancelled {
        bool operator==(const Cancelled&) const = default;
    };
    std::variant<Idle, Exporting, Finished, Failed, Cancelled> value;

    template <typename Case>
    bool is() const { return std::holds_alternative<Case>(value); }
    template <typename Case>
    const Case* as() const { return std::get_if<Case>(&value); }
    bool operator==(const ExportState&) const = default;
};

// One pipeline run: writes the project to the configuration's output path, reporting progress,
// stopping with `cancelled` when the token asks. Runs on the coordinator's worker thread.
using ExportPipelineRunner = std::function<std::expected<ExportResult, ExportPipelineError>(
    const RecordingProject& project, const std::filesystem::path& package, const ExportConfiguration& configuration,
    const ExportProgressCallback& onProgress, std::stop_token stopToken)>;

class ExportCoordinator : public QObject {
    Q_OBJECT
public:
    static constexpr std::string_view failureMessage = "Export failed. Check disk space and try again.";
    // What the user is told: the cause when it is known (a missing folder, a read-only or full disk,
    // no permission), else failureMessage.
    static std::string failureMessageFor(const ExportPipelineError& error);

    explicit ExportCoordinator(ExportPipelineRunner runner, QObject* parent = nullptr);
    // Cancels a running export and waits for its worker, which stops within a frame.
    ~ExportCoordinator() override;

    const ExportState& state() const { return m_state; }

    // Only from `idle`: exports to the configuration's output with the format's extension.
    void start(RecordingProject project, std::filesystem::path package, ExportConfiguration configuration);
    // Asks the running export to stop; the state turns `cancelled` when it has.
    void cancel();
    // From an outcome back to `idle`.
    void reset();
    // Raises the progress of a running export (never lowers it, never above 1).
    void updateProgress(double progress);

    // Blocks until the worker of the last export has ended (its outcome may still be queued).
    void waitForWorker();

signals:
    void stateChanged();

private:
    void setState(ExportState state);

    ExportPipelineRunner m_runner;
    ExportState m_state;
    std::jthread m_worker;
};

} // namespace pal
