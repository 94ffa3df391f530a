#pragma once
// The state behind the editor's copy-frame button: a click renders the finished frame at the
// playhead on the thread pool and puts it on the clipboard as a PNG; the outcome shows for 1.4 s,
// then the button is at rest again. Main thread only.

#include "export/ExportResolutionPreset.h"
#include "project/RecordingProject.h"
#include "project/Scheduler.h"

#include <QByteArray>
#include <QObject>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace pal {

class FrameCopyButtonModel : public QObject {
    Q_OBJECT
public:
    enum class CopyState { idle, copying, copied, failed };

    static constexpr std::chrono::milliseconds outcomeShownFor{1400};

    // Makes the frame's PNG bytes on a worker thread; the error's description goes to the log.
    using FrameRenderer = std::function<std::expected<QByteArray, std::string>(
        const RecordingProject& project, const std::filesystem::path& package, ExportResolutionPreset resolution,
        double timelineTime)>;

    // Without a renderer, the export's own frame renderer; without a scheduler, the main thread's timers.
    explicit FrameCopyButtonModel(FrameRenderer renderer = {}, Scheduler* scheduler = nullptr, QObject* parent = nullptr);

    CopyState state() const { return m_state; }
    // The button's symbol for the state.
    static QString symbol(CopyState state);

    // Copies the frame at timeline time t. Does nothing while a copy is under way.
    void copyFrame(RecordingProject project, std::filesystem::path package, ExportResolutionPreset resolution,
                   double timelineTime);

signals:
    void stateChanged();

private:
    void finish(std::uint64_t generation, std::expected<QByteArray, std::string> png);
    void setState(CopyState state);

    FrameRenderer m_renderer;
    Scheduler& m_scheduler;
    CopyState m_state = CopyState::idle;
    // Each copy's number: the return to rest clears only the outcome of its own copy, so a new
    // copy started while an earlier outcome shows is not cut short.
    std::uint64_t m_generation = 0;
    std::unique_ptr<ScheduledTask> m_reset;
};

} // namespace pal
