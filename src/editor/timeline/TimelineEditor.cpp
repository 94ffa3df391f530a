#include "editor/timeline/TimelineEditor.h"

#include "editor/context/EditorContext.h"
#include "editor/inspectors/overlays/MediaOverlayInspector.h"
#include "editor/model/EditorViewModel.h"
#include "editor/timeline/KeyRowLayers.h"
#include "editor/timeline/LanePainting.h"
#include "editor/timeline/TimelineLanesView.h"
#include "editor/timeline/TimelinePanel.h"
#include "editor/timeline/TypingPopover.h"
#include "editor/timeline/model/OverlayLaneEdits.h"
#include "editor/timeline/model/TimelineSnapTargets.h"
#include "editor/timeline/model/ZoomLaneEdits.h"
#include "project/ProjectDocument.h"
#include "ui/tokens/Theme.h"

#include <QCoroTask>
#include <QFileDialog>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace pal::timeline {

using Slot = EditorSelection::Slot;

namespace {

// A press on an empty stretch of the Zoom row: a click clears the selection; a drag of at least
// four points draws a zoom over the span it covers.
class ZoomDrawGesture final : public LaneGesture {
public:
    ZoomDrawGesture(TimelineEditor& editor, std::function<void()> clearSelection, TimelineGeometry geometry,
                    double trackHeight, QPointF pressAt)
        : m_editor(editor)
        , m_clearSelection(std::move(clearSelection))
        , m_geometry(geometry)
        , m_trackHeight(trackHeight)
        , m_pressAt(pressAt)
    {
    }

    LaneFeedback moveTo(QPointF at) override
    {
        if (!m_start) {
            if (QLineF(m_pressAt, at).length() < zoomlane::drawStartDistance)
                return {};
            m_start = zoomlane::draftTime(m_pressAt.x(), m_geometry);
        }
        m_end = zoomlane::draftTime(at.x(), m_geometry);
        return {};
    }

    LaneFeedback finish() override
    {
        const auto start = std::exchange(m_start, std::nullopt);
        const auto end = std::exchange(m_end, std::nullopt);
        if (!start || !end) {
            if (m_clearSelection)
                m_clearSelection();
            return {};
        }
        m_editor.drawZoom(*start, *end);
        return {};
    }

    void paint(QPainter& painter) const override
    {
        if (!m_start || !m_end)
            return;
        const auto x = [&](double t) {
            return m_geometry.duration > 0 ? (t - m_geometry.origin) / m_geometry.duration * m_geometry.width : 0.0;
        };
        const double lo = x(std::min(*m_start, *m_end));
        const double hi = x(std::max(*m_start, *m_end));
        const double width = std::max(hi - lo, 2.0);
        const double height = m_trackHeight - 6;
        const QRectF rect(lo, m_trackHeight / 2 - height / 2, width, height);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(rect, 8, 8);
        painter.fillPath(path, QColor::fromRgbF(1.0, 0.49, 0.325, 0.9));
        QPainterPath inner;
        inner.addRoundedRect(rect.adjusted(0.75, 0.75, -0.75, -0.75), 7.25, 7.25);
        painter.setPen(QPen(QColor::fromRgbF(0.702, 0.616, 0.988), 1.5));
        painter.drawPath(inner);
        painter.restore();
    }

private:
    TimelineEditor& m_editor;
    std::function<void()> m_clearSelection;
    TimelineGeometry m_geometry;
    double m_trackHeight;
    QPointF m_pressAt;
    std::optional<double> m_start;
    std::optional<double> m_end;
};

} // namespace

TimelineEditor::TimelineEditor(EditorContext& context, TimelinePanel& panel)
    : QObject(&panel)
    , m_context(context)
    , m_panel(panel)
{
}

TimelineEditor::~TimelineEditor()
{
    delete m_popover;
    delete m_fileDialog;
    delete m_importError;
}

bool TimelineEditor::isImportingOverlay() const { return m_fileDialog != nullptr; }
QFileDialog* TimelineEditor::overlayFileDialog() const { return m_fileDialog; }
QMessageBox* TimelineEditor::importErrorMessage() const { return m_importError; }
TypingPopover* TimelineEditor::typingPopover() const { return m_popover; }

