#include "recorder/layout/RecorderView.h"

#include "appstate/AppSettingsStore.h"
#include "capture/engines/CameraDeviceList.h"
#include "capture/sources/CaptureSourceListModel.h"
#include "capture/sources/RecordingPermissions.h"
#include "recorder/CameraPreviewView.h"
#include "recorder/RecordingSessionControl.h"
#include "recorder/inputs/CameraSectionView.h"
#include "recorder/inputs/InputOptionsView.h"
#include "recorder/layout/CompactButtons.h"
#include "recorder/layout/CompactRecorderBar.h"
#include "recorder/layout/FullRecorderLayout.h"
#include "recorder/sources/CaptureSourcePickerView.h"

#include <QCoroSignal>
#include <QToolTip>
#include <QVBoxLayout>

namespace pal {

RecorderView::RecorderView(RecorderScreenModel& model, RecorderScreenModel::Parts parts, QWidget* parent)
    : QWidget(parent), m_model(model), m_parts(std::move(parts))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(&m_parts.appState, &AppState::recorderPresentationChanged, this, &RecorderView::showPresentation);
    showPresentation();
}

bool RecorderView::coordinatorCanStart() const
{
    const RecordingLifecycleState& state = m_parts.session.state();
    return state.is<RecordingLifecycleState::Idle>() || state.is<RecordingLifecycleState::Failed>();
}

std::optional<CaptureSource> RecorderView::chosenSource() const
{
    return recordingSourceOfKind(m_parts.sources.selection(), m_model.sourceKind());
}

void RecorderView::showPresentation()
{
    const bool compact = m_parts.appState.recorderPresentation() == RecorderPresentation::compact;
    if (m_content && (compact ? m_compact != nullptr : m_full != nullptr))
        return;
    if (m_content) {
        layout()->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
        m_full = nullptr;
        m_compact = nullptr;
        m_recordControl = nullptr;
    }
    m_content = compact ? buildCompact() : buildFull();
    // The full layout fills the window; the bar keeps its fixed size in the middle.
    static_cast<QVBoxLayout*>(layout())->addWidget(m_content, 1, compact ? Qt::AlignCenter : Qt::Alignment());
}

QWidget* RecorderView::buildFull()
{
    auto* full = new FullRecorderLayout(m_parts.permissions, m_parts.sources);
    m_full = full;
    AppState& appState = m_parts.appState;
    full->setEditorAvailable(appState.openEditorPackageURL().has_value());
    connect(&appState, &AppState::openEditorPackageURLChanged, full,
            [full, &appState] { full->setEditorAvailable(appState.openEditorPackageURL().has_value()); });
    connect(full, &FullRecorderLayout::railSelected, &m_model, &RecorderScreenModel::handleRailSelection);
    connect(full, &FullRecorderLayout::reopenRequested, this,
            [&appState](const std::filesystem::path& package) { appState.openEditor(package, std::nullopt); });
    connect(full, &FullRecorderLayout::compactRequested, this,
            [this] { m_model.setPresentation(RecorderPresentation::compact); });
    full->setRecentProject(m_model.recentProjectURL());
    connect(&m_model, &RecorderScreenModel::recentProjectURLChanged, full,
            [this, full] { full->setRecentProject(m_model.recentProjectURL()); });
    full->setSourceKind(m_model.sourceKind());
    connect(&m_model, &RecorderScreenModel::sourceKindChanged, full, [this, full] { full->setSourceKind(m_model.sourceKind()); });
    full->setDesktopNotes(m_parts.desktopNotes);
    full->setCountdownSeconds(m_parts.settings.countdownSeconds());
    connect(&m_parts.settings, &AppSettingsStore::countdownSecondsChanged, full,
            [this, full] { full->setCountdownSeconds(m_parts.settings.countdownSeconds()); });

    // The record control records the selection when it is of the kind shown in the picker.
    const auto configuration = [this] {
        return m_model.recordControlConfiguration(chosenSource(), RecordControlView::Presentation::shutter);
    };
    auto* control = new RecordControlView(m_parts.session, configuration(), m_parts.notifications);
    m_recordControl = control;
    full->setRecordControl(control);
    const auto reconfigure = [control, configuration] { control->setConfiguration(configuration()); };
    connect(&m_model, &RecorderScreenModel::configurationChanged, control, reconfigure);
    connect(&m_model, &RecorderScreenModel::sourceKindChanged, control, reconfigure);
    connect(&m_parts.sources, &CaptureSourceListModel::selectionChanged, control, reconfigure);
    connect(control, &RecordControlView::sourceNeeded, this, [this] { (void)handleSourceNeeded(); });

    auto* picker = new CaptureSourcePickerView(m_parts.sources, m_parts.areaSelection, m_model.sourceKind());
    connect(picker, &CaptureSourcePickerView::kindEdited, &m_model, &RecorderScreenModel::setSourceKind);
    // Windows come and go: choosing to record one lists them afresh.
    connect(picker, &CaptureSourcePickerView::kindEdited, this, [this](CaptureSourceKind kind) {
        if ((kind == CaptureSourceKind::window || kind == CaptureSourceKind::iosDevice)
            && m_parts.sources.loadState().kind != CaptureSourceLoadState::Kind::loading)
            (void)m_parts.sources.refresh();
    });
    connect(&m_model, &RecorderScreenModel::sourceKindChanged, picker, [this, picker] { picker->setKind(m_model.sourceKind()); });
    full->setSourceKind(m_model.sourceKind());
    connect(&m_model, &RecorderScreenModel::sourceKindChanged, full, [this, full] { full->setSourceKind(m_model.sourceKind()); });
    full->setSourcePicker(picker);

    auto* inputs = new InputOptionsView(m_parts.permissions, m_parts.microphones);
    inputs->setOptions(m_model.inputOptions());
    connect(inputs, &InputOptionsView::optionsEdited, &m_model, &RecorderScreenModel::setInputOptions);
    connect(&m_model, &RecorderScreenModel::inputOptionsChanged, inputs, [this, inputs] { inputs->setOptions(m_model.inputOptions()); });
    full->setInputOptions(inputs);

    auto* camera = new CameraSectionView(m_parts.permissions, m_parts.cameras, m_parts.cameraPreview);
    camera->setCameraEnabled(m_model.cameraEnabled());
    connect(camera, &CameraSectionView::cameraEnabledEdited, &m_model, &RecorderScreenModel::setCameraEnabled);
    connect(&m_model, &RecorderScreenModel::cameraEnabledChanged, camera,
            [this, camera] { camera->setCameraEnabled(m_model.cameraEnabled()); });
    full->setCameraSection(camera);

    // The live camera takes the stage while the camera is on, allowed and connected.
    full->setCameraPreview(new CameraPreviewView(&m_parts.cameraPreview));
    const auto showCamera = [this, full] {
        full->setShowsLiveCamera(m_model.cameraEnabled() && m_parts.permissions.camera() == PermissionStatus::granted
                                 && m_parts.cameras.selectedDeviceID().has_value());
    };
    connect(&m_model, &RecorderScreenModel::cameraEnabledChanged, full, showCamera);
    connect(&m_parts.permissions, &RecordingPermissions::statusChanged, full, showCamera);
    connect(&m_parts.cameras, &CameraDeviceListModel::selectedDeviceIDChanged, full, showCamera);
    showCamera();

    const auto showIdle = [this, full, inputs, camera] {
        const bool idle = coordinatorCanStart();
        full->setCoordinatorIdle(idle);
        inputs->setInputsDisabled(!idle);
        camera->setInputsDisabled(!idle);
    };
    connect(&m_parts.session, &RecordingSessionControl::stateChanged, full, showIdle);
    showIdle();
    return full;
}

