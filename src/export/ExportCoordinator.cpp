#include "export/ExportCoordinator.h"

#include "export/ExportProgressThrottler.h"
#include "export/ExportScratch.h"
#include "platform/log/AppLog.h"
#include "project/Uuid.h"

#include <QMetaObject>
#include <QPointer>

#include <system_error>

namespace pal {
namespace {

// Hidden, beside the destination (so the final move is a rename on one file system), and unique.
std::filesystem::path stagingPathFor(const std::filesystem::path& destination)
{
    const std::string tag = Uuid::random().toString().substr(0, 8);
    return destination.parent_path() / ("." + destination.filename().string() + "." + tag + ".partial");
}

} // namespace

std::string ExportCoordinator::failureMessageFor(const ExportPipelineError& error)
{
    if (error.unreadableFile) {
        std::string name = std::filesystem::path(*error.unreadableFile).filename().string();
        if (name.empty())
            name = *error.unreadableFile;
        return "Export failed: “" + name + "” couldn't be read.";
    }
    if (!error.storage)
        return std::string(failureMessage);
    const StorageFailure& storage = *error.storage;
    std::string folder = storage.folder.filename().string();
    if (folder.empty())
        folder = storage.folder.string();
    // Short enough for the export button's one line and the panel's two.
    const std::string where = storage.temporaryFolder ? "the temporary folder" : "“" + folder + "”";
    switch (storage.problem) {
    case StorageProblem::missingFolder:
        return "Export failed: " + (storage.temporaryFolder ? where : "the folder " + where) + " is gone.";
    case StorageProblem::readOnly: return "Export failed: " + where + " is on a read-only disk.";
    case StorageProblem::noPermission: return "Export failed: no permission to write to " + where + ".";
    case StorageProblem::diskFull: return "Export failed: the disk of " + where + " is full.";
    case StorageProblem::other: break;
    }
    return std::string(failureMessage);
}

ExportCoordinator::ExportCoordinator(ExportPipelineRunner runner, QObject* parent)
    : QObject(parent), m_runner(std::move(runner))
{
}

ExportCoordinator::~ExportCoordinator()
{
    if (m_worker.joinable()) {
        m_worker.request_stop();
        m_worker.join();
    }
}

void ExportCoordinator::start(RecordingProject project, std::filesystem::path package, ExportConfiguration configuration)
{
    if (!m_state.is<ExportState::Idle>())
        return;
    setState({ExportState::Exporting{0}});
    configuration.outputURL = configuration.resolvedOutputURL();
    if (m_worker.joinable())
        m_worker.join();
    m_worker = std::jthread([this, runner = m_runner, project = std::move(project), package = std::move(package),
                             configuration = std::move(configuration)](std::stop_token stopToken) {
        auto throttler = std::make_shared<ExportProgressThrottler>();
        const ExportProgressCallback onProgress = [this, throttler](double progress) {
            if (const auto value = throttler->throttle(progress))
                QMetaObject::invokeMethod(this, [this, v = *value] { updateProgress(v); }, Qt::QueuedConnection);
        };
        const std::filesystem::path destination = configuration.outputURL;
        const std::filesystem::path staging = stagingPathFor(destination);
        // Dropped after the staging file is gone or moved into place.
        auto claim = ExportScratchClaim::claim(staging);
        if (!claim)
            AppLog::warning(LogCategory::exportRender, "Export scratch not recorded: %{public}s", {claim.error().message()});
        ExportConfiguration run = configuration;
        run.outputURL = staging;

        auto outcome = runner(project, package, run, onProgress, stopToken);
        if (outcome) {
            std::error_code moved;
            std::filesystem::rename(staging, destination, moved);
            if (moved)
                outcome = std::unexpected(ExportPipelineError{ExportPipelineError::Kind::fileSystem,
                                                              "the finished file could not be moved into place: "
                                                                  + moved.message()});
            else
                outcome->url = destination;
        }
        if (!outcome) {
            // Only what this run wrote goes; a file that was at the destination stays.
            std::error_code ignored;
            std::filesystem::remove(staging, ignored);
        }

        ExportState next;
        if (outcome) {
            next.value = ExportState::Finished{*outcome};
        } else if (outcome.error().kind == ExportPipelineError::Kind::cancelled) {
            next.value = ExportState::Cancelled{};
        } else {
            AppLog::error(LogCategory::exportRender, "Export failed: %{public}s", {outcome.error().description()});
            next.value = ExportState::Failed{failureMessageFor(outcome.error())};
        }
        const bool finished = outcome.has_value();
        QMetaObject::invokeMethod(
            this,
            [this, next = std::move(next), finished] {
                if (finished)
                    updateProgress(1.0);
                setState(next);
            },
            Qt::QueuedConnection);
    });
}

void ExportCoordinator::cancel()
{
    if (m_worker.joinable())
        m_worker.request_stop();
}

void ExportCoordinator::reset()
{
    if (m_state.is<ExportState::Finished>() || m_state.is<ExportState::Failed>() || m_state.is<ExportState::Cancelled>())
        setState({ExportState::Idle{}});
}

void ExportCoordinator::updateProgress(double progress)
{
    const auto* exporting = m_state.as<ExportState::Exporting>();
    if (!exporting)
        return;
    const double next = std::min(std::max(exporting->progress, progress), 1.0);
    if (next != exporting->progress)
        setState({ExportState::Exporting{next}});
}

void ExportCoordinator::waitForWorker()
{
    if (m_worker.joinable())
        m_worker.join();
}

void ExportCoordinator::setState(ExportState state)
{
    if (state == m_state)
        return;
    m_state = std::move(state);
    emit stateChanged();
}

} // namespace pal
