#include "export/FrameCopyCoordinator.h"

#include "export/ExportClipboard.h"
#include "export/FrameImageRenderer.h"
#include "platform/log/AppLog.h"

#include <QFuture>
#include <QGuiApplication>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace pal {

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
                  const bool taken = putPNGOnClipboard(*png);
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