QWidget* RecorderView::buildCompact()
{
    auto* bar = new CompactRecorderBar(m_parts.sources);
    m_compact = bar;
    connect(bar, &CompactRecorderBar::returnRequested, &m_model, &RecorderScreenModel::returnToFullRecorder);
    connect(bar, &CompactRecorderBar::reviewRequested, this, [this] { m_model.setPresentation(RecorderPresentation::full); });
    connect(bar, &CompactRecorderBar::sourceKindPressed, this, &RecorderView::compactSourceKindPressed);

    bar->setSourceKind(m_model.sourceKind());
    connect(&m_model, &RecorderScreenModel::sourceKindChanged, bar, [this, bar] { bar->setSourceKind(m_model.sourceKind()); });
    bar->setDesktopNotes(m_parts.desktopNotes);
    // The open popover is the screen's state; the bar and the model follow each other.
    bar->setSourcePickerKind(m_model.compactSourcePickerKind());
    connect(&m_model, &RecorderScreenModel::compactSourcePickerKindChanged, bar,
            [this, bar] { bar->setSourcePickerKind(m_model.compactSourcePickerKind()); });
    connect(bar, &CompactRecorderBar::sourcePickerKindChanged, &m_model,
            [this, bar] { m_model.setCompactSourcePickerKind(bar->sourcePickerKind()); });

    const auto showGranted = [this, bar] {
        bar->setScreenRecordingGranted(m_parts.permissions.screenRecording() == PermissionStatus::granted);
        bar->toggles()->setPermissions(m_parts.permissions);
    };
    connect(&m_parts.permissions, &RecordingPermissions::statusChanged, bar, showGranted);
    showGranted();

    const auto choices = [this] { return CompactInputChoices{m_model.inputOptions(), m_model.cameraEnabled()}; };
    bar->toggles()->setChoices(choices());
    const auto showChoices = [bar, choices] { bar->toggles()->setChoices(choices()); };
    connect(&m_model, &RecorderScreenModel::inputOptionsChanged, bar, showChoices);
    connect(&m_model, &RecorderScreenModel::cameraEnabledChanged, bar, showChoices);
    connect(bar->toggles(), &CompactInputToggles::pressed, this, [this, bar, choices](CompactInput input) {
        CompactInputChoices next = choices();
        const CompactToggleOutcome outcome = pressCompactInput(input, next, m_parts.permissions, m_parts.cameras);
        m_model.setInputOptions(next.options);
        m_model.setCameraEnabled(next.cameraEnabled);
        if (outcome == CompactToggleOutcome::needsExplanation) {
            QWidget* button = bar->toggles()->button(input);
            QToolTip::showText(button->mapToGlobal(QPoint(0, button->height() + 4)),
                               compactInputRefusal(input, m_parts.permissions), button);
        }
    });

    // The compact control records the selection only when it is of the chosen kind.
    const auto configuration = [this] {
        return m_model.recordControlConfiguration(chosenSource(), RecordControlView::Presentation::compact);
    };
    auto* control = new RecordControlView(m_parts.session, configuration(), m_parts.notifications);
    m_recordControl = control;
    bar->setRecordControl(control);
    const auto reconfigure = [control, configuration] { control->setConfiguration(configuration()); };
    connect(&m_model, &RecorderScreenModel::configurationChanged, control, reconfigure);
    connect(&m_model, &RecorderScreenModel::sourceKindChanged, control, reconfigure);
    connect(&m_parts.sources, &CaptureSourceListModel::selectionChanged, control, reconfigure);

    connect(control, &RecordControlView::sourceNeeded, this, [this] { (void)handleSourceNeeded(); });

    const auto showIdle = [this, bar] { bar->setCoordinatorIdle(coordinatorCanStart()); };
    connect(&m_parts.session, &RecordingSessionControl::stateChanged, bar, showIdle);
    showIdle();
    (void)selectDefaultCompactSource();
    return bar;
}

