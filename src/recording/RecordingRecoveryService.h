#pragma once
// Rebuilds project.json of recordings that never finished (the program crashed, was killed or the
// machine lost power): from the screen movie up to its last complete fragment, the optional media
// that are usable, the event journals up to their last complete record, and recovery.json when it
// reads (a damaged manifest counts as none). Media are never deleted; a project.json that exists but
// can't be read is kept aside under another name before a rebuilt one takes its place.
//
// The launch task and the project library scan the recordings folder; the coordinator registers the
// package it is recording, which no scan touches, and asks for one package to be rebuilt when the
// user retries a failed recording. Work runs on the service's own thread, one operation at a time.

#include "project/RecordingProject.h"
#include "recording/RecordingRecovering.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

class QThreadPool;

namespace pal {

struct RecoveryScanResult {
    std::vector<std::filesystem::path> recovered; // in the order the folder listed them
    std::vector<std::filesystem::path> failed;
    bool operator==(const RecoveryScanResult&) const = default;
};

class RecordingRecoveryService final : public RecordingRecovering {
public:
    static constexpr std::string_view recoveryReason = "Interrupted recording";

    // The one service of the program, made on first use.
    static RecordingRecoveryService& shared();

    RecordingRecoveryService();
    ~RecordingRecoveryService() override;

    QCoro::Task<> registerActivePackage(std::filesystem::path package) override;
    QCoro::Task<> unregisterActivePackage(std::filesystem::path package) override;
    QCoro::Task<bool> recoverPackage(std::filesystem::path package) override;
    QCoro::Task<RecoveryScanResult> recoverInterruptedRecordings(std::filesystem::path folder);

    // The same on the calling thread; they block while media are read.
    RecoveryScanResult recoverInterruptedRecordingsNow(const std::filesystem::path& folder);
    bool recoverPackageNow(const std::filesystem::path& package);
    bool isActivePackage(const std::filesystem::path& package) const;

    // Names the package's usable optional media and recorded events in the project: the audio files
    // with their tracks, the camera, and the pointer and key events (from their files, or from the
    // journals when a recording ended before it wrote them) with the zooms and typing suggestions
    // they give. May write the event files from the journals; never fails.
    static void attachRecoveredMedia(RecordingProject& project, const std::filesystem::path& package);

    // The path by which packages are compared: absolute, links resolved, no trailing separator.
    static std::filesystem::path standardized(const std::filesystem::path& package);

private:
    mutable std::mutex m_lock;
    std::set<std::filesystem::path> m_activePackages; // being recorded in this run
    std::set<std::filesystem::path> m_inProgress;     // being rebuilt right now
    std::unique_ptr<QThreadPool> m_thread;
};

} // namespace pal
