#include "editor/inspectors/overlays/MediaOverlayInspector.h"

#include "editor/inspectors/overlays/OverlayEdits.h"
#include "editor/inspectors/support/InspectorChrome.h"
#include "editor/inspectors/support/ReadoutFormats.h"
#include "editor/model/EditorViewModel.h"
#include "export/FrameImageRenderer.h"
#include "features/overlays/MediaOverlayEngine.h"
#include "features/overlays/MediaOverlayImport.h"
#include "features/overlays/MediaOverlayStore.h"
#include "platform/log/AppLog.h"
#include "project/PackagePath.h"

#include <QCoroFuture>
#include <QFile>
#include <QFileDialog>
#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <system_error>

namespace pal {
namespace {

namespace fs = std::filesystem;

// The file work of imports and captures runs on the pool. The coroutines await these futures by
// name: a future made inside the co_await expression is not a form the compiler handles safely.
QFuture<std::expected<ImportedOverlayMedia, OverlayMediaImportError>> copyingOverlayMedia(fs::path file, fs::path package)
{
    return QtConcurrent::run([file = std::move(file), package = std::move(package)] {
        return importOverlayMedia(file, package);
    });
}

// Appends the overlay of a file the package holds at timeline time `at`; its id.
Uuid appendMediaOverlay(EditorContext& context, const std::string& mediaPath, std::optional<double> movieSeconds,
                        double at)
{
    const MediaOverlay overlay =
        overlayedits::mediaOverlay(mediaPath, movieSeconds, context.document.project().mediaOverlays, at,
                                   context.viewModel.screenMapper().timelineDuration());
    context.document.modify([&](RecordingProject& project) { project.mediaOverlays.edit().push_back(overlay); });
    return overlay.id;
}

QFuture<std::expected<QByteArray, FrameImageRenderer::Error>> renderFrame(RecordingProject project, fs::path package, double at)
{
    return QtConcurrent::run([project = std::move(project), package = std::move(package), at] {
        return FrameImageRenderer::renderPNGData(project, package, ExportResolutionPreset::native, at);
    });
}

} // namespace

const QStringList& MediaOverlayInspector::allowedSuffixes()
{
    static const QStringList suffixes = [] {
        // Of the overlay media, pictures only in the formats the image readers here can open; movies
        // are read by our own decoders.
        QStringList list;
        const QList<QByteArray> readable = QImageReader::supportedImageFormats();
        for (const QString& suffix : overlayMediaSuffixes())
            if (MediaOverlayEngine::isVideoPath(("a." + suffix).toStdString()) || readable.contains(suffix.toLatin1()))
                list << suffix;
        return list;
    }();
    return suffixes;
}

QString MediaOverlayInspector::fileDialogFilter()
{
    QStringList patterns;
    for (const QString& suffix : allowedSuffixes())
        patterns << QStringLiteral("*.") + suffix;
    return QStringLiteral("Images and movies (%1)").arg(patterns.join(QLatin1Char(' ')));
}

void MediaOverlayInspector::addMediaOverlay(const std::string& mediaPath, std::optional<double> sourceDuration, double at)
{
    selectOverlay(appendMediaOverlay(m_context, mediaPath, sourceDuration, at));
}

void MediaOverlayInspector::setImportError(std::optional<QString> message)
{
    if (m_importError == message)
        return;
    m_importError = std::move(message);
    emit importErrorChanged();
    refresh();
}

QFileDialog* MediaOverlayInspector::importDialog() const { return qobject_cast<QFileDialog*>(m_importDialog.data()); }

void MediaOverlayInspector::openImporter()
{
    if (QFileDialog* open = importDialog()) {
        open->raise();
        return;
    }
    auto* dialog = new QFileDialog(window(), QStringLiteral("Import Media"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setNameFilter(fileDialogFilter());
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& file) {
        const fs::path path = file.toStdString();
        std::error_code error;
        if (!fs::is_regular_file(path, error) || !QFile(file).open(QIODevice::ReadOnly))
            handleImporterResult(std::unexpected("cannot read " + path.string()));
        else
            handleImporterResult(path);
    });
    m_importDialog = dialog;
    dialog->open();
}

void MediaOverlayInspector::handleImporterResult(const std::expected<fs::path, std::string>& result)
{
    if (result) {
        importFiles({*result});
        return;
    }
    AppLog::error(LogCategory::editor, "Overlay import failed: %{public}s", {result.error()});
    setImportError(QStringLiteral("Couldn't read that file."));
}

void MediaOverlayInspector::importFiles(const std::vector<fs::path>& files)
{
    setImportError(std::nullopt);
    ++m_pendingImports;
    runImports(files);
}

QCoro::Task<> MediaOverlayInspector::runImports(std::vector<fs::path> files)
{
    const QPointer<MediaOverlayInspector> self(this);
    for (const fs::path& file : files) {
        QCoro::Task<std::optional<QString>> importing = importOverlay(m_context, file, playhead(), [self](const Uuid& id) {
            if (self)
                self->selectOverlay(id);
        });
        std::optional<QString> message = co_await importing;
        if (!self)
            co_return;
        if (message) {
            setImportError(std::move(message));
            break;
        }
    }
    --m_pendingImports;
    emit importsFinished();
}

QCoro::Task<std::optional<QString>> MediaOverlayInspector::importOverlay(EditorContext& context, fs::path file, double at,
                                                                         std::function<void(const Uuid&)> onAdded)
{
    // The context lives as long as its document: the session owns both.
    const QPointer<ProjectDocument> document(&context.document);
    QFuture<std::expected<ImportedOverlayMedia, OverlayMediaImportError>> copying =
        copyingOverlayMedia(std::move(file), document->packagePath());
    const std::expected<ImportedOverlayMedia, OverlayMediaImportError> imported = co_await copying;
    if (!document)
        co_return std::nullopt; // the project was closed meanwhile
    if (!imported)
        co_return imported.error().message();
    const Uuid id = appendMediaOverlay(context, imported->mediaPath, imported->movieSeconds, at);
    if (onAdded)
        onAdded(id);
    co_return std::nullopt;
}

void MediaOverlayInspector::captureCurrentFrame()
{
    if (m_capturingFrame)
        return;
    m_capturingFrame = true;
    m_captureAction->setEnabled(false);
    runCapture();
}

QCoro::Task<> MediaOverlayInspector::runCapture()
{
    const QPointer<MediaOverlayInspector> self(this);
    // The capture works on the project as it is now; later edits don't reach it.
    const double at = playhead();
    QFuture<std::expected<QByteArray, FrameImageRenderer::Error>> rendering =
        renderFrame(m_context.document.project(), m_context.document.packagePath(), at);
    const std::expected<QByteArray, FrameImageRenderer::Error> png = co_await rendering;
    if (!self)
        co_return;
    if (!png) {
        AppLog::error(LogCategory::editor, "Frame capture failed: %{public}s", {FrameImageRenderer::describe(png.error())});
        setImportError(QStringLiteral("Couldn't capture the current frame."));
    } else {
        setImportError(addFrameOverlay(*png, at));
    }
    m_capturingFrame = false;
    m_captureAction->setEnabled(true);
    emit captureFinished();
}

std::optional<QString> MediaOverlayInspector::addFrameOverlay(const QByteArray& pngData, double at)
{
    const fs::path package = m_context.document.packagePath();
    const std::string name = overlayedits::capturedFrameFileName(at);
    std::error_code ignored;
    fs::create_directories(package / MediaOverlayStore::mediaFolderName, ignored);
    const auto fail = [](const std::string& why) {
        const MediaOverlayStore::StoreError error{MediaOverlayStore::StoreError::Kind::copyFailed, why};
        AppLog::error(LogCategory::editor, "Frame-overlay import failed: %{public}s", {error.description()});
        return QStringLiteral("Couldn't add that frame as an overlay.");
    };
    const auto folder = resolvePackagePath(package, std::string(MediaOverlayStore::mediaFolderName));
    if (!folder)
        return fail(describe(folder.error()));
    const fs::path destination = MediaOverlayStore::uniqueFileURL(name, *folder);
    QFile file(QString::fromStdString(destination.string()));
    // Never over a file that appeared meanwhile.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return fail(file.errorString().toStdString());
    const bool written = file.write(pngData) == pngData.size() && file.flush();
    file.close();
    if (!written || file.error() != QFileDevice::NoError) {
        const std::string why = file.errorString().toStdString();
        file.remove();
        return fail(why);
    }
    addMediaOverlay(std::string(MediaOverlayStore::mediaFolderName) + "/" + destination.filename().string(), std::nullopt, at);
    return std::nullopt;
}

} // namespace pal
