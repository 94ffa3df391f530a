#include "appstate/AppSettingsStore.h"

#include "platform/log/AppLog.h"
#include "recording/RecordingsFolder.h"
#include "platform/system/Paths.h"
#include "platform/system/SettingsStore.h"

#include <algorithm>
#include <array>

namespace pal {
namespace {

constexpr std::array acceptedFrameRates{30, 60};
constexpr std::array acceptedCountdownSeconds{0, 3, 5};

template <std::size_t N>
int acceptedOr(std::optional<std::int64_t> stored, const std::array<int, N>& accepted, int fallback)
{
    if (stored && std::ranges::find(accepted, *stored) != accepted.end())
        return int(*stored);
    return fallback;
}

// Assignments always write; observers hear only of real changes. A write that the disk refuses
// is returned to the caller, and the setting still applies for this session.
template <class T, class Signal>
std::expected<void, SettingsError> publish(AppSettingsStore* store, T& member, const T& value, Signal changed,
                                           std::expected<void, SettingsError> written)
{
    if (member != value) {
        member = value;
        (store->*changed)();
    }
    return written;
}

// The first failure of several writes made in a row.
void keepFirstFailure(std::expected<void, SettingsError>& first, const std::expected<void, SettingsError>& next)
{
    if (first && !next)
        first = next;
}

} // namespace

AppSettingsStore::AppSettingsStore(SettingsStore& defaults, std::filesystem::path defaultDirectory, QObject* parent)
    : QObject(parent), m_defaults(defaults)
{
    // A missing countdown must not read as 0: a fresh installation counts down 3 seconds.
    m_recordingFrameRate = acceptedOr(defaults.integer(frameRateKey), acceptedFrameRates, defaultFrameRate);
    m_countdownSeconds =
        acceptedOr(defaults.integer(countdownSecondsKey), acceptedCountdownSeconds, defaultCountdownSeconds);
    m_remembersInputs = defaults.boolean(remembersInputsKey).value_or(false);
    m_hidesDesktopIconsWhileRecording = defaults.boolean(hidesDesktopIconsKey).value_or(false);
    m_hidesDockIcon = defaults.boolean(hidesDockIconKey).value_or(false);
    m_usesCompactRecorderByDefault = defaults.boolean(usesCompactRecorderByDefaultKey).value_or(true);
    m_postRecordingDestination = defaults.string(postDestinationKey) == "editor" ? PostRecordingDestination::editor
                                                                                 : PostRecordingDestination::quickExport;
    m_sliceDeleteMode = defaults.string(sliceDeleteModeKey) == "lift" ? SliceDeleteMode::lift : SliceDeleteMode::ripple;

    m_rememberedSystemAudio = defaults.boolean(rememberedSystemAudioKey).value_or(false);
    m_rememberedMicrophone = defaults.boolean(rememberedMicrophoneKey).value_or(false);
    m_rememberedMicrophoneDeviceID = defaults.string(rememberedMicrophoneDeviceIDKey);
    m_rememberedKeyboardEvents = defaults.boolean(rememberedKeyboardEventsKey).value_or(false);
    m_rememberedCamera = defaults.boolean(rememberedCameraKey).value_or(false);
    m_rememberedCameraDeviceID = defaults.string(rememberedCameraDeviceIDKey);

    resolveRecordingDirectory(defaultDirectory);
}

void AppSettingsStore::resolveRecordingDirectory(const std::filesystem::path& defaultDirectory)
{
    const std::optional<std::filesystem::path> stored = m_defaults.path(recordingDirectoryKey);
    if (!stored) {
        m_recordingDirectory = defaultDirectory;
        return;
    }
    const std::filesystem::path& folder = *stored;
    if (folder.is_absolute() && isUsableDirectory(folder)) {
        m_recordingDirectory = standardizedPath(folder);
        return;
    }
    // The stored path stays, so the folder is tried again next time (a disk may be mounted again).
    AppLog::warning(LogCategory::app, "Saved recording folder %{private}s is unavailable", {folder});
    m_recordingDirectory = defaultDirectory;
    m_recordingDirectoryError = unavailableFolderMessage;
}

void AppSettingsStore::setDirectoryError(std::optional<QString> error)
{
    if (m_recordingDirectoryError == error)
        return;
    m_recordingDirectoryError = std::move(error);
    emit recordingDirectoryErrorChanged();
}

std::expected<void, SettingsError> AppSettingsStore::setRecordingFrameRate(int value)
{
    auto written = m_defaults.setInteger(frameRateKey, value);
    return publish(this, m_recordingFrameRate, value, &AppSettingsStore::recordingFrameRateChanged, std::move(written));
}

std::expected<void, SettingsError> AppSettingsStore::setCountdownSeconds(int value)
{
    auto written = m_defaults.setInteger(countdownSecondsKey, value);
    return publish(this, m_countdownSeconds, value, &AppSettingsStore::countdownSecondsChanged, std::move(written));
}

std::expected<void, SettingsError> AppSettingsStore::setRemembersInputs(bool value)
{
    auto written = m_defaults.setBoolean(remembersInputsKey, value);
    return publish(this, m_remembersInputs, value, &AppSettingsStore::remembersInputsChanged, std::move(written));
}

std::expected<void, SettingsError> AppSettingsStore::setHidesDesktopIconsWhileRecording(bool value)
{
    auto written = m_defaults.setBoolean(hidesDesktopIconsKey, value);
    return publish(this, m_hidesDesktopIconsWhileRecording, value, &AppSettingsStore::hidesDesktopIconsWhileRecordingChanged,
                   std::move(written));
}

std::expected<void, SettingsError> AppSettingsStore::setHidesDockIcon(bool value)
{
    auto written = m_defaults.setBoolean(hidesDockIconKey, value);
    return publish(this, m_hidesDockIcon, value, &AppSettingsStore::hidesDockIconChanged, std::move(written));
}

std::expected<void, SettingsError> AppSettingsStore::setUsesCompactRecorderByDefault(bool value)
{
    auto written = m_defaults.setBoolean(usesCompactRecorderByDefaultKey, value);
    return publish(this, m_usesCompactRecorderByDefault, value, &AppSettingsStore::usesCompactRecorderByDefaultChanged,
                   std::move(written));
}

std::expected<void, SettingsError> AppSettingsStore::setPostRecordingDestination(PostRecordingDestination value)
{
    auto written = m_defaults.setString(postDestinationKey, rawValue(value));
    return publish(this, m_postRecordingDestination, value, &AppSettingsStore::postRecordingDestinationChanged,
                   std::move(written));
}

std::expected<void, SettingsError> AppSettingsStore::setSliceDeleteMode(SliceDeleteMode value)
{
    auto written = m_defaults.setString(sliceDeleteModeKey, rawValue(value));
    return publish(this, m_sliceDeleteMode, value, &AppSettingsStore::sliceDeleteModeChanged, std::move(written));
}

std::expected<void, SettingsError> AppSettingsStore::saveRememberedInputs(const RecordingInputOptions& options,
                                                                         bool camera,
                                                                         const std::optional<std::string>& cameraDeviceID)
{
    if (!m_remembersInputs)
        return {};
    m_rememberedSystemAudio = options.systemAudio;
    m_rememberedMicrophone = options.microphone;
    m_rememberedMicrophoneDeviceID = options.microphoneDeviceID;
    m_rememberedKeyboardEvents = options.keyboardEvents;
    m_rememberedCamera = camera;
    m_rememberedCameraDeviceID = cameraDeviceID;

    std::expected<void, SettingsError> result;
    keepFirstFailure(result, m_defaults.setBoolean(rememberedSystemAudioKey, m_rememberedSystemAudio));
    keepFirstFailure(result, m_defaults.setBoolean(rememberedMicrophoneKey, m_rememberedMicrophone));
    keepFirstFailure(result, m_defaults.setBoolean(rememberedKeyboardEventsKey, m_rememberedKeyboardEvents));
    keepFirstFailure(result, m_defaults.setBoolean(rememberedCameraKey, m_rememberedCamera));
    // No identifier removes the key rather than storing an empty one.
    const auto storeIdentifier = [this](const char* key, const std::optional<std::string>& id) {
        return id ? m_defaults.setString(key, *id) : m_defaults.remove(key);
    };
    keepFirstFailure(result, storeIdentifier(rememberedMicrophoneDeviceIDKey, m_rememberedMicrophoneDeviceID));
    keepFirstFailure(result, storeIdentifier(rememberedCameraDeviceIDKey, m_rememberedCameraDeviceID));
    return result;
}

bool AppSettingsStore::setRecordingDirectory(const std::filesystem::path& chosen)
{
    const std::filesystem::path folder = standardizedPath(chosen);
    if (!isUsableDirectory(folder)) {
        setDirectoryError(unusableFolderMessage);
        return false;
    }
    if (m_recordingDirectory != folder) {
        m_recordingDirectory = folder;
        emit recordingDirectoryChanged();
    }
    // The folder is used from now on even when it can't be stored; the stored one stays as it was.
    if (!m_defaults.setPath(recordingDirectoryKey, folder)) {
        setDirectoryError(cannotSaveFolderMessage);
        return false;
    }
    setDirectoryError(std::nullopt);
    return true;
}

} // namespace pal
