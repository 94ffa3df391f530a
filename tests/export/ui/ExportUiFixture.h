#pragma once
// What the export controls' tests share: a settings file of their own, the application state, a
// pipeline whose outcome the test chooses, a save dialog the test answers and a clipboard that
// records what it was given.

#include "appstate/AppState.h"
#include "appstate/RecentProjectStore.h"
#include "appstate/RecentProjectsModel.h"
#include "export/ExportSettingsStore.h"
#include "export/ui/ExportFlow.h"
#include "export/ui/QuickExportView.h"
#include "platform/system/NotificationCenter.h"
#include "platform/system/SettingsStore.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QDeadlineTimer>
#include <QPointer>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <atomic>
#include <fstream>
#include <memory>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

namespace pal::testing {

namespace fs = std::filesystem;

// A project whose edited timeline is `seconds` long: one piece over the whole trim range.
inline RecordingProject projectLasting(double seconds, double recorded = -1)
{
    RecordingProject project;
    project.source = {1920, 1080, 60};
    project.trimRange = {0, recorded > 0 ? recorded : seconds};
    ClipSegment piece;
    piece.id = Uuid::random();
    piece.sourceStart = 0;
    piece.sourceEnd = seconds;
    project.clipSegments = std::vector{piece};
    return project;
}

// A PNG file's bytes of one flat colour.
inline QByteArray flatPNG(QSize size, QColor color = Qt::darkGreen)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The pipeline's outcome, chosen by the test before it starts the export.
struct FakePipeline {
    enum class Outcome { finish, fail, waitForCancel };
    std::shared_ptr<std::atomic<Outcome>> outcome = std::make_shared<std::atomic<Outcome>>(Outcome::finish);
    std::shared_ptr<std::vector<ExportWarning>> warnings = std::make_shared<std::vector<ExportWarning>>();
    std::shared_ptr<std::vector<ExportConfiguration>> runs = std::make_shared<std::vector<ExportConfiguration>>();
    // What a finished run left out, and what a failed one found wrong with the disk.
    std::shared_ptr<std::vector<LeftOutAudioTrack>> leftOut = std::make_shared<std::vector<LeftOutAudioTrack>>();
    std::shared_ptr<std::optional<StorageFailure>> storage = std::make_shared<std::optional<StorageFailure>>();

    ExportPipelineRunner runner() const
    {
        return [outcome = outcome, warnings = *warnings, runs = runs, leftOut = leftOut, storage = storage](
                   const RecordingProject&, const fs::path&, const ExportConfiguration& configuration,
                   const ExportProgressCallback&, std::stop_token stop) -> std::expected<ExportResult, ExportPipelineError> {
            runs->push_back(configuration);
            std::ofstream(configuration.outputURL) << "exported";
            switch (outcome->load()) {
            case Outcome::finish: return ExportResult{configuration.outputURL, configuration.format, warnings, *leftOut};
            case Outcome::fail:
                return std::unexpected(ExportPipelineError{ExportPipelineError::Kind::writerFailed, "disk", *storage});
            case Outcome::waitForCancel:
                while (!stop.stop_requested())
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                return std::unexpected(ExportPipelineError{ExportPipelineError::Kind::cancelled, {}});
            }
            return std::unexpected(ExportPipelineError{});
        };
    }
};

// Runs the event loop until the coordinator leaves `exporting` and its outcome has arrived.
inline void waitForOutcome(ExportCoordinator& coordinator)
{
    const QDeadlineTimer deadline(60'000);
    while (coordinator.state().is<ExportState::Exporting>() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    coordinator.waitForWorker();
    QCoreApplication::processEvents();
}

// The quick-export window as the application shell makes it: a window titled "Quick Export" holding
// the panel, opened while the state has a quick-export session and closed when it ends; closing
// it ends the session.
class QuickExportTestWindow : public QObject {
public:
    QuickExportTestWindow(AppState& appState, ExportSettingsStore& settings, QuickExportServices services)
        : m_appState(appState)
        , m_settings(settings)
        , m_services(std::move(services))
    {
        connect(&appState, &AppState::quickExportSessionChanged, this, [this] {
            if (m_appState.quickExportSession())
                open();
            else if (m_window)
                m_window->close();
        });
    }
    ~QuickExportTestWindow() override { delete m_window; }

    QWidget* window() const { return m_window; }
    QuickExportView* panel() const { return m_window ? m_window->findChild<QuickExportView*>() : nullptr; }

private:
    void open()
    {
        if (!m_window) {
            m_window = new QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint);
            m_window->setAttribute(Qt::WA_DeleteOnClose);
            m_window->setWindowTitle(QStringLiteral("Quick Export"));
            auto* layout = new QVBoxLayout(m_window);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(new QuickExportView(m_appState, m_settings, m_services));
            connect(m_window, &QObject::destroyed, this, [this] {
                if (m_appState.quickExportSession())
                    m_appState.setQuickExportSession(std::nullopt);
            });
        }
        m_window->show();
    }

    AppState& m_appState;
    ExportSettingsStore& m_settings;
    QuickExportServices m_services;
    QPointer<QWidget> m_window;
};

class ExportUiFixture {
public:
    ExportUiFixture()
        : settingsFile(folder() / "settings.json")
        , exportSettings(settingsFile)
        , recents(RecentProjectStore(settingsFile, notifications))
        , appState(recents, false)
    {
        qputenv("XDG_CACHE_HOME", QByteArray::fromStdString((folder() / "cache").string()));
    }
    ~ExportUiFixture() { qunsetenv("XDG_CACHE_HOME"); }

    fs::path folder() const { return fs::path(m_folder.path().toStdString()); }

    // The services of the export actions, answering the save dialog with `saveAnswer` (nothing:
    // the dialog stays open until the test calls answerSave).
    ExportFlowServices services()
    {
        ExportFlowServices s;
        s.chooseSaveDestination = [this](const SaveDestinationRequest& request,
                                         std::function<void(std::optional<fs::path>)> answer) {
            saveRequests.push_back(request);
            pendingSaveAnswer = std::move(answer);
        };
        s.putFileOnClipboard = [this](const fs::path& file) {
            clipboard.push_back(file);
            return clipboardTakes;
        };
        return s;
    }
    void answerSave(std::optional<fs::path> path)
    {
        auto answer = std::move(pendingSaveAnswer);
        pendingSaveAnswer = nullptr;
        if (answer)
            answer(std::move(path));
    }

    QTemporaryDir m_folder;
    NotificationCenter notifications;
    SettingsStore settingsFile;
    ExportSettingsStore exportSettings;
    RecentProjectsModel recents;
    AppState appState;
    FakePipeline pipeline;
    std::vector<SaveDestinationRequest> saveRequests;
    std::function<void(std::optional<fs::path>)> pendingSaveAnswer;
    std::vector<fs::path> clipboard;
    bool clipboardTakes = true;
};

} // namespace pal::testing
