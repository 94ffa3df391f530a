#include "export/ui/CopyFrameButtonModel.h"

#include "export/ExportClipboard.h"
#include "export/FrameImageRenderer.h"
#include "platform/log/AppLog.h"

#include <QCoreApplication>
#include <QFuture>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace pal {

FrameCopyButtonModel::FrameCopyButtonModel(FrameRenderer renderer, Scheduler* scheduler, QObject* parent)
    : QObject(parent)
    , m_renderer(std::move(renderer))
    , m_scheduler(scheduler ? *scheduler : mainThreadScheduler())
{
    if (!m_renderer)
        m_renderer = [](const RecordingProject& project, const std::filesystem::path& package,
                        ExportResolutionPreset resolution, double time) -> std::expected<QByteArray, std::string> {
            auto png = FrameImageRenderer::renderPNGData(project, package, resolution, time);
            if (!png)
                return std::unexpected(FrameImageRenderer::describe(png.error()));
            return *png;
        };
}

QString FrameCopyButtonModel::symbol(CopyState state)
{
    switch (state) {
    case CopyState::idle:
    case CopyState::copying: return QStringLiteral("doc.on.doc");
    case CopyState::copied: return QStringLiteral("checkmark");
    case CopyState::failed: return QStringLiteral("exclamationmark.triangle");
    }
    return {};
}

void FrameCopyButtonModel::copyFrame(RecordingProject project, std::filesystem::path package,
                                     ExportResolutionPreset resolution, double timelineTime)
{
    if (m_state == CopyState::copying)
        return;
    const std::uint64_t generation = ++m_generation;
    m_reset.reset();
    setState(CopyState::copying);
    auto work = QtConcurrent::run([renderer = m_renderer, project = std::move(project), package = std::move(package),
                                   resolution, timelineTime] {
        return renderer(project, package, resolution, timelineTime);
    });
    work.then(this, [this, generation](std::expected<QByteArray, std::string> png) {
        finish(generation, std::move(png));
    });
}

void FrameCopyButtonModel::finish(std::uint64_t generation, std::expected<QByteArray, std::string> png)
{
    if (!png) {
        AppLog::error(LogCategory::editor, "Copy current frame failed: %{public}s", {png.error()});
        setState(CopyState::failed);
    } else if (!putPNGOnClipboard(*png)) {
        // X11 gives no answer to a write, so a clipboard that did not take the frame shows as a failure.
        AppLog::error(LogCategory::editor, "Copy current frame failed: %{public}s", {"the clipboard did not take the image"});
        setState(CopyState::failed);
    } else {
        setState(CopyState::copied);
    }
    m_reset = m_scheduler.schedule(outcomeShownFor, [this, generation] {
        if (generation == m_generation)
            setState(CopyState::idle);
    });
}

void FrameCopyButtonModel::setState(CopyState state)
{
    m_state = state;
    emit stateChanged();
}

} // namespace pal
