#include "recording/RecordingRecoveryService.h"

#include "platform/log/AppLog.h"
#include "project/EventJournal.h"
#include "project/PackagePath.h"
#include "project/ProjectPackageService.h"
#include "project/ProjectStore.h"
#include "project/RecordedEventFiles.h"
#include "project/RecordingRecoveryManifest.h"
#include "recording/PreparedRecordedEvents.h"
#include "recording/RecordedMediaRepair.h"
#include "recording/RecordingMediaValidator.h"
#include "recording/RecordingProjectAssembly.h"
#include "recording/RecordedMediaFiles.h"

#include <QCoroFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace pal {
namespace {

namespace fs = std::filesystem;

bool somethingAt(const fs::path& path)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// "project.unreadable-20250307T140509Z.json", or the first free name after it.
fs::path asideName(const fs::path& package)
{
    std::string stamp = formatIsoDate(std::chrono::system_clock::now());
    std::erase_if(stamp, [](char c) { return c == '-' || c == ':'; });
    const fs::path first = package / ("project.unreadable-" + stamp + ".json");
    fs::path candidate = first;
    for (int n = 2; somethingAt(candidate); ++n)
        candidate = package / ("project.unreadable-" + stamp + "-" + std::to_string(n) + ".json");
    return candidate;
}

// A package file that recovery reads: where it lies, or an empty path (which nothing opens) when a
// link would take the read outside the package.
fs::path inPackage(const fs::path& package, std::string_view name)
{
    auto path = resolvePackagePath(package, name);
    return path ? std::move(*path) : fs::path();
}

// Whether the project's file of that name is in the package; a name that leads out of it is not.
bool namedFileInPackage(const fs::path& package, const std::optional<std::string>& name)
{
    if (!name)
        return false;
    const auto path = resolvePackagePath(package, *name);
    return path && somethingAt(*path);
}

// Journals whose records are now in the event files have served their purpose.
void removeConvertedJournals(const RecordingProject& project, const fs::path& package)
{
    std::error_code ec;
    if (namedFileInPackage(package, project.media.cursorEvents))
        fs::remove(package / cursorEventsJournalFileName, ec);
    if (namedFileInPackage(package, project.media.keyboardEvents))
        fs::remove(package / keyboardEventsJournalFileName, ec);
}

void logFailure(const fs::path& package, const std::string& why)
{
    AppLog::error(LogCategory::project, "Couldn't recover recording at %{private}s: %{public}s", {package, why});
}

} // namespace

RecordingRecoveryService& RecordingRecoveryService::shared()
{
    static RecordingRecoveryService service;
    return service;
}

RecordingRecoveryService::RecordingRecoveryService()
    : m_thread(std::make_unique<QThreadPool>())
{
    m_thread->setMaxThreadCount(1);
}

RecordingRecoveryService::~RecordingRecoveryService()
{
    m_thread->waitForDone();
}

fs::path RecordingRecoveryService::standardized(const fs::path& package)
{
    std::error_code ec;
    fs::path path = fs::weakly_canonical(fs::absolute(package, ec), ec);
    if (ec)
        path = fs::absolute(package, ec).lexically_normal();
    if (!path.has_filename())
        path = path.parent_path();
    return path;
}

QCoro::Task<> RecordingRecoveryService::registerActivePackage(fs::path package)
{
    const auto key = standardized(package);
    const std::scoped_lock guard(m_lock);
    m_activePackages.insert(key);
    co_return;
}

QCoro::Task<> RecordingRecoveryService::unregisterActivePackage(fs::path package)
{
    const auto key = standardized(package);
    const std::scoped_lock guard(m_lock);
    m_activePackages.erase(key);
    co_return;
}

bool RecordingRecoveryService::isActivePackage(const fs::path& package) const
{
    const auto key = standardized(package);
    const std::scoped_lock guard(m_lock);
    return m_activePackages.contains(key);
}

