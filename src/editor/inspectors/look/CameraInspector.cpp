#include "editor/inspectors/look/CameraInspector.h"

#include "editor/inspectors/look/CameraEdits.h"
#include "editor/inspectors/look/CameraPiecePlayback.h"
#include "editor/inspectors/look/CameraStyleControls.h"
#include "editor/inspectors/look/LookLayout.h"
#include "editor/inspectors/support/BoundControls.h"
#include "editor/inspectors/support/InspectorChrome.h"
#include "editor/inspectors/support/ReadoutFormats.h"
#include "editor/model/EditorViewModel.h"
#include "features/decorations/camera/CameraStyleInterpolator.h"
#include "ui/controls/PanelSection.h"
#include "ui/controls/SettingSlider.h"
#include "ui/controls/ToggleRows.h"

#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

namespace pal {

namespace {

using namespace camerainspector;
using Slot = EditorSelection::Slot;

bool sameIDs(const CowList<ClipSegment>& a, const CowList<ClipSegment>& b)
{
    return a.sharesStorageWith(b) || std::ranges::equal(a, b, {}, &ClipSegment::id, &ClipSegment::id);
}

DocumentBinding<bool> cameraField(ProjectDocument& document, bool CameraSettings::*field)
{
    return bindField(document, &RecordingProject::camera, field);
}

} // namespace

CameraInspector::CameraInspector(EditorContext& context, QWidget* parent) : QWidget(parent), m_context(context)
{
    ProjectDocument& document = context.document;
    EditorSelection& selection = context.selection;

    m_noCamera = new InspectorEmptyState(
        QStringLiteral("video.slash"),
        QStringLiteral("This recording has no camera track. Turn the camera on before recording to get one."));

    auto* showCamera = bindToggle(new SettingToggle(QStringLiteral("Show Camera"), false, QStringLiteral("video.fill")),
                                  cameraField(document, &CameraSettings::enabled));
    auto* separateTrack = bindToggle(
        new SettingToggle(QStringLiteral("Show as Separate Track"), false, QStringLiteral("rectangle.split.2x1"),
                          QStringLiteral("Off, the camera follows every cut, trim and speed change on the Clip track. "
                                         "On, it gets its own timeline row and stops following the Clip track's cuts.")),
        DocumentBinding<bool>::storing(
            document, [](const RecordingProject& p) { return p.camera.isDetached; },
            [this](ProjectDocument&, const bool& on) { setSeparateTrack(on); }));
    auto* automaticFocus = bindToggle(
        new SettingToggle(QStringLiteral("Automatic Camera Focus"), false, QStringLiteral("person.crop.rectangle"),
                          QStringLiteral("Shows the camera full screen during longer speaking moments when the cursor "
                                         "is idle.")),
        cameraField(document, &CameraSettings::automaticFullScreenEnabled));

    // The look of the selected piece: what it shows now, stored on the piece whole at the first edit.
    const auto selectedPiece = [this] { return selectedPieceID(); };
    const auto pieceStyleBinding = DocumentBinding<CameraStyle>::storing(
        document,
        [this](const RecordingProject& p) {
            return pieceStyle(p, camerainspector::selectedPieceID(p, m_context.selection.selectedSegmentID(),
                                                                  m_context.selection.selectedCameraSegmentID()));
        },
        [selectedPiece](ProjectDocument& doc, const CameraStyle& style) {
            const auto id = selectedPiece();
            doc.modify([&](RecordingProject& p) {
                if (id)
                    p = withPieceStyle(std::move(p), *id, style);
            });
        });
    m_styleControls = new CameraStyleControls(pieceStyleBinding, [&document] { return canvasAspectRatio(document.project()); });

    auto* mirror = bindToggle(
        new SettingToggle(QStringLiteral("Mirror"), false,
                          QStringLiteral("arrow.left.and.right.righttriangle.left.righttriangle.right")),
        cameraField(document, &CameraSettings::mirrored));
    auto* shadow = bindToggle(new SettingToggle(QStringLiteral("Drop Shadow"), false),
                              cameraField(document, &CameraSettings::shadowEnabled));
    auto* shrinks = bindToggle(
        new SettingToggle(QStringLiteral("Different size during zoom"), false, std::nullopt,
                          QStringLiteral("When zooming in, the camera will shrink to avoid covering the recording itself.")),
        cameraField(document, &CameraSettings::shrinksDuringZoom));
    m_zoomShrinkFactor = bindSlider(new SettingSlider(QStringLiteral("Size during zoom"), {minimumZoomShrinkFactor, 1.0},
                                                      truncatingPercentLabel, defaultZoomShrinkFactor),
                                    bindField(document, &RecordingProject::camera, &CameraSettings::zoomShrinkFactor));

    m_styleNote = new InspectorNote(QString());
    m_styleGroup = looklayout::stacked(
        {m_styleNote, m_styleControls, new InspectorSectionDivider,
         new PanelSection(QStringLiteral("Camera Effects"), looklayout::stacked({mirror, shadow}, 16)),
         new InspectorSectionDivider,
         new PanelSection(QStringLiteral("During Zoom"), looklayout::stacked({shrinks, m_zoomShrinkFactor}, 16))},
        looklayout::panelSpacing);
    m_playbackGroup = looklayout::stacked({new InspectorSectionDivider}, looklayout::panelSpacing);
    m_piecePart = looklayout::stacked({new InspectorSectionDivider, m_styleGroup, m_playbackGroup}, looklayout::panelSpacing);
    m_noPiece = new InspectorEmptyState(QStringLiteral("video"), QString());

    m_settings = looklayout::stacked({new PanelSection(QStringLiteral("Visibility"), looklayout::stacked({showCamera, separateTrack}, 16)),
                                      new InspectorSectionDivider,
                                      new PanelSection(QStringLiteral("Automatic Editing"), automaticFocus), m_piecePart,
                                      m_noPiece},
                                     looklayout::panelSpacing);

    auto* column = looklayout::panelColumn(this);
    column->addWidget(m_noCamera);
    column->addWidget(m_settings);
    column->addStretch(1);

    m_hadCameraRecording = hasCameraRecording();
    connect(&document, &ProjectDocument::projectChanged, this, &CameraInspector::projectChanged);
    connect(&selection, &EditorSelection::selectionChanged, this, [this](Slot slot) {
        if (slot != Slot::clipPiece && slot != Slot::cameraPiece)
            return;
        refreshBoundControls(*this);
        refresh();
    });
    // The camera player goes when its file turns out to be unreadable.
    connect(&context.viewModel, &EditorViewModel::mediaLoadWarningsChanged, this, [this] {
        const bool has = hasCameraRecording();
        const bool became = has && !m_hadCameraRecording;
        m_hadCameraRecording = has;
        refresh();
        if (became)
            selectSolePieceIfNeeded();
    });
    refresh();
}

CameraInspector::~CameraInspector() = default;

bool CameraInspector::hasCameraRecording() const { return m_context.viewModel.cameraPlayer() != nullptr; }

std::optional<Uuid> CameraInspector::selectedPieceID() const
{
    return camerainspector::selectedPieceID(m_context.document.project(), m_context.selection.selectedSegmentID(),
                                            m_context.selection.selectedCameraSegmentID());
}

void CameraInspector::selectSolePieceIfNeeded()
{
    if (!hasCameraRecording() || selectedPieceID())
        return;
    const auto sole = CameraStyleInterpolator::soleCameraPieceID(m_context.document);
    if (!sole)
        return;
    const bool detached = m_context.document.project().camera.isDetached;
    m_context.selection.setSelected(detached ? Slot::cameraPiece : Slot::clipPiece, sole);
}

void CameraInspector::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        selectSolePieceIfNeeded();
}

