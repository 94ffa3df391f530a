#pragma once
// The Overlays tab of the editor's inspector: the project's overlays as a list of layers, topmost
// first, with the Add menu and the drop zones for pictures and movies; under the list, while one is
// selected, its appearance, animation and stacking and the button that deletes it. Every edit goes
// straight through the open document; the tab keeps only the line of the last failed import and
// whether a capture of the current frame runs.

#include "editor/context/EditorContext.h"
#include "editor/inspectors/support/DocumentBinding.h"
#include "project/MediaOverlay.h"

#include <QAction>
#include <QByteArray>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <QCoroTask>

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QFileDialog;
class QLabel;
class QMenu;
class QVBoxLayout;

namespace pal {

namespace overlayinspector {
struct EditingShape;
}

class MediaOverlayInspector : public QWidget {
    Q_OBJECT
public:
    explicit MediaOverlayInspector(EditorContext& context, QWidget* parent = nullptr);
    ~MediaOverlayInspector() override;

    // The file name extensions the file dialog and the drop zones take: pictures this program can
    // read, and movies.
    static const QStringList& allowedSuffixes();

    // Makes the overlay the editor's only selection.
    void selectOverlay(const Uuid& id);
    // The overlay of `id` as the editing sections read and write it. While the project has no such
    // overlay it reads a neutral one and writes nothing.
    DocumentBinding<MediaOverlay> overlayBinding(const Uuid& id) const;
    // Adds a text, highlight or blur overlay at the playhead and selects it.
    void addOverlay(const OverlayEffect& effect);
    // Moves the overlay a place up (+1) or down (-1) in the stacking order.
    void moveOverlay(const Uuid& id, int step);
    // Removes the overlay from the project; its file stays in the package.
    void deleteOverlay(const Uuid& id);

    // The file dialog's name filter: the suffixes above.
    static QString fileDialogFilter();
    // Brings a picked picture or movie in as a new overlay at timeline time `at`. The file is
    // copied into the package's media folder off the main thread and the copy is checked to be a
    // picture or movie this program can show (a movie's length is read from it); then the overlay
    // goes into the project as it is by then, written without closing the undo step, and `onAdded`
    // gets its id. Returns the line to show when it fails: nothing is added then and no copy is
    // left behind. The tab's own imports and the timeline's add button both come through here.
    static QCoro::Task<std::optional<QString>> importOverlay(EditorContext& context, std::filesystem::path file,
                                                             double at, std::function<void(const Uuid&)> onAdded);

    // Imports the files one after the other, each at the playhead of its turn; the first failure
    // shows its line and stops the rest.
    void importFiles(const std::vector<std::filesystem::path>& files);
    // What the file dialog gave: a file, or why none could be read.
    void handleImporterResult(const std::expected<std::filesystem::path, std::string>& result);
    // Adds an image or video file already in the package ("media/<name>") and selects it.
    void addMediaOverlay(const std::string& mediaPath, std::optional<double> sourceDuration, double playhead);
    // Renders the finished frame at the playhead off the main thread and adds it as a picture.
    void captureCurrentFrame();
    // Stores the frame's PNG bytes in the package's media folder and adds its overlay; the line to
    // show when it fails.
    std::optional<QString> addFrameOverlay(const QByteArray& pngData, double playhead);

    const std::optional<QString>& importError() const { return m_importError; }
    bool isCapturingFrame() const { return m_capturingFrame; }
    // Imports still under way.
    int pendingImports() const { return m_pendingImports; }
    // The items of the Add menu.
    QMenu* addMenu() const { return m_addMenu; }
    QAction* importAction() const { return m_importAction; }
    QAction* captureAction() const { return m_captureAction; }
    // The file dialog while "Import Media…" has it open.
    QFileDialog* importDialog() const;

signals:
    void importErrorChanged();
    void importsFinished();
    void captureFinished();

private:
    struct LayersShape;
    using EditingShape = overlayinspector::EditingShape;
    LayersShape layersShape() const;
    EditingShape editingShape() const;
    void refresh();
    void rebuildLayers(const LayersShape& shape);
    void rebuildEditing(const EditingShape* selected);
    void setImportError(std::optional<QString> message);
    void openImporter();
    QCoro::Task<> runImports(std::vector<std::filesystem::path> files);
    QCoro::Task<> runCapture();
    double playhead() const;
    double timelineDuration() const;
    void appendOverlay(const MediaOverlay& overlay);

    QWidget* layerList(const LayersShape& shape);
    QWidget* appearanceSection(const EditingShape& shape, const DocumentBinding<MediaOverlay>& overlay);
    QWidget* fontBlock(const EditingShape& shape, const DocumentBinding<MediaOverlay>& overlay);
    QWidget* animationSection(const EditingShape& shape, const DocumentBinding<MediaOverlay>& overlay);
    QWidget* phaseEditor(const QString& title, const EditingShape& shape, const DocumentBinding<MediaOverlay>& overlay,
                         bool entrance);
    QWidget* typingEditor(const EditingShape& shape, const DocumentBinding<MediaOverlay>& overlay);
    QWidget* stackingSection(const Uuid& id);

    EditorContext& m_context;
    QVBoxLayout* m_layout;
    QWidget* m_layersBody;
    QWidget* m_layersContent = nullptr;
    QWidget* m_editing = nullptr;
    std::unique_ptr<LayersShape> m_layersShape;
    std::unique_ptr<EditingShape> m_editingShape;
    QMenu* m_addMenu;
    QAction* m_importAction;
    QAction* m_captureAction;
    QPointer<QObject> m_importDialog;
    std::optional<QString> m_importError;
    std::size_t m_overlayCount = 0;
    bool m_capturingFrame = false;
    int m_pendingImports = 0;
};

// The factory the editor's inspector column calls for the Overlays tab.
QWidget* makeMediaOverlayInspector(EditorContext& context);

} // namespace pal