namespace {

// Kept out of the coroutines: GCC 12 destroys temporaries inside a co_await expression twice.
QFuture<bool> recoverOn(QThreadPool* thread, RecordingRecoveryService* service, fs::path package)
{
    return QtConcurrent::run(thread, [service, package = std::move(package)] { return service->recoverPackageNow(package); });
}

QFuture<RecoveryScanResult> scanOn(QThreadPool* thread, RecordingRecoveryService* service, fs::path folder)
{
    return QtConcurrent::run(thread, [service, folder = std::move(folder)] {
        return service->recoverInterruptedRecordingsNow(folder);
    });
}

} // namespace

QCoro::Task<bool> RecordingRecoveryService::recoverPackage(fs::path package)
{
    auto running = recoverOn(m_thread.get(), this, std::move(package));
    const bool recovered = co_await running;
    co_return recovered;
}

QCoro::Task<RecoveryScanResult> RecordingRecoveryService::recoverInterruptedRecordings(fs::path folder)
{
    auto running = scanOn(m_thread.get(), this, std::move(folder));
    auto result = co_await running;
    co_return result;
}

RecoveryScanResult RecordingRecoveryService::recoverInterruptedRecordingsNow(const fs::path& folder)
{
    RecoveryScanResult result;
    std::error_code ec;
    fs::directory_iterator entries(folder, ec);
    if (ec)
        return result;
    for (const fs::directory_entry& entry : entries) {
        const fs::path& path = entry.path();
        if (path.filename().string().starts_with('.') || !ProjectPackageService::hasPackageExtension(path))
            continue;
        // A link or a file named like a package is not one: nothing is written through it.
        std::error_code statusError;
        if (!entry.is_directory(statusError) || entry.is_symlink(statusError))
            continue;
        if (isActivePackage(path))
            continue;
        if (ProjectStore::load(path)) {
            ProjectStore::removeRecoveryManifest(path);
            continue;
        }
        // A read that failed on the way (another program writing, a slow disk) gets a second chance.
        if (somethingAt(path / ProjectPackageService::projectFileName) && ProjectStore::load(path))
            continue;
        (recoverPackageNow(path) ? result.recovered : result.failed).push_back(path);
    }
    return result;
}

bool RecordingRecoveryService::recoverPackageNow(const fs::path& package)
{
    const auto key = standardized(package);
    {
        const std::scoped_lock guard(m_lock);
        if (m_activePackages.contains(key) || m_inProgress.contains(key))
            return false;
        m_inProgress.insert(key);
    }
    struct Done {
        RecordingRecoveryService& service;
        fs::path key;
        ~Done()
        {
            const std::scoped_lock guard(service.m_lock);
            service.m_inProgress.erase(key);
        }
    } done{*this, key};

    const auto manifest = ProjectStore::readRecoveryManifest(package);
    cutTornRecordedMedia(package);
    const fs::path screenFile = inPackage(package, screenFileName);
    const auto screen = RecordingMediaValidator::validateVideo(screenFile);
    if (!screen)
        return false;
    const bool screenHasAudio = RecordingMediaValidator::isUsableOptionalMedia(screenFile, MediaType::audio);

    RecordingAssemblyInputs inputs;
    inputs.recoveryInfo = ProjectRecoveryInfo{std::chrono::system_clock::now(), std::string(recoveryReason)};
    if (manifest) {
        inputs.embeddedScreenAudioEnabled = manifest->embeddedScreenAudioEnabled;
        inputs.frameRate = manifest->frameRate;
        inputs.captureSource = manifest->captureSource;
        inputs.createdAt = manifest->createdAt;
    } else {
        inputs.embeddedScreenAudioEnabled = screenHasAudio;
        const double rate = std::isfinite(screen->nominalFrameRate) ? std::round(screen->nominalFrameRate) : 1.0;
        inputs.frameRate = std::int64_t(std::clamp(rate, 1.0, 1000.0));
        inputs.createdAt = std::chrono::system_clock::now();
    }
    RecordingProject project =
        composeRecordedProject(*screen, std::string(screenFileName), inputs);
    attachRecoveredMedia(project, package);

    // Another writer may have finished the package meanwhile (an editor, a retry): its project stands.
    const fs::path projectFile = package / ProjectPackageService::projectFileName;
    if (ProjectStore::load(package))
        return false;
    if (somethingAt(projectFile)) {
        std::error_code ec;
        const fs::path aside = asideName(package);
        fs::rename(projectFile, aside, ec);
        if (ec) {
            logFailure(package, "The unreadable project file couldn't be kept aside: " + ec.message());
            return false;
        }
        AppLog::warning(LogCategory::project, "Kept an unreadable project file aside at %{private}s", {aside});
    }
    if (auto saved = ProjectStore::save(project, package); !saved) {
        logFailure(package, saved.error().description());
        return false;
    }
    ProjectStore::removeRecoveryManifest(package);
    removeConvertedJournals(project, package);
    AppLog::info(LogCategory::project, "Recovered interrupted recording at %{private}s", {package});
    return true;
}