QCoro::Task<> RecorderView::selectDefaultCompactSource()
{
    CaptureSourceListModel& sources = m_parts.sources;
    const QPointer<RecorderView> self(this);
    if (sources.loadState().kind == CaptureSourceLoadState::Kind::idle)
        co_await sources.refresh();
    if (!self || m_model.sourceKind() != CaptureSourceKind::display)
        co_return;
    // A display remembered or picked stays; otherwise the one the user is looking at.
    const auto& selection = sources.selection();
    if (selection && selection->kind() == CaptureSourceKind::display && !sources.isSelectionFallback())
        co_return;
    if (const auto display = m_model.currentPreferredDisplay())
        sources.setSelection(CaptureSource{*display});
}

QCoro::Task<> RecorderView::handleSourceNeeded()
{
    CaptureSourceListModel& sources = m_parts.sources;
    const QPointer<RecorderView> self(this);
    // Asked for before the sources were listed (a hot key at launch): list them, then start.
    bool listedNow = false;
    while (sources.loadState().kind == CaptureSourceLoadState::Kind::idle
           || sources.loadState().kind == CaptureSourceLoadState::Kind::loading) {
        listedNow = true;
        if (sources.loadState().kind == CaptureSourceLoadState::Kind::idle)
            co_await sources.refresh();
        else {
            auto listed = qCoro(&sources, &CaptureSourceListModel::loadStateChanged);
            co_await listed;
        }
        if (!self)
            co_return;
    }
    if (listedNow && m_compact) {
        co_await selectDefaultCompactSource();
        if (!self)
            co_return;
    }
    if (listedNow && m_recordControl && m_recordControl->configuration().source) {
        m_recordControl->handleToggle();
        co_return;
    }
    explainMissingSource();
}

void RecorderView::explainMissingSource()
{
    // The request may come from a hot key while another program is in front.
    if (QWidget* top = window()) {
        top->show();
        top->raise();
        top->activateWindow();
    }
    if (m_recordControl)
        m_recordControl->explainMissingSource(m_model.missingSourceReason());
    // The compact bar opens its list of windows or devices to choose from.
    const CaptureSourceKind kind = m_model.sourceKind();
    if (m_compact && (kind == CaptureSourceKind::window || kind == CaptureSourceKind::iosDevice))
        m_model.setCompactSourcePickerKind(kind);
}

void RecorderView::compactSourceKindPressed(CaptureSourceKind kind)
{
    m_model.setSourceKind(kind);
    switch (kind) {
    case CaptureSourceKind::display: (void)selectPreferredDisplay(); break;
    case CaptureSourceKind::area:
        // A chosen area becomes the selection; a cancelled one changes nothing. No recording starts.
        m_parts.areaSelection.beginSelection([sources = &m_parts.sources](std::optional<AreaSource> area) {
            if (area)
                sources->setSelection(CaptureSource{*area});
        });
        break;
    case CaptureSourceKind::window:
    case CaptureSourceKind::iosDevice:
        // The bar has opened the popover and started a first listing.
        m_model.setCompactSourcePickerKind(kind);
        break;
    }
}

QCoro::Task<> RecorderView::selectPreferredDisplay()
{
    CaptureSourceListModel& sources = m_parts.sources;
    RecorderScreenModel& model = m_model;
    // The view goes before its models: while it is there, so are they.
    const QPointer<RecorderView> self(this);
    if (sources.loadState().kind != CaptureSourceLoadState::Kind::loaded)
        co_await sources.refresh();
    if (!self)
        co_return;
    if (const auto display = model.currentPreferredDisplay())
        sources.setSelection(CaptureSource{*display});
}

} // namespace pal
