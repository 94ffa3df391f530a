#include "editor/screen/EditorSession.h"

#include "editor/inspectors/support/RetiredMedia.h"
#include "editor/model/EditorMediaServices.h"

namespace pal {

namespace {

std::unique_ptr<EditorMediaServices> ownMediaUnlessGiven(EditorMediaServices* given)
{
    return given ? nullptr : makeEditorMediaServices();
}

} // namespace

EditorSession::EditorSession(LoadedEditorProject loaded, std::filesystem::path package, EditorSessionServices services)
    : m_ownedMedia(ownMediaUnlessGiven(services.media))
    , m_document(std::move(loaded.project), std::move(package), services.scheduler, services.autosaveDelay,
                 services.checkpointDelay)
    , m_screenState(m_selection)
    , m_viewModel(std::make_unique<EditorViewModel>(
          m_document, std::move(loaded.cursorEvents), std::move(loaded.keyboardEvents), std::move(loaded.warnings),
          EditorViewModelEnvironment{services.media ? *services.media : *m_ownedMedia, services.scheduler,
                                     std::move(services.followers), services.soundOutput}))
    , m_context{m_document,        *m_viewModel,           m_selection, m_screenState, services.settings,
                services.notifications, services.scheduler}
{
}

EditorSession::~EditorSession()
{
    tearDown();
    // Leaving by any way (another screen, another project, quitting) keeps the last edits; a failed
    // write is logged by the document.
    // Files the edits stopped using were kept for undo; with the history gone they can go, unless
    // the project on disk may still name them.
    if (m_document.saveForLeaving())
        removeRetiredPackageMedia(m_document);
}

void EditorSession::tearDown() { m_viewModel->tearDown(); }

} // namespace pal
