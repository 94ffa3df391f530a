#include "editor/inspectors/look/ZoomInspector.h"

#include "editor/inspectors/look/LookLayout.h"
#include "editor/inspectors/look/ZoomEdits.h"
#include "editor/inspectors/support/BoundControls.h"
#include "editor/inspectors/support/InspectorChrome.h"
#include "editor/inspectors/support/ReadoutFormats.h"
#include "editor/model/EditorViewModel.h"
#include "ui/controls/ButtonStyles.h"
#include "ui/controls/OptionPickers.h"
#include "ui/controls/PanelSection.h"
#include "ui/controls/SettingSlider.h"
#include "ui/controls/ToggleRows.h"

#include <QVBoxLayout>

#include <algorithm>

namespace pal {

namespace {

using namespace zoominspector;
using Slot = EditorSelection::Slot;

std::vector<SegmentOption> trackingOptions(bool hasCursorMovement)
{
    std::vector<SegmentOption> options;
    if (hasCursorMovement)
        options.push_back({int(ZoomTrackingMode::cursor), QStringLiteral("Follow Cursor"),
                           QStringLiteral("cursorarrow.motionlines")});
    options.push_back({int(ZoomTrackingMode::region), QStringLiteral("Fixed Spot"), QStringLiteral("hand.draw")});
    options.push_back({int(ZoomTrackingMode::followLine), QStringLiteral("Follow Line"), QStringLiteral("scribble.variable")});
    return options;
}

QString modeNote(ZoomTrackingMode mode)
{
    switch (mode) {
    case ZoomTrackingMode::threshold:
        return QStringLiteral("Zooms to where you click and follows your cursor automatically, moving only once it "
                              "wanders away. The roam distance adjusts with Scale below.");
    case ZoomTrackingMode::cursor: return QStringLiteral("Tracks the cursor for as long as this zoom is active.");
    case ZoomTrackingMode::region:
        return QStringLiteral("Click or drag anywhere on the preview canvas to aim the zoom, including outside the "
                              "screen recording.");
    case ZoomTrackingMode::followLine: break;
    }
    return {};
}

bool hasLine(const ZoomEvent& zoom) { return zoom.linePoints && zoom.linePoints->size() >= 2; }

} // namespace

ZoomInspector::ZoomInspector(EditorContext& context, QWidget* parent) : QWidget(parent), m_context(context)
{
    ProjectDocument& document = context.document;
    EditorViewModel& model = context.viewModel;
    const bool hasCursorMovement = model.hasCursorMovement();
    const DocumentBinding<ZoomEvent> zoom = zoomBinding();
    const auto duration = [&model] { return model.duration(); };
    // A slider over what `read` makes of the selected zoom; `write` gives the zoom its new value.
    const auto zoomValue = [&document, zoom](std::function<double(const ZoomEvent&)> read,
                                             std::function<ZoomEvent(ZoomEvent, double)> write) {
        return DocumentBinding<double>::storing(
            document, [zoom, read](const RecordingProject& p) { return read(zoom.read(p)); },
            [zoom, write](ProjectDocument&, const double& value) { zoom.set(write(zoom.get(), value)); });
    };

    m_automatic = bindToggle(
        new SettingToggle(QStringLiteral("Automatic Zooms"), false, QStringLiteral("wand.and.stars"),
                          QStringLiteral("Groups nearby clicks into one continuous automatic zoom.")),
        DocumentBinding<bool>::storing(
            document, [](const RecordingProject& p) { return hasAutomaticZooms(p.zoomEvents.items()); },
            [this](ProjectDocument&, const bool& on) { setAutomaticZooms(on); }));
    m_automaticDivider = new InspectorSectionDivider;

    m_noZoom = new InspectorEmptyState(QStringLiteral("plus.magnifyingglass"),
                                       QStringLiteral("Drag across the Zoom track to place a zoom, then select it to shape it."));

    // Selected Zoom.
    m_tracking = bindTiles(
        new OptionTileGrid(trackingOptions(hasCursorMovement), 2),
        DocumentBinding<QVariant>::storing(
            document,
            [zoom, hasCursorMovement](const RecordingProject& p) {
                return QVariant(int(shownTrackingMode(zoom.read(p), hasCursorMovement)));
            },
            [this, zoom, hasCursorMovement](ProjectDocument&, const QVariant& value) {
                const auto mode = ZoomTrackingMode(value.toInt());
                zoom.set(withTrackingMode(zoom.get(), mode, hasCursorMovement));
                if (mode != ZoomTrackingMode::followLine)
                    m_context.selection.setDrawingZoomLineID(std::nullopt);
            }));
    m_modeNote = new InspectorNote(QString());
    m_lineButton = new SecondaryButton(QString(), true);
    connect(m_lineButton, &QAbstractButton::clicked, this, &ZoomInspector::toggleLineDrawing);
    m_lineStatus = new InspectorNote(QString());
    m_lineDrawing = looklayout::stacked(
        {new InspectorNote(QStringLiteral("Draw anywhere on the preview canvas. Hold Shift for a straight "
                                          "horizontal/vertical segment; release and press it again to change direction.")),
         m_lineButton, m_lineStatus},
        12);
    auto* scale = bindSlider(new SettingSlider(QStringLiteral("Scale"), {minimumScale, maximumScale}, scaleLabel),
                             bindMember(zoom, &ZoomEvent::scale));
    m_speedBlur = looklayout::stacked(
        {bindSlider(new SettingSlider(QStringLiteral("Speed Blur"), {0, 1}, printedPercentLabel),
                    zoomValue(speedBlurSliderValue, withSpeedBlurSliderValue)),
         new InspectorNote(QStringLiteral("Stretches the frame in the movement direction while Smart Zoom accelerates "
                                          "toward a new focus point. Set to 0% to disable it."))},
        12);
    auto* selectedZoomSection = new PanelSection(
        QStringLiteral("Selected Zoom"), looklayout::stacked({m_tracking, m_modeNote, m_lineDrawing, scale, m_speedBlur}, 12));

    // Timing.
    auto* hold = bindSlider(new SettingSlider(QStringLiteral("Hold"), {0, maximumHoldSeconds}, secondsLabel),
                            zoomValue([](const ZoomEvent& z) { return timing(z).hold; },
                                      [duration](ZoomEvent z, double v) { return withHold(std::move(z), v, duration()); }));
    auto* transition = bindSlider(
        new SettingSlider(QStringLiteral("Transition"), {0, maximumTransitionSeconds}, secondsLabel),
        zoomValue([](const ZoomEvent& z) { return timing(z).transition; },
                  [duration](ZoomEvent z, double v) { return withTransition(std::move(z), v, duration()); }));
    auto* timingSection = new PanelSection(
        QStringLiteral("Timing"),
        looklayout::stacked(
            {hold, new InspectorNote(QStringLiteral("How long it stays fully zoomed in before easing back out.")), transition,
             new InspectorNote(QStringLiteral("How long it takes to ease in and out. Set to 0 for an instant zoom."))},
            16));

    // Framing.
    auto* edgeSnap = bindSlider(new SettingSlider(QStringLiteral("Snap to Edges"), {0, ZoomEvent::maximumEdgeSnap},
                                                  printedPercentLabel, ZoomEvent::defaultEdgeSnap),
                                zoomValue(edgeSnapValue, withEdgeSnap));
    auto* framingSection = new PanelSection(
        QStringLiteral("Framing"),
        looklayout::stacked(
            {edgeSnap, new InspectorNote(QStringLiteral(
                           "How far this zoom may keep going once it reaches the edge of the recording, as a share of "
                           "the frame it shows background there instead of stopping flush against it. Set to 0% to keep "
                           "it inside the recording."))},
            16));

    // Buttons.
    m_applyToAll = new SecondaryButton(QStringLiteral("Apply to All Zooms"), true);
    m_applyToAll->setSymbol(QStringLiteral("square.on.square"));
    m_applyToAll->setToolTip(QStringLiteral("Copies only hold and transition timing to every zoom. Each zoom keeps its "
                                            "own type, scale, position, and path."));
    connect(m_applyToAll, &QAbstractButton::clicked, this, &ZoomInspector::applyTimingToAllZooms);
    auto* deleteButton = fullWidthLabel(QStringLiteral("Delete Zoom"), QStringLiteral("trash"), true);
    connect(deleteButton, &QAbstractButton::clicked, this, &ZoomInspector::deleteZoom);

    m_zoomBlock = looklayout::stacked(
        {selectedZoomSection, timingSection, framingSection, looklayout::stacked({m_applyToAll, deleteButton}, 8)},
        looklayout::panelSpacing);

    auto* column = looklayout::panelColumn(this);
    column->addWidget(m_automatic);
    column->addWidget(m_automaticDivider);
    column->addWidget(m_noZoom);
    column->addWidget(m_zoomBlock);
    column->addStretch(1);

    connect(&document, &ProjectDocument::projectChanged, this, &ZoomInspector::refresh);
    connect(&context.selection, &EditorSelection::selectionChanged, this, [this](Slot slot) {
        if (slot != Slot::zoom)
            return;
        refreshBoundControls(*this);
        refresh();
    });
    connect(&context.selection, &EditorSelection::drawingZoomLineIDChanged, this, &ZoomInspector::refresh);
    refresh();
}

DocumentBinding<ZoomEvent> ZoomInspector::zoomBinding() const
{
    const EditorSelection& selection = m_context.selection;
    const auto indexOf = [&selection](const RecordingProject& p) -> std::optional<std::size_t> {
        const auto& id = selection.selectedZoomID();
        if (!id)
            return std::nullopt;
        const auto found = std::ranges::find(p.zoomEvents, *id, &ZoomEvent::id);
        if (found == p.zoomEvents.end())
            return std::nullopt;
        return std::size_t(found - p.zoomEvents.begin());
    };
    return DocumentBinding<ZoomEvent>::storing(
        m_context.document,
        [indexOf](const RecordingProject& p) {
            const auto index = indexOf(p);
            return index ? p.zoomEvents[*index] : placeholderZoom();
        },
        [indexOf](ProjectDocument& document, const ZoomEvent& zoom) {
            const auto index = indexOf(document.project());
            if (!index)
                return;
            document.modify([&](RecordingProject& p) { p.zoomEvents[*index] = zoom; });
        });
}

std::optional<ZoomEvent> ZoomInspector::selectedZoom() const
{
    const auto& id = m_context.selection.selectedZoomID();
    if (!id)
        return std::nullopt;
    const auto& zooms = m_context.document.project().zoomEvents;
    const auto found = std::ranges::find(zooms, *id, &ZoomEvent::id);
    return found == zooms.end() ? std::nullopt : std::optional(*found);
}

void ZoomInspector::setAutomaticZooms(bool on)
{
    ProjectDocument& document = m_context.document;
    auto zooms = withAutomaticZooms(document.project().zoomEvents.items(), on, m_context.viewModel.clickEvents());
    document.modify([&](RecordingProject& p) { p.zoomEvents = std::move(zooms); });
    const auto& kept = document.project().zoomEvents;
    const auto gone = [&kept](const std::optional<Uuid>& id) {
        return id && std::ranges::find(kept, *id, &ZoomEvent::id) == kept.end();
    };
    EditorSelection& selection = m_context.selection;
    if (gone(selection.selectedZoomID()))
        selection.setSelected(Slot::zoom, std::nullopt);
    if (gone(selection.drawingZoomLineID()))
        selection.setDrawingZoomLineID(std::nullopt);
}

void ZoomInspector::toggleLineDrawing()
{
    const auto zoom = selectedZoom();
    if (!zoom)
        return;
    EditorSelection& selection = m_context.selection;
    if (selection.drawingZoomLineID() == zoom->id) {
        selection.setDrawingZoomLineID(std::nullopt);
        return;
    }
    m_context.viewModel.pause();
    selection.setDrawingZoomLineID(zoom->id);
}

void ZoomInspector::applyTimingToAllZooms()
{
    const auto source = selectedZoom();
    if (!source)
        return;
    ProjectDocument& document = m_context.document;
    const double duration = m_context.viewModel.duration();
    for (std::size_t i = 0; i < document.project().zoomEvents.size(); ++i) {
        if (document.project().zoomEvents[i].id == source->id)
            continue;
        // One store per zoom; the document's timer folds them into one step.
        document.modify([&](RecordingProject& p) { p.zoomEvents[i] = withTimingOf(p.zoomEvents[i], *source, duration); });
    }
}

void ZoomInspector::deleteZoom()
{
    const auto& selected = m_context.selection.selectedZoomID();
    if (!selected)
        return;
    const Uuid id = *selected;
    m_context.document.modify([&](RecordingProject& p) {
        auto& zooms = p.zoomEvents.edit();
        std::erase_if(zooms, [&id](const ZoomEvent& zoom) { return zoom.id == id; });
    });
    EditorSelection& selection = m_context.selection;
    if (selection.selectedZoomID() == id)
        selection.setSelected(Slot::zoom, std::nullopt);
    if (selection.drawingZoomLineID() == id)
        selection.setDrawingZoomLineID(std::nullopt);
}

void ZoomInspector::refresh()
{
    const RecordingProject& project = m_context.document.project();
    const bool offersAutomatic = !m_context.viewModel.clickEvents().empty() || hasAutomaticZooms(project.zoomEvents.items());
    m_automatic->setVisible(offersAutomatic);
    const auto zoom = selectedZoom();
    m_noZoom->setVisible(!zoom);
    m_zoomBlock->setVisible(zoom.has_value());
    m_automaticDivider->setVisible(offersAutomatic && zoom);
    if (!zoom)
        return;
    const ZoomTrackingMode mode = shownTrackingMode(*zoom, m_context.viewModel.hasCursorMovement());
    m_modeNote->setVisible(mode != ZoomTrackingMode::followLine);
    m_modeNote->setText(modeNote(mode));
    m_lineDrawing->setVisible(mode == ZoomTrackingMode::followLine);
    const bool drawing = m_context.selection.drawingZoomLineID() == zoom->id;
    m_lineButton->setText(drawing ? QStringLiteral("Cancel Drawing")
                                  : hasLine(*zoom) ? QStringLiteral("Redraw Line") : QStringLiteral("Draw Line"));
    m_lineButton->setSymbol(drawing ? QStringLiteral("xmark") : QStringLiteral("pencil.and.scribble"));
    m_lineStatus->setVisible(drawing || !hasLine(*zoom));
    m_lineStatus->setText(drawing ? QStringLiteral("Keep dragging while releasing and pressing Shift again to create "
                                                   "alternating straight segments. Press Esc to cancel.")
                                  : QStringLiteral("Until a line is drawn, this zoom stays on its existing fixed spot."));
    m_speedBlur->setVisible(mode == ZoomTrackingMode::threshold);
    m_applyToAll->setEnabled(project.zoomEvents.size() >= 2);
}

} // namespace pal