void CameraInspector::setSeparateTrack(bool on)
{
    RecordingProject project = withSeparateTrack(m_context.document.project(), on);
    if (!on)
        m_context.selection.setSelected(Slot::cameraPiece, std::nullopt);
    m_context.document.setProject(std::move(project));
}

void CameraInspector::projectChanged(const RecordingProject& previous)
{
    refresh();
    const RecordingProject& project = m_context.document.project();
    if (sameIDs(previous.clipSegments, project.clipSegments) && sameIDs(previous.cameraSegments, project.cameraSegments))
        return;
    // Not from inside the change being published: the selection may write the project.
    m_pendingSelection = m_context.scheduler.schedule(std::chrono::milliseconds(0), [this] {
        m_pendingSelection.reset();
        selectSolePieceIfNeeded();
    });
}

void CameraInspector::refresh()
{
    const RecordingProject& project = m_context.document.project();
    const bool hasCamera = hasCameraRecording();
    m_noCamera->setVisible(!hasCamera);
    m_settings->setVisible(hasCamera);

    const CameraSettings& camera = project.camera;
    const auto piece = selectedPieceID();
    m_piecePart->setVisible(piece && (camera.enabled || camera.isDetached));
    m_noPiece->setVisible(!piece);
    m_noPiece->setMessage(camera.isDetached
                              ? QStringLiteral("Select a Camera piece on the timeline, then shape it, change its speed, "
                                               "or remove it.")
                              : QStringLiteral("Select a Clip piece on the timeline, then shape the camera for just "
                                               "that piece."));
    m_styleGroup->setVisible(camera.enabled);
    m_styleNote->setText(camera.isDetached
                             ? QStringLiteral("Editing this camera piece's own style. Select another piece on the "
                                              "timeline to edit it instead.")
                             : QStringLiteral("Editing the camera for this Clip piece only. Select another piece on "
                                              "the timeline to style it instead."));
    m_zoomShrinkFactor->setVisible(camera.shrinksDuringZoom);
    m_playbackGroup->setVisible(camera.isDetached);
    if (camera.isDetached && piece != m_playbackPiece)
        rebuildPlayback();
}

void CameraInspector::rebuildPlayback()
{
    delete m_playbackControls;
    m_playbackControls = nullptr;
    m_playbackPiece = selectedPieceID();
    if (!m_playbackPiece)
        return;
    m_playbackControls = makeCameraPiecePlayback(m_context, *m_playbackPiece);
    m_playbackGroup->layout()->addWidget(m_playbackControls);
    m_playbackControls->show();
}

} // namespace pal
