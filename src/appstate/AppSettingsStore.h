#pragma once
// The application-wide preferences that the recorder, editor, library, shell and settings screen
// share. Each setting is read once at construction with its own fallback and written back under
// its key on every assignment, unvalidated: a value outside the accepted set is kept on disk and
// replaced by the fallback at the next launch. Main thread only.

#include "appstate/PostRecordingDestination.h"
#include "recording/RecordingInputOptions.h"
#include "platform/system/SettingsStore.h"
#include "project/SliceDeleteMode.h"

#include <QObject>
#include <QString>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace pal {

class AppSettingsStore : public QObject {
    Q_OBJECT
public:
    static constexpr auto frameRateKey = "recording.frameRate";
    static constexpr auto countdownSecondsKey = "recording.countdownSeconds";
    static constexpr auto remembersInputsKey = "recording.remembersInputs";
    static constexpr auto hidesDesktopIconsKey = "recording.hidesDesktopIcons";
    static constexpr auto hidesDockIconKey = "app.hidesDockIcon";
    static constexpr auto usesCompactRecorderByDefaultKey = "recording.usesCompactRecorderByDefault";
    static constexpr auto postDestinationKey = "recording.postDestination";
    static constexpr auto sliceDeleteModeKey = "editor.sliceDeleteMode";
    // Holds the folder's path; the key name is kept so stored settings stay where they were.
    static constexpr auto recordingDirectoryKey = "app.recordingDirectoryBookmark";
    static constexpr auto rememberedSystemAudioKey = "recording.input.systemAudio";
    static constexpr auto rememberedMicrophoneKey = "recording.input.microphone";
    static constexpr auto rememberedKeyboardEventsKey = "recording.input.keyboardEvents";
    static constexpr auto rememberedCameraKey = "recording.input.camera";
    static constexpr auto rememberedMicrophoneDeviceIDKey = "recording.input.microphoneDeviceID";
    static constexpr auto rememberedCameraDeviceIDKey = "recording.input.cameraDeviceID";

    static constexpr int defaultFrameRate = 60;
    static constexpr int defaultCountdownSeconds = 3;

    static inline const QString unavailableFolderMessage = QStringLiteral(
        "The saved recording folder is unavailable. Pallastrome is using the default Videos folder.");
    static inline const QString unusableFolderMessage =
        QStringLiteral("Choose a folder that exists and is writable.");
    static inline const QString cannotSaveFolderMessage =
        QStringLiteral("Pallastrome could not save persistent access to this folder.");

    // Never fails. defaultDirectory is where recordings go when no usable folder was chosen.
    AppSettingsStore(SettingsStore& defaults, std::filesystem::path defaultDirectory, QObject* parent = nullptr);

    // The settings file itself, for stores of other parts that keep their keys in it.
    SettingsStore& defaults() const { return m_defaults; }
    int recordingFrameRate() const { return m_recordingFrameRate; }
    int countdownSeconds() const { return m_countdownSeconds; }
    bool remembersInputs() const { return m_remembersInputs; }
    bool hidesDesktopIconsWhileRecording() const { return m_hidesDesktopIconsWhileRecording; }
    bool hidesDockIcon() const { return m_hidesDockIcon; }
    bool usesCompactRecorderByDefault() const { return m_usesCompactRecorderByDefault; }
    PostRecordingDestination postRecordingDestination() const { return m_postRecordingDestination; }
    SliceDeleteMode sliceDeleteMode() const { return m_sliceDeleteMode; }
    const std::filesystem::path& recordingDirectory() const { return m_recordingDirectory; }
    const std::optional<QString>& recordingDirectoryError() const { return m_recordingDirectoryError; }

    // Each assignment applies at once and is written before it returns; an error says the value
    // applies for this session only.
    std::expected<void, SettingsError> setRecordingFrameRate(int framesPerSecond);
    std::expected<void, SettingsError> setCountdownSeconds(int seconds);
    std::expected<void, SettingsError> setRemembersInputs(bool remembers);
    std::expected<void, SettingsError> setHidesDesktopIconsWhileRecording(bool hides);
    std::expected<void, SettingsError> setHidesDockIcon(bool hides);
    std::expected<void, SettingsError> setUsesCompactRecorderByDefault(bool compact);
    std::expected<void, SettingsError> setPostRecordingDestination(PostRecordingDestination destination);
    std::expected<void, SettingsError> setSliceDeleteMode(SliceDeleteMode mode);

    bool rememberedSystemAudio() const { return m_rememberedSystemAudio; }
    bool rememberedMicrophone() const { return m_rememberedMicrophone; }
    const std::optional<std::string>& rememberedMicrophoneDeviceID() const { return m_rememberedMicrophoneDeviceID; }
    bool rememberedKeyboardEvents() const { return m_rememberedKeyboardEvents; }
    bool rememberedCamera() const { return m_rememberedCamera; }
    const std::optional<std::string>& rememberedCameraDeviceID() const { return m_rememberedCameraDeviceID; }

    // Does nothing unless remembersInputs. The camera comes from the arguments, not the options;
    // the chosen audio applications are not remembered.
    std::expected<void, SettingsError> saveRememberedInputs(const RecordingInputOptions& options, bool camera,
                                                            const std::optional<std::string>& cameraDeviceID);

    // True when the folder was accepted and stored. A refused folder leaves the previous one in
    // use and sets recordingDirectoryError.
    bool setRecordingDirectory(const std::filesystem::path& folder);

signals:
    void recordingFrameRateChanged();
    void countdownSecondsChanged();
    void remembersInputsChanged();
    void hidesDesktopIconsWhileRecordingChanged();
    void hidesDockIconChanged();
    void usesCompactRecorderByDefaultChanged();
    void postRecordingDestinationChanged();
    void sliceDeleteModeChanged();
    void recordingDirectoryChanged();
    void recordingDirectoryErrorChanged();

private:
    void resolveRecordingDirectory(const std::filesystem::path& defaultDirectory);
    void setDirectoryError(std::optional<QString> error);

    SettingsStore& m_defaults;
    int m_recordingFrameRate = defaultFrameRate;
    int m_countdownSeconds = defaultCountdownSeconds;
    bool m_remembersInputs = false;
    bool m_hidesDesktopIconsWhileRecording = false;
    bool m_hidesDockIcon = false;
    bool m_usesCompactRecorderByDefault = true;
    PostRecordingDestination m_postRecordingDestination = PostRecordingDestination::quickExport;
    SliceDeleteMode m_sliceDeleteMode = SliceDeleteMode::ripple;
    std::filesystem::path m_recordingDirectory;
    std::optional<QString> m_recordingDirectoryError;
    bool m_rememberedSystemAudio = false;
    bool m_rememberedMicrophone = false;
    std::optional<std::string> m_rememberedMicrophoneDeviceID;
    bool m_rememberedKeyboardEvents = false;
    bool m_rememberedCamera = false;
    std::optional<std::string> m_rememberedCameraDeviceID;
};

} // namespace pal
