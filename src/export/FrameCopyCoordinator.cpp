#include "export/FrameCopyCoordinator.h"

#include "export/FrameImageRenderer.h"
#include "platform/log/AppLog.h"

#include <QClipboard>
#include <QFuture>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace pal {
namespace {

// Puts the bytes on the clipboard; false when it didn't take them (no clipboard, or another
// client kept the selection).
bool putOnClipboard(const QByteArray& png)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    auto* data = new QMimeData;
    data->setData(FrameCopyCoordinator::pngMimeType, png);
    clipboard->setMimeData(data);
    const QMimeData* now = clipboard->mimeData();
    return now && now->data(FrameCopyCoordinator::pngMimeType) == png;
}

} // namespace

QString FrameCopyCoordinator::failureText()
{
    return QStringLiteral("Couldn't copy the frame.");
}

FrameCopyCoordinator::FrameCopyCoordinator(QObject* parent)
    : QObject(parent)
{
}

void FrameCopyCoordinator::resetToIdle()
{
    setState({});
}

void FrameCopyCoordinator::copyFrame(RecordingProject project, std::filesystem::path package,
                                     ExportResolutionPreset resolution, double timelineTime)
{
    if (m_state.phase == FrameCopyState::Phase::copying)
        return;
    setState({FrameCopyState::Phase::copying, {}});

    auto work = QtConcurrent::run([project = std::move(project), package = std::move(package), resolution,
                                   timelineTime] {
        return FrameImageRenderer::renderPNGData(project, package, resolution, timelineTime);
    });
    // The answer runs on the main thread under the application, which outlives any editor.
    work.then(QCoreApplication::instance(),
              [self = QPointer<FrameCopyCoordinator>(this)](std::expected<QByteArray, FrameImageRenderer::Error> png) {
                  if (!png) {
                      AppLog::error(LogCategory::exportRender, "Frame copy failed: %{public}s",
                                    {FrameImageRenderer::describe(png.error())});
                      if (self)
                          self->setState(FrameCopyState::failed(failureText()));
                      return;
                  }
                  const bool taken = putOnClipboard(*png);
                  if (self)
                      self->setState(taken ? FrameCopyState{FrameCopyState::Phase::copied, {}}
                                           : FrameCopyState::failed(failureText()));
              });
}

void FrameCopyCoordinator::setState(FrameCopyState state)
{
    m_state = std::move(state);
    emit stateChanged();
}

} // namespace pal
