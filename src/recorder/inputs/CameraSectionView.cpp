#include "recorder/inputs/CameraSectionView.h"

#include "capture/engines/CameraDeviceList.h"
#include "capture/engines/CameraPreviewController.h"
#include "recorder/inputs/InputCards.h"
#include "recorder/permissions/PermissionViews.h"
#include "ui/controls/GlassMenu.h"
#include "ui/controls/MenuTitle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QShowEvent>
#include <QVBoxLayout>

namespace pal {

CameraPreviewSync::CameraPreviewSync(CameraDeviceListModel& devices, CameraPreviewController& preview)
    : m_devices(devices), m_preview(preview)
{
}

void CameraPreviewSync::enabledChanged(bool enabled)
{
    m_preview.start(enabled ? m_devices.selectedDeviceID() : std::nullopt);
}

void CameraPreviewSync::selectionChanged(bool enabled)
{
    if (enabled)
        m_preview.start(m_devices.selectedDeviceID());
}

void CameraPreviewSync::release()
{
    m_preview.stop();
}

QString cameraMenuTitle(const CameraDeviceListModel& devices)
{
    return chosenDeviceName(devices.devices(), devices.selectedDeviceID(), QStringLiteral("Choose a camera"));
}

CameraSectionView::CameraSectionView(RecordingPermissions& permissions, CameraDeviceListModel& devices,
                                     CameraPreviewController& preview, std::function<void(PermissionKind)> openSettings,
                                     QWidget* parent)
    : QWidget(parent), m_permissions(permissions), m_devices(devices), m_sync(devices, preview),
      m_openSettings(std::move(openSettings))
{
    QVBoxLayout* rows = nullptr;
    m_card = inputCard(rows);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_card);

    m_toggle = new PermissionGatedToggle(QStringLiteral("video.fill"), QStringLiteral("Camera"), permissions.camera(), false);
    rows->addWidget(m_toggle);
    m_menu = new GlassMenu(QStringLiteral("Choose a camera"), QStringLiteral("camera"), [this](QMenu& menu) {
        for (const CameraDevice& device : m_devices.devices())
            menu.addAction(menuTitle(QString::fromStdString(device.name)), this,
                           [this, id = device.id] { m_devices.setSelectedDeviceID(id); });
    });
    m_menu->setObjectName(QStringLiteral("cameraMenu"));
    m_noCamera = inputNote(QStringLiteral("No camera found."));
    rows->addWidget(indentedRow(m_menu));
    rows->addWidget(indentedRow(m_noCamera));

    connect(m_toggle, &PermissionGatedToggle::isOnEdited, this, &CameraSectionView::userSetEnabled);
    connect(m_toggle, &PermissionGatedToggle::requested, this, [this] {
        m_permissions.request(PermissionKind::camera);
        userSetEnabled(m_permissions.camera() == PermissionStatus::granted);
    });
    connect(m_toggle, &PermissionGatedToggle::openSettingsRequested, this, [this] {
        if (m_openSettings)
            m_openSettings(PermissionKind::camera);
    });
    connect(&permissions, &RecordingPermissions::statusChanged, this, &CameraSectionView::showState);
    connect(&devices, &CameraDeviceListModel::devicesChanged, this, &CameraSectionView::showState);
    connect(&devices, &CameraDeviceListModel::selectedDeviceIDChanged, this, [this] {
        if (m_onScreen)
            m_sync.selectionChanged(m_enabled);
        showState();
    });
    showState();
}

void CameraSectionView::setCameraEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    if (m_onScreen)
        m_sync.enabledChanged(enabled);
    showState();
}

void CameraSectionView::userSetEnabled(bool enabled)
{
    const bool changed = enabled != m_enabled;
    setCameraEnabled(enabled);
    if (changed)
        emit cameraEnabledEdited(enabled);
    else
        showState(); // a refused request leaves the switch where it was
}

void CameraSectionView::setInputsDisabled(bool disabled)
{
    m_disabled = disabled;
    setInputsInert(m_card, disabled);
}

void CameraSectionView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous() || m_onScreen)
        return;
    // No preview starts on showing: only a later change of the switch or the choice starts one, the
    // refresh's own choice included.
    m_onScreen = true;
    m_devices.refresh();
}

void CameraSectionView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous() || !m_onScreen)
        return;
    m_onScreen = false;
    m_sync.release();
}

void CameraSectionView::showState()
{
    m_toggle->setStatus(m_permissions.camera());
    m_toggle->setOn(m_enabled);
    const bool choosing = m_enabled && m_permissions.camera() == PermissionStatus::granted;
    const std::size_t count = m_devices.devices().size();
    m_menu->parentWidget()->setVisible(choosing && count >= 2);
    m_noCamera->parentWidget()->setVisible(choosing && count == 0);
    m_menu->setText(cameraMenuTitle(m_devices));
}

} // namespace pal