TimelineEditing TimelineEditor::hooks()
{
    TimelineEditing e;
    ProjectDocument& document = m_context.document;
    EditorViewModel& model = m_context.viewModel;
    const auto clear = [this] { m_context.screen.clearSelection(); };
    e.changeZoom = [this](const ZoomEvent& zoom) { changeZoom(zoom); };
    e.endZoomDrag = [&document] { document.commitCheckpoint(); };
    e.zoomMenu = [this](const ZoomEvent& zoom) { return std::optional(zoomMenu(zoom)); };
    e.pressEmptyZoomRow = [this, clear](QPointF at) -> std::unique_ptr<LaneGesture> {
        return std::make_unique<ZoomDrawGesture>(*this, clear, m_panel.geometry(), TimelineLayout::editTrackHeight, at);
    };
    e.addZoomAtPlayhead = [this] { addZoomAtPlayhead(); };
    e.changeOverlay = [this](const MediaOverlay& overlay) { changeOverlay(overlay); };
    e.endOverlayDrag = [&document] { document.commitCheckpoint(); };
    e.overlayMenu = [this](const MediaOverlay& overlay) { return std::optional(overlayMenu(overlay)); };
    e.beginOverlayImport = [this] { beginOverlayImport(); };
    e.makeShortcutsLane = [this, clear, &model, &document](double height) {
        ShortcutsLaneHooks hooks;
        hooks.badges = [&model, &document](const TimelineGeometry& geometry) {
            return shortcutrow::badges(model.keyboardEvents(), document.project().keyboardOverlaySettings,
                                       model.screenMapper(), geometry);
        };
        hooks.toggle = [this](const Uuid& id) { toggleShortcutLabel(id); };
        hooks.hideAll = [this](const std::string& label) { hideAllShortcuts(label); };
        hooks.clearSelection = clear;
        return std::make_unique<ShortcutsLaneLayer>(std::move(hooks), height);
    };
    e.makeTypingLane = [this, clear, &model, &document](double height) {
        TypingLaneHooks hooks;
        hooks.blocks = [&model, &document](const TimelineGeometry& geometry) {
            return typingrow::blocks(typingrow::pending(document.project()), model.screenMapper(), geometry);
        };
        hooks.isSelected = [this](const typingrow::Block& block) {
            return typingrow::isSelected(block, m_typingID, m_typingStart);
        };
        hooks.select = [this](const typingrow::Block& block) { selectTypingBlock(block); };
        hooks.clearSelection = clear;
        return std::make_unique<TypingLaneLayer>(std::move(hooks), height);
    };
    e.resetAllCutsAndTrims = [this] { resetAllCutsAndTrims(); };
    return e;
}

void TimelineEditor::write(RecordingProject project, bool commit)
{
    m_context.document.setProject(std::move(project));
    if (commit)
        m_context.document.commitCheckpoint();
}

void TimelineEditor::selectZoom(const Uuid& id)
{
    m_context.screen.clearSelection();
    m_context.selection.setSelected(Slot::zoom, id);
    m_context.screen.showInspectorTab(InspectorTab::zoom);
}

void TimelineEditor::selectOverlay(const Uuid& id)
{
    m_context.screen.clearSelection();
    m_context.selection.setSelected(Slot::overlay, id);
    m_context.screen.showInspectorTab(InspectorTab::overlays);
}

double TimelineEditor::timelineDuration() const { return m_context.viewModel.screenMapper().timelineDuration(); }

std::vector<ZoomEvent> TimelineEditor::timelineZooms() const
{
    return timelineZoomEvents(m_context.document.project().zoomEvents, m_context.viewModel.screenMapper());
}

// --- Zoom row -----------------------------------------------------------------------------------

void TimelineEditor::addZoomAtPlayhead()
{
    auto added = zoomlane::addingZoomAtPlayhead(m_context.document.project(), m_context.viewModel.screenMapper(),
                                                m_context.viewModel.currentTime());
    if (!added)
        return;
    // The document's checkpoint timer closes the step.
    write(std::move(added->project), false);
    selectZoom(added->id);
}

void TimelineEditor::drawZoom(double a, double b)
{
    auto added = zoomlane::addingDrawnZoom(m_context.document.project(), m_context.viewModel.screenMapper(), a, b);
    if (!added)
        return;
    write(std::move(added->project), true);
    selectZoom(added->id);
}

void TimelineEditor::changeZoom(const ZoomEvent& zoom)
{
    if (auto changed = zoomlane::updatingZoom(m_context.document.project(), m_context.viewModel.screenMapper(), zoom))
        write(std::move(*changed), false);
}

