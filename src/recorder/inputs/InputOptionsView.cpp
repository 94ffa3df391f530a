#include "recorder/inputs/InputOptionsView.h"

#include "recorder/inputs/InputCards.h"
#include "recorder/inputs/MicrophoneDeviceListModel.h"
#include "recorder/permissions/PermissionViews.h"
#include "ui/controls/GlassMenu.h"
#include "ui/controls/MenuTitle.h"
#include "ui/controls/ToggleRows.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QShowEvent>
#include <QVBoxLayout>

namespace pal {
namespace {

QFrame* divider()
{
    auto* line = new QFrame;
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, QColor::fromRgbF(1, 1, 1, 0.08));
    line->setPalette(palette);
    return line;
}

} // namespace

InputOptionsView::InputOptionsView(RecordingPermissions& permissions, MicrophoneDeviceListModel& microphones,
                                   AudioApplicationProvider applications, std::function<void(PermissionKind)> openSettings,
                                   QWidget* parent)
    : QWidget(parent), m_permissions(permissions), m_microphones(microphones),
      m_applicationProvider(std::move(applications)), m_openSettings(std::move(openSettings))
{
    m_cards = new QWidget;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_cards);
    auto* stack = new QVBoxLayout(m_cards);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);

    QVBoxLayout* rows = nullptr;
    stack->addWidget(inputCard(rows));
    m_systemAudio = new SettingToggle(QStringLiteral("System Audio"), false, QStringLiteral("waveform"));
    rows->addWidget(m_systemAudio);
    m_applications = new GlassMenu(applicationSummary({}), QStringLiteral("app.badge"), [this](QMenu& menu) {
        menu.addAction(QStringLiteral("All Applications"), this, [this] {
            edit([](RecordingInputOptions& o) { o.selectedAudioApplicationBundleIDs.clear(); });
        });
        menu.addSeparator();
        // Listed afresh each time: programs start and stop playing between openings.
        for (const AudioApplication& application : m_applicationProvider())
            menu.addAction(menuTitle(applicationMenuLabel(application, m_options.selectedAudioApplicationBundleIDs)), this,
                           [this, application] { edit([&](RecordingInputOptions& o) { toggleApplication(o, application); }); });
    });
    m_applications->setObjectName(QStringLiteral("applicationMenu"));
    rows->addWidget(indentedRow(m_applications));
    rows->addWidget(divider());
    m_microphone = new PermissionGatedToggle(QStringLiteral("mic.fill"), QStringLiteral("Microphone"),
                                             permissions.microphone(), false, false);
    rows->addWidget(m_microphone);
    m_microphoneMenu = new GlassMenu(QStringLiteral("Choose a microphone"), QStringLiteral("mic"), [this](QMenu& menu) {
        for (const MicrophoneDevice& device : m_microphones.devices())
            menu.addAction(menuTitle(QString::fromStdString(device.name)), this,
                           [this, id = device.id] { m_microphones.setSelectedDeviceID(id); });
    });
    m_microphoneMenu->setObjectName(QStringLiteral("microphoneMenu"));
    m_noMicrophone = inputNote(QStringLiteral("No microphone found."));
    auto* microphoneChoice = new QWidget;
    auto* choiceLayout = new QVBoxLayout(microphoneChoice);
    choiceLayout->setContentsMargins(0, 0, 0, 0);
    choiceLayout->addWidget(indentedRow(m_microphoneMenu));
    choiceLayout->addWidget(indentedRow(m_noMicrophone));
    rows->addWidget(microphoneChoice);

    QVBoxLayout* keyboardRows = nullptr;
    stack->addWidget(inputCard(keyboardRows));
    m_keyboard = new PermissionGatedToggle(QStringLiteral("keyboard"), QStringLiteral("Keyboard Activity"),
                                           permissions.inputMonitoring(), false, true, QString::fromUtf8(keyboardCaption));
    keyboardRows->addWidget(m_keyboard);

    connect(m_systemAudio, &SettingToggle::isOnEdited, this,
            [this](bool on) { edit([on](RecordingInputOptions& o) { o.systemAudio = on; }); });
    connect(m_microphone, &PermissionGatedToggle::isOnEdited, this,
            [this](bool on) { edit([on](RecordingInputOptions& o) { o.microphone = on; }); });
    connect(m_microphone, &PermissionGatedToggle::requested, this,
            [this] { edit([this](RecordingInputOptions& o) { requestMicrophone(m_permissions, o); }); });
    connect(m_microphone, &PermissionGatedToggle::openSettingsRequested, this, [this] {
        if (m_openSettings)
            m_openSettings(PermissionKind::microphone);
    });
    connect(m_keyboard, &PermissionGatedToggle::isOnEdited, this,
            [this](bool on) { edit([on](RecordingInputOptions& o) { o.keyboardEvents = on; }); });
    connect(m_keyboard, &PermissionGatedToggle::requested, this, [this] {
        edit([this](RecordingInputOptions& o) { requestKeyboardActivity(m_permissions, o, m_openSettings); });
    });
    connect(m_keyboard, &PermissionGatedToggle::openSettingsRequested, this, [this] {
        if (m_openSettings)
            m_openSettings(PermissionKind::inputMonitoring);
    });
    connect(&permissions, &RecordingPermissions::statusChanged, this, &InputOptionsView::showState);
    connect(&microphones, &MicrophoneDeviceListModel::devicesChanged, this, &InputOptionsView::showState);
    connect(&microphones, &MicrophoneDeviceListModel::selectedDeviceIDChanged, this, &InputOptionsView::showState);
    showState();
}

void InputOptionsView::setOptions(const RecordingInputOptions& options)
{
    if (options == m_options)
        return;
    m_options = options;
    showState();
}

void InputOptionsView::setInputsDisabled(bool disabled)
{
    m_disabled = disabled;
    setInputsInert(m_cards, disabled);
}

void InputOptionsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Each time the panel comes on screen the list is brought up to date; the screen keeps it so after.
    if (!event->spontaneous())
        m_microphones.refresh();
}

void InputOptionsView::edit(const std::function<void(RecordingInputOptions&)>& change)
{
    RecordingInputOptions changed = m_options;
    change(changed);
    m_options = changed;
    showState();
    emit optionsEdited(m_options);
}

void InputOptionsView::showState()
{
    m_systemAudio->setOn(m_options.systemAudio);
    m_applications->parentWidget()->setVisible(m_options.systemAudio);
    m_applications->setText(applicationSummary(m_options.selectedAudioApplicationBundleIDs));

    m_microphone->setStatus(m_permissions.microphone());
    m_microphone->setOn(m_options.microphone);
    const bool choosing = m_options.microphone && m_permissions.microphone() == PermissionStatus::granted;
    const bool none = m_microphones.devices().empty();
    m_microphoneMenu->parentWidget()->setVisible(choosing && !none);
    m_noMicrophone->parentWidget()->setVisible(choosing && none);
    m_microphoneMenu->setText(microphoneMenuTitle(m_microphones));

    m_keyboard->setStatus(m_permissions.inputMonitoring());
    m_keyboard->setOn(m_options.keyboardEvents);
    m_keyboard->setUnavailable(m_permissions.isUnavailable(PermissionKind::inputMonitoring)
                                   ? std::optional(m_permissions.reason(PermissionKind::inputMonitoring))
                                   : std::nullopt);
}

} // namespace pal