void RecordingRecoveryService::attachRecoveredMedia(RecordingProject& project, const fs::path& package)
{
    ProjectMedia& media = project.media;
    if (RecordingMediaValidator::isUsableOptionalMedia(inPackage(package, systemAudioFileName), MediaType::audio))
        media.systemAudio = std::string(systemAudioFileName);
    if (RecordingMediaValidator::isUsableOptionalMedia(inPackage(package, microphoneFileName), MediaType::audio))
        media.microphone = std::string(microphoneFileName);
    project.audioTracks = AudioTrack::capturedTracks(media, project.captureSource, /*attached=*/true);
    if (RecordingMediaValidator::isUsableOptionalMedia(inPackage(package, cameraFileName), MediaType::video)) {
        media.camera = std::string(cameraFileName);
        project.camera.enabled = true;
        project.camera.isDetached = false;
    }

    // Pointer events: the file a finalization wrote, else what the journal kept.
    const fs::path cursorFile = inPackage(package, cursorEventsFileName);
    std::optional<std::vector<CursorEvent>> cursorEvents;
    if (somethingAt(cursorFile)) {
        media.cursorEvents = std::string(cursorEventsFileName);
        if (auto read = readCursorEventsFile(cursorFile))
            cursorEvents = std::move(*read);
    } else if (auto journal = readCursorEventsJournal(inPackage(package, cursorEventsJournalFileName)); journal && !journal->empty()) {
        std::erase_if(*journal, [](const CursorEvent& e) { return !isWritableCursorEvent(e); });
        if (auto written = writeCursorEventsFile(cursorFile, *journal); written && *written) {
            media.cursorEvents = std::string(cursorEventsFileName);
            sortByTime(*journal);
            cursorEvents = std::move(*journal);
        }
    }
    if (cursorEvents)
        project.zoomEvents = recordedClickZooms(*cursorEvents);

    // Key presses the same way; a key file that doesn't read is left unnamed.
    const fs::path keyFile = inPackage(package, keyboardEventsFileName);
    std::optional<std::vector<KeyboardEvent>> presses;
    if (somethingAt(keyFile)) {
        if (auto read = readKeyboardEventsFile(keyFile))
            presses = std::move(*read);
    } else if (auto journal = readKeyboardEventsJournal(inPackage(package, keyboardEventsJournalFileName)); journal && !journal->empty()) {
        std::erase_if(*journal, [](const KeyboardEvent& e) { return !std::isfinite(e.timestamp); });
        if (auto written = writeKeyboardEventsFile(keyFile, *journal); written && *written) {
            sortByTime(*journal);
            presses = std::move(*journal);
        }
    }
    if (presses) {
        media.keyboardEvents = std::string(keyboardEventsFileName);
        project.typingSuggestions = TypingSuggestion::detect(*presses);
    }
}

} // namespace pal
