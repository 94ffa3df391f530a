#include "settings/RecordingSettingsContent.h"

#include "appstate/AppSettingsStore.h"
#include "ui/controls/OptionPickers.h"
#include "ui/controls/ToggleRows.h"
#include "ui/tokens/Theme.h"

namespace pal {

RecordingSettingsContent::RecordingSettingsContent(AppSettingsStore& settings, QWidget* parent)
    : SettingsPage(parent)
    , m_settings(settings)
{
    m_frameRate = new SegmentedGlass({{30, QStringLiteral("30 fps"), {}}, {60, QStringLiteral("60 fps"), {}}});
    addSection(QStringLiteral("Frame Rate"),
               stackRows({m_frameRate, makeCaption(QStringLiteral("60 fps keeps fast pointer movement smooth; 30 fps "
                                                                  "makes smaller files."))},
                         static_cast<int>(Theme::spaceS)));
    connect(m_frameRate, &SegmentedGlass::selectionEdited, this,
            [this](const QVariant& value) { m_settings.setRecordingFrameRate(value.toInt()); });

    m_countdown = new SegmentedGlass({{0, QStringLiteral("Off"), {}},
                                      {3, QStringLiteral("3 s"), {}},
                                      {5, QStringLiteral("5 s"), {}}});
    addSection(QStringLiteral("Countdown"),
               stackRows({m_countdown, makeCaption(QStringLiteral("Seconds counted down before a recording starts."))},
                         static_cast<int>(Theme::spaceS)));
    connect(m_countdown, &SegmentedGlass::selectionEdited, this,
            [this](const QVariant& value) { m_settings.setCountdownSeconds(value.toInt()); });

    m_destination = new SegmentedGlass(
        {{pickerValue(PostRecordingDestination::quickExport), QStringLiteral("Quick Export"), {}},
         {pickerValue(PostRecordingDestination::editor), QStringLiteral("Open in Editor"), {}}});
    addSection(QStringLiteral("After Recording"),
               stackRows({m_destination, makeCaption(QStringLiteral("Quick Export offers the new recording for sharing "
                                                                    "at once; the editor opens it as a project."))},
                         static_cast<int>(Theme::spaceS)));
    connect(m_destination, &SegmentedGlass::selectionEdited, this, [this](const QVariant& value) {
        if (const auto destination = pickedCase<PostRecordingDestination>(value))
            m_settings.setPostRecordingDestination(*destination);
    });

    m_compactRecorder = new SettingToggle(QStringLiteral("Start with the Compact Recorder"), false,
                                          QStringLiteral("arrow.down.right.and.arrow.up.left"),
                                          QStringLiteral("Opens the recorder as a small bar instead of the full window."));
    m_remembersInputs = new SettingToggle(
        QStringLiteral("Remember Inputs"), false, QStringLiteral("clock.arrow.circlepath"),
        QStringLiteral("Keeps the microphone, system audio, camera and key press choices for the next recording."));
    m_hidesDesktopIcons = new SettingToggle(QStringLiteral("Hide Desktop Icons"), false,
                                            QStringLiteral("desktopcomputer"),
                                            QStringLiteral("Hides the icons on the desktop while a recording runs."));
    addSection(QStringLiteral("Recorder"),
               stackRows({m_compactRecorder, m_remembersInputs, m_hidesDesktopIcons}, static_cast<int>(Theme::spaceL)));
    connect(m_compactRecorder, &SettingToggle::isOnEdited, &settings, &AppSettingsStore::setUsesCompactRecorderByDefault);
    connect(m_remembersInputs, &SettingToggle::isOnEdited, &settings, &AppSettingsStore::setRemembersInputs);
    connect(m_hidesDesktopIcons, &SettingToggle::isOnEdited, &settings,
            &AppSettingsStore::setHidesDesktopIconsWhileRecording);

    for (const auto changed :
         {&AppSettingsStore::recordingFrameRateChanged, &AppSettingsStore::countdownSecondsChanged,
          &AppSettingsStore::postRecordingDestinationChanged, &AppSettingsStore::usesCompactRecorderByDefaultChanged,
          &AppSettingsStore::remembersInputsChanged, &AppSettingsStore::hidesDesktopIconsWhileRecordingChanged})
        connect(&settings, changed, this, &RecordingSettingsContent::showSettings);
    showSettings();
}

void RecordingSettingsContent::showSettings()
{
    m_frameRate->setSelection(m_settings.recordingFrameRate());
    m_countdown->setSelection(m_settings.countdownSeconds());
    m_destination->setSelection(pickerValue(m_settings.postRecordingDestination()));
    m_compactRecorder->setOn(m_settings.usesCompactRecorderByDefault());
    m_remembersInputs->setOn(m_settings.remembersInputs());
    m_hidesDesktopIcons->setOn(m_settings.hidesDesktopIconsWhileRecording());
}

} // namespace pal
