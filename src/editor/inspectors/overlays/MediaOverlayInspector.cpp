#include "editor/inspectors/overlays/MediaOverlayInspector.h"

#include "editor/inspectors/overlays/OverlayAddMenuChip.h"
#include "editor/inspectors/overlays/OverlayEdits.h"
#include "editor/inspectors/overlays/OverlayInspectorParts.h"
#include "editor/inspectors/support/InspectorChrome.h"
#include "editor/inspectors/support/MediaDropZone.h"
#include "editor/inspectors/support/ReadoutFormats.h"
#include "editor/model/EditorViewModel.h"
#include "editor/timeline/model/TimelineLabels.h"
#include "features/overlays/MediaOverlayEngine.h"
#include "features/overlays/OverlayFonts.h"
#include "ui/controls/ButtonStyles.h"
#include "ui/controls/GlassMenu.h"
#include "ui/controls/PanelSection.h"
#include "ui/controls/TextAndSymbol.h"
#include "ui/controls/ToggleRows.h"
#include "ui/tokens/SymbolIcons.h"
#include "ui/tokens/Theme.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

#include <algorithm>

namespace pal {
namespace {

using namespace overlayinspector;

constexpr int sectionSpacing = 26;
constexpr int layerSpacing = 8;
constexpr int rowSpacing = 3;

const QColor& errorRed()
{
    static const QColor red = QColor::fromRgbF(1.0f, 0.36f, 0.42f);
    return red;
}

OverlayKind kindOf(const MediaOverlay& overlay)
{
    if (!overlay.effect)
        return OverlayKind::media;
    if (std::holds_alternative<OverlayEffect::Highlight>(overlay.effect->value))
        return OverlayKind::highlight;
    if (std::holds_alternative<OverlayEffect::Blur>(overlay.effect->value))
        return OverlayKind::blur;
    return OverlayKind::text;
}

const MediaOverlay* findOverlay(const RecordingProject& project, const std::optional<Uuid>& id)
{
    if (!id)
        return nullptr;
    const auto found = std::ranges::find(project.mediaOverlays, *id, &MediaOverlay::id);
    return found != project.mediaOverlays.end() ? &*found : nullptr;
}

// A menu item's symbol in the menu's text colours; dimmed while the item is disabled.
QIcon menuSymbol(const QString& symbol)
{
    QIcon icon;
    for (const qreal ratio : {1.0, 2.0}) {
        icon.addPixmap(tintedSymbol(symbol, 16, Theme::textPrimary(), ratio), QIcon::Normal);
        icon.addPixmap(tintedSymbol(symbol, 16, Theme::textTertiary(), ratio), QIcon::Disabled);
    }
    return icon;
}

} // namespace

// What decides the controls of the Layers section; while it stays the same they stay.
struct MediaOverlayInspector::LayersShape {
    struct Row {
        Uuid id;
        std::string icon;
        std::string title;
        std::string subtitle;
        bool operator==(const Row&) const = default;
    };
    std::optional<QString> importError;
    std::vector<Row> rows;
    std::optional<Uuid> selected;
    bool operator==(const LayersShape&) const = default;
};

MediaOverlayInspector::MediaOverlayInspector(EditorContext& context, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_layout(new QVBoxLayout(this))
    , m_layersBody(column(0))
    , m_addMenu(new QMenu(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(sectionSpacing);

    m_importAction = m_addMenu->addAction(menuSymbol(QStringLiteral("photo.on.rectangle")), QStringLiteral("Import Media…"));
    connect(m_importAction, &QAction::triggered, this, &MediaOverlayInspector::openImporter);
    m_captureAction = m_addMenu->addAction(menuSymbol(QStringLiteral("camera.viewfinder")), QStringLiteral("Current Frame"));
    connect(m_captureAction, &QAction::triggered, this, &MediaOverlayInspector::captureCurrentFrame);
    m_addMenu->addSeparator();
    connect(m_addMenu->addAction(menuSymbol(QStringLiteral("textformat")), QStringLiteral("Text")), &QAction::triggered, this,
            [this] { addOverlay(OverlayEffect{OverlayEffect::Text{overlayedits::defaultTextStyle()}}); });
    connect(m_addMenu->addAction(menuSymbol(QStringLiteral("highlighter")), QStringLiteral("Highlight")), &QAction::triggered,
            this, [this] { addOverlay(OverlayEffect{OverlayEffect::Highlight{}}); });
    connect(m_addMenu->addAction(menuSymbol(QStringLiteral("eye.slash")), QStringLiteral("Blur Mask")), &QAction::triggered,
            this, [this] { addOverlay(OverlayEffect{OverlayEffect::Blur{overlayedits::defaultBlurStrength}}); });

    m_layout->addWidget(new PanelSection(QStringLiteral("Layers"), m_layersBody, new OverlayAddMenuChip(m_addMenu)));
    m_layout->addStretch(1);

    // A line about a refused file is old news once an overlay arrives, from here or from the stage.
    m_overlayCount = context.document.project().mediaOverlays.size();
    connect(&context.document, &ProjectDocument::projectChanged, this, [this] {
        const std::size_t count = m_context.document.project().mediaOverlays.size();
        const bool added = count > m_overlayCount;
        m_overlayCount = count;
        if (added && m_importError)
            setImportError(std::nullopt);
        else
            refresh();
    });
    connect(&context.selection, &EditorSelection::selectionChanged, this, [this](EditorSelection::Slot slot) {
        if (slot == EditorSelection::Slot::overlay)
            refresh();
    });
    refresh();
}

MediaOverlayInspector::~MediaOverlayInspector() = default;

double MediaOverlayInspector::playhead() const { return m_context.viewModel.currentTime(); }

double MediaOverlayInspector::timelineDuration() const { return m_context.viewModel.screenMapper().timelineDuration(); }

MediaOverlayInspector::LayersShape MediaOverlayInspector::layersShape() const
{
    LayersShape shape;
    shape.importError = m_importError;
    const RecordingProject& project = m_context.document.project();
    for (const MediaOverlay& overlay : overlayedits::layerOrder(project.mediaOverlays)) {
        const overlayedits::LayerLook look = overlayedits::layerLook(overlay);
        shape.rows.push_back({overlay.id, look.icon, look.title, timeline::timelineSecondsLabel(overlay.duration)});
    }
    shape.selected = m_context.selection.selectedOverlayID();
    return shape;
}

MediaOverlayInspector::EditingShape MediaOverlayInspector::editingShape() const
{
    const MediaOverlay* overlay = findOverlay(m_context.document.project(), m_context.selection.selectedOverlayID());
    if (!overlay)
        return {};
    EditingShape shape;
    shape.id = overlay->id;
    shape.kind = kindOf(*overlay);
    shape.entrance = overlayedits::phaseKind(*overlay, true);
    shape.exit = overlayedits::phaseKind(*overlay, false);
    if (shape.kind == OverlayKind::text) {
        const OverlayTextStyle style = overlayedits::shownTextStyle(*overlay);
        shape.typing = style.typing.has_value();
        shape.fontName = style.fontName;
        // Asked each time the sections are made: a family installed meanwhile loses its note.
        shape.fontInstalled = !style.fontName || style.fontName->empty() || isOverlayFontInstalled(*style.fontName);
    }
    return shape;
}

void MediaOverlayInspector::refresh()
{
    LayersShape layers = layersShape();
    if (!m_layersShape || !(*m_layersShape == layers)) {
        m_layersShape = std::make_unique<LayersShape>(std::move(layers));
        rebuildLayers(*m_layersShape);
    }
    // The editing sections show only while the selection names an overlay of the project.
    std::optional<EditingShape> editing;
    if (findOverlay(m_context.document.project(), m_context.selection.selectedOverlayID()))
        editing = editingShape();
    const bool same = editing ? m_editingShape && *m_editingShape == *editing : !m_editingShape;
    if (same)
        return;
    m_editingShape = editing ? std::make_unique<EditingShape>(std::move(*editing)) : nullptr;
    rebuildEditing(m_editingShape.get());
}

namespace {

// Takes a part of the panel out; it may be in the middle of reporting the change that led here.
void retire(QWidget*& widget)
{
    if (!widget)
        return;
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
    widget = nullptr;
}

} // namespace

void MediaOverlayInspector::rebuildLayers(const LayersShape& shape)
{
    retire(m_layersContent);
    m_layersContent = column(layerSpacing, m_layersBody);
    if (shape.importError)
        add(m_layersContent, caption(*shape.importError, errorRed()));
    const auto zone = [this](const QString& title, const QString& symbol, bool compact) {
        auto* dropZone = new MediaDropZone(title, symbol, allowedSuffixes(), true, compact);
        connect(dropZone, &MediaDropZone::picked, this, &MediaOverlayInspector::importFiles);
        return dropZone;
    };
    if (shape.rows.empty()) {
        add(m_layersContent, zone(QStringLiteral("Add images or video"), QStringLiteral("photo.on.rectangle"), false));
        add(m_layersContent, new InspectorNote(QStringLiteral("Or use Add for text, a highlight, or a blur mask.")));
    } else {
        add(m_layersContent, layerList(shape));
        add(m_layersContent, zone(QStringLiteral("Add more media"), QStringLiteral("plus.rectangle.on.rectangle"), true));
    }
    m_layersBody->layout()->addWidget(m_layersContent);
}

QWidget* MediaOverlayInspector::layerList(const LayersShape& shape)
{
    QWidget* list = column(rowSpacing);
    for (const LayersShape::Row& row : shape.rows) {
        auto* item = new SelectableRow(QString::fromStdString(row.icon), QString::fromStdString(row.title),
                                       QString::fromStdString(row.subtitle), shape.selected == row.id);
        connect(item, &QAbstractButton::clicked, this, [this, id = row.id] { selectOverlay(id); });
        add(list, item);
    }
    return list;
}

void MediaOverlayInspector::rebuildEditing(const EditingShape* selected)
{
    retire(m_editing);
    if (!selected)
        return;
    const EditingShape& shape = *selected;
    m_editing = column(sectionSpacing, this);
    add(m_editing, new InspectorSectionDivider);
    const DocumentBinding<MediaOverlay> overlay = overlayBinding(shape.id);
    add(m_editing, new PanelSection(QStringLiteral("Appearance"), appearanceSection(shape, overlay)));
    add(m_editing, new PanelSection(QStringLiteral("Animation"), animationSection(shape, overlay)));
    add(m_editing, new PanelSection(QStringLiteral("Stacking"), stackingSection(shape.id)));
    auto* remove = fullWidthLabel(QStringLiteral("Delete Overlay"), QStringLiteral("trash"), true);
    remove->setContentsMargins(0, 6, 0, 6);
    connect(remove, &QAbstractButton::clicked, this, [this, id = shape.id] { deleteOverlay(id); });
    add(m_editing, remove);
    // Under the Layers section, above the stretch.
    m_layout->insertWidget(1, m_editing);
}

void MediaOverlayInspector::selectOverlay(const Uuid& id)
{
    m_context.selection.clearSelections();
    m_context.selection.setSelected(EditorSelection::Slot::overlay, id);
}

DocumentBinding<MediaOverlay> MediaOverlayInspector::overlayBinding(const Uuid& id) const
{
    return DocumentBinding<MediaOverlay>::storing(
        m_context.document,
        [id](const RecordingProject& project) {
            const MediaOverlay* found = findOverlay(project, id);
            return found ? *found : overlayedits::placeholderOverlay(id);
        },
        [id](ProjectDocument& document, const MediaOverlay& value) {
            // A write for an overlay deleted meanwhile is dropped.
            if (!findOverlay(document.project(), id))
                return;
            document.modify([&](RecordingProject& project) {
                std::vector<MediaOverlay> overlays = project.mediaOverlays;
                const auto found = std::ranges::find(overlays, id, &MediaOverlay::id);
                *found = value;
                project.mediaOverlays = std::move(overlays);
            });
        });
}

void MediaOverlayInspector::appendOverlay(const MediaOverlay& overlay)
{
    m_context.document.modify([&](RecordingProject& project) {
        std::vector<MediaOverlay> overlays = project.mediaOverlays;
        overlays.push_back(overlay);
        project.mediaOverlays = std::move(overlays);
    });
    selectOverlay(overlay.id);
}

void MediaOverlayInspector::addOverlay(const OverlayEffect& effect)
{
    appendOverlay(overlayedits::effectOverlay(effect, m_context.document.project().mediaOverlays, playhead(), timelineDuration()));
}

void MediaOverlayInspector::moveOverlay(const Uuid& id, int step)
{
    m_context.document.modify([&](RecordingProject& project) {
        project.mediaOverlays = MediaOverlayEngine::moveLayer(id, step, project.mediaOverlays);
    });
}

void MediaOverlayInspector::deleteOverlay(const Uuid& id)
{
    if (!findOverlay(m_context.document.project(), id))
        return;
    m_context.document.modify([&](RecordingProject& project) {
        project.mediaOverlays = overlayedits::withoutOverlay(project.mediaOverlays, id);
    });
    if (m_context.selection.selectedOverlayID() == id)
        m_context.selection.setSelected(EditorSelection::Slot::overlay, std::nullopt);
}

QWidget* makeMediaOverlayInspector(EditorContext& context) { return new MediaOverlayInspector(context); }

} // namespace pal
