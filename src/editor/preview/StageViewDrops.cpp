#include "editor/preview/StageView.h"

#include "editor/context/EditorContext.h"
#include "editor/inspectors/support/ClipboardImports.h"
#include "editor/model/EditorViewModel.h"
#include "editor/preview/StageMediaImport.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

namespace pal {
namespace {

constexpr auto mediaErrorShownFor = std::chrono::milliseconds(6000);

} // namespace

// ---- Files dropped or pasted --------------------------------------------------------------

namespace {

std::vector<std::filesystem::path> localFiles(const QList<QUrl>& urls)
{
    std::vector<std::filesystem::path> files;
    for (const QUrl& url : urls)
        if (url.isLocalFile())
            files.emplace_back(url.toLocalFile().toStdString());
    return files;
}

} // namespace

void StageView::dragEnterEvent(QDragEnterEvent* event)
{
    if (!event->mimeData()->hasUrls() || localFiles(event->mimeData()->urls()).empty())
        return;
    event->acceptProposedAction();
    m_dropTargeted = true;
    update();
}

void StageView::dragLeaveEvent(QDragLeaveEvent*)
{
    m_dropTargeted = false;
    update();
}

void StageView::dropEvent(QDropEvent* event)
{
    m_dropTargeted = false;
    update();
    const auto files = localFiles(event->mimeData()->urls());
    if (files.empty())
        return;
    event->acceptProposedAction();
    addMediaFiles(files);
}

void StageView::addMediaFiles(const std::vector<std::filesystem::path>& files)
{
    auto& model = m_context.viewModel;
    const auto result = addOverlayMedia(m_context.document, files, playhead(), model.screenMapper().timelineDuration());
    if (!result.added.empty()) {
        m_context.selection.setSelected(EditorSelection::Slot::overlay, result.added.back());
        m_context.screen.showInspectorTab(InspectorTab::overlays);
    }
    showMediaError(result.error);
}

void StageView::paste()
{
    const PastedFiles pasted = pastedFiles(QApplication::clipboard()->mimeData(), true);
    if (pasted.files.empty()) {
        showMediaError(pasted.error.isEmpty() ? nothingToPasteNotice() : pasted.error);
        return;
    }
    addMediaFiles(pasted.files);
}

// Ctrl+V pastes onto the stage while the pointer is over it, wherever the keyboard focus is.
void StageView::enterEvent(QEnterEvent* event)
{
    if (m_role == Role::editing)
        qApp->installEventFilter(this);
    QWidget::enterEvent(event);
}

void StageView::leaveEvent(QEvent* event)
{
    qApp->removeEventFilter(this);
    QWidget::leaveEvent(event);
}

bool StageView::eventFilter(QObject* watched, QEvent* event)
{
    if (isVisible() && isPasteForPlaceUnderPointer(event)) {
        paste();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void StageView::showMediaError(QString error)
{
    m_mediaError = std::move(error);
    if (!m_mediaError.isEmpty())
        m_mediaErrorTimer->start(mediaErrorShownFor);
    update();
}

} // namespace pal