TimelinePieceMenuContent TimelineEditor::zoomMenu(const ZoomEvent& zoom)
{
    const bool canDuplicate = zoomlane::duplicatePlacement(zoom, timelineZooms(), timelineDuration()).has_value();
    const bool hasOtherZooms = m_context.document.project().zoomEvents.size() > 1;
    const Uuid id = zoom.id;
    return TimelinePieceMenuContent(
        TimelinePieceMenu::zoomContext(canDuplicate, hasOtherZooms),
        TimelinePieceMenuActions::forZoom(
            zoom.scale, [this, id](double scale) { setZoomScale(scale, id); }, [this, zoom] { duplicateZoom(zoom); },
            [this, id] { deleteZoom(id); }, [this] { deleteAllZooms(); }));
}

void TimelineEditor::setZoomScale(double scale, const Uuid& id)
{
    if (auto changed = zoomlane::settingZoomScale(m_context.document.project(), id, scale))
        write(std::move(*changed), true);
}

void TimelineEditor::duplicateZoom(const ZoomEvent& zoom)
{
    auto added = zoomlane::duplicatingZoom(m_context.document.project(), m_context.viewModel.screenMapper(), zoom);
    if (!added)
        return;
    write(std::move(added->project), true);
    selectZoom(added->id);
}

void TimelineEditor::deleteZoom(const Uuid& id)
{
    auto changed = zoomlane::deletingZoom(m_context.document.project(), id);
    if (!changed)
        return;
    m_context.document.setProject(std::move(*changed));
    if (m_context.selection.selectedZoomID() == id)
        m_context.selection.setSelected(Slot::zoom, std::nullopt);
    m_context.document.commitCheckpoint();
}

void TimelineEditor::deleteAllZooms()
{
    auto changed = zoomlane::deletingAllZooms(m_context.document.project());
    if (!changed)
        return;
    m_context.document.setProject(std::move(*changed));
    m_context.selection.setSelected(Slot::zoom, std::nullopt);
    m_context.document.commitCheckpoint();
}

// --- Overlay rows -------------------------------------------------------------------------------

void TimelineEditor::changeOverlay(const MediaOverlay& overlay)
{
    if (auto changed = overlaylane::updatingOverlay(m_context.document.project(), overlay))
        write(std::move(*changed), false);
}

TimelinePieceMenuContent TimelineEditor::overlayMenu(const MediaOverlay& overlay)
{
    const Uuid id = overlay.id;
    return TimelinePieceMenuContent(
        TimelinePieceMenu::overlayContext(),
        TimelinePieceMenuActions::forOverlay([this, overlay] { duplicateOverlay(overlay); }, [this, id] { deleteOverlay(id); }));
}

void TimelineEditor::duplicateOverlay(const MediaOverlay& overlay)
{
    auto added = overlaylane::duplicatingOverlay(m_context.document.project(), overlay, timelineDuration());
    if (!added)
        return;
    write(std::move(added->project), true);
    selectOverlay(added->id);
}

void TimelineEditor::deleteOverlay(const Uuid& id)
{
    auto changed = overlaylane::deletingOverlay(m_context.document.project(), id);
    if (!changed)
        return;
    m_context.document.setProject(std::move(*changed));
    if (m_context.selection.selectedOverlayID() == id)
        m_context.selection.setSelected(Slot::overlay, std::nullopt);
    m_context.document.commitCheckpoint();
}

void TimelineEditor::beginOverlayImport()
{
    if (m_fileDialog) {
        m_fileDialog->raise();
        return;
    }
    auto* dialog = new QFileDialog(m_panel.window(), QStringLiteral("Add Overlay"), QString(),
                                   MediaOverlayInspector::fileDialogFilter());
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFileDialog::fileSelected, this,
            [this](const QString& file) { importOverlay(std::filesystem::path(file.toStdString())); });
    m_fileDialog = dialog;
    dialog->open();
}

void TimelineEditor::importOverlay(const std::filesystem::path& file)
{
    // The playhead as the import starts places the overlay, whatever moves while the copy runs.
    const double playhead = m_context.viewModel.currentTime();
    ++m_importsRunning;
    const QPointer<TimelineEditor> self(this);
    QCoro::connect(MediaOverlayInspector::importOverlay(m_context, file, playhead,
                                                        [self](const Uuid& id) {
                                                            if (self)
                                                                self->selectOverlay(id);
                                                        }),
                   this, [this](const std::optional<QString>& failure) {
                       --m_importsRunning;
                       if (failure)
                           showImportError(*failure);
                       emit overlayImportFinished(failure.value_or(QString()));
                   });
}

void TimelineEditor::showImportError(const QString& message)
{
    delete m_importError;
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Add Overlay"), message, QMessageBox::Ok,
                                m_panel.window());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    m_importError = box;
    box->open();
}

