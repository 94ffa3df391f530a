#pragma once
// One project open in the editor: its document, the view model that plays it, the selection and the
// screen state its parts share, and the context they are all made with. Made from a loaded package;
// closing saves what is pending and stops playback. Main thread only.

#include "editor/context/EditorContext.h"
#include "editor/context/EditorScreenState.h"
#include "editor/context/EditorSelection.h"
#include "editor/model/EditorViewModel.h"
#include "project/LoadedEditorProject.h"
#include "project/ProjectDocument.h"

#include <filesystem>
#include <memory>

namespace pal {

class EditorMediaServices;

struct EditorSessionServices {
    EditorSettings settings;
    NotificationCenter& notifications;
    Scheduler& scheduler;
    // The players and readers; the media layer's own when null.
    EditorMediaServices* media = nullptr;
    // What follows the playhead besides the pictures, and where click and key sounds play.
    EditorPlaybackFollowerFactory followers;
    AudioOutput* soundOutput = nullptr;
    // The document's delays (tests shorten or lengthen them).
    std::chrono::milliseconds autosaveDelay = ProjectDocument::editorAutosaveDelay;
    std::chrono::milliseconds checkpointDelay = ProjectDocument::editorCheckpointDelay;
};

class EditorSession {
public:
    EditorSession(LoadedEditorProject loaded, std::filesystem::path package, EditorSessionServices services);
    ~EditorSession();
    EditorSession(const EditorSession&) = delete;
    EditorSession& operator=(const EditorSession&) = delete;

    ProjectDocument& document() { return m_document; }
    EditorViewModel& viewModel() { return *m_viewModel; }
    EditorSelection& selection() { return m_selection; }
    EditorScreenState& screenState() { return m_screenState; }
    EditorContext& context() { return m_context; }
    const std::filesystem::path& packagePath() const { return m_document.packagePath(); }

    // Stops playback and the model's work; the parts must be gone first.
    void tearDown();

private:
    std::unique_ptr<EditorMediaServices> m_ownedMedia;
    ProjectDocument m_document;
    EditorSelection m_selection;
    EditorScreenState m_screenState;
    std::unique_ptr<EditorViewModel> m_viewModel;
    EditorContext m_context;
};

} // namespace pal