// --- Shortcuts row ------------------------------------------------------------------------------

void TimelineEditor::toggleShortcutLabel(const Uuid& eventID)
{
    write(shortcutrow::togglingLabel(m_context.document.project(), eventID), false);
}

void TimelineEditor::hideAllShortcuts(const std::string& label)
{
    write(shortcutrow::hidingAll(m_context.document.project(), label), false);
}

// --- Typing row ---------------------------------------------------------------------------------

void TimelineEditor::selectTypingBlock(typingrow::Block block)
{
    m_typingSpeed = typingrow::defaultSpeed;
    m_typingID = block.suggestionID;
    m_typingStart = block.start;
    m_context.viewModel.seek(block.start);
    m_panel.lanes().refreshLanes();
    showPopover(block);
}

void TimelineEditor::showPopover(const typingrow::Block& block)
{
    if (m_popover) {
        m_popover->disconnect(this);
        m_popover->close();
        m_popover->deleteLater();
    }
    const std::vector<TypingSuggestion> pending = typingrow::pending(m_context.document.project());
    auto* popover = new TypingPopover(int(pending.size()), m_panel.window());
    popover->setSpeed(m_typingSpeed);
    const Uuid id = block.suggestionID;
    connect(popover, &TypingPopover::speedEdited, this, &TimelineEditor::setTypingSpeed);
    connect(popover, &TypingPopover::applyThis, this, [this, id] { applyTypingSuggestion(id); });
    connect(popover, &TypingPopover::applyAll, this, &TimelineEditor::applyAllTypingSuggestions);
    connect(popover, &TypingPopover::remove, this, [this, id] { removeTypingSuggestion(id); });
    connect(popover, &TypingPopover::closed, this, &TimelineEditor::typingPopoverClosed);
    m_popover = popover;

    // Above the block, centred on it, kept on the screen.
    TimelineLanesView& lanes = m_panel.lanes();
    std::optional<std::size_t> row;
    for (std::size_t i = 0; i < m_panel.rows().size(); ++i) {
        if (m_panel.rows()[i].kind == RowKind::typing)
            row = i;
    }
    const double top = row ? lanes.laneTop(*row) + TypingLaneLayer::blockTop : 0;
    const QPoint anchor = lanes.mapToGlobal(QPointF(block.x - lanes.scrollX() + block.width / 2, top).toPoint());
    popover->showAbove(anchor);
}

void TimelineEditor::typingPopoverClosed()
{
    if (!m_typingID && !m_typingStart)
        return;
    m_typingID.reset();
    m_typingStart.reset();
    m_panel.lanes().refreshLanes();
}

void TimelineEditor::setTypingSpeed(double speed) { m_typingSpeed = speed; }

void TimelineEditor::endTypingSelection()
{
    m_typingID.reset();
    m_typingStart.reset();
    if (m_popover) {
        m_popover->disconnect(this);
        m_popover->close();
        m_popover->deleteLater();
    }
    m_panel.lanes().refreshLanes();
}

void TimelineEditor::applyTypingSpeed(const std::vector<TypingSuggestion>& suggestions)
{
    auto changed = typingrow::applyingSpeed(m_context.document.project(), suggestions, m_typingSpeed);
    if (!changed)
        return;
    m_context.document.setProject(std::move(*changed));
    endTypingSelection();
    m_context.document.commitCheckpoint();
}

void TimelineEditor::applyTypingSuggestion(const Uuid& id)
{
    for (const TypingSuggestion& suggestion : m_context.document.project().typingSuggestions) {
        if (suggestion.id == id) {
            applyTypingSpeed({suggestion});
            return;
        }
    }
}

void TimelineEditor::applyAllTypingSuggestions() { applyTypingSpeed(typingrow::pending(m_context.document.project())); }

void TimelineEditor::removeTypingSuggestion(const Uuid& id)
{
    auto changed = typingrow::dismissing(m_context.document.project(), id);
    if (!changed)
        return;
    m_context.document.setProject(std::move(*changed));
    endTypingSelection();
    m_context.document.commitCheckpoint();
}

// --- Piece rows ---------------------------------------------------------------------------------

void TimelineEditor::resetAllCutsAndTrims()
{
    write(resettingAllCutsAndTrims(m_context.document.project(), m_context.viewModel.duration()), true);
    m_context.screen.clearSelection();
    m_context.viewModel.syncAudioTrackPlayers();
}

TimelineEditing makeTimelineEditing(EditorContext& context, TimelinePanel& panel)
{
    return (new TimelineEditor(context, panel))->hooks();
}

} // namespace pal::timeline
