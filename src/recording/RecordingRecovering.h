#pragma once
// What the recording coordinator needs of crash recovery: keeping the scan away from the package
// being recorded, and rebuilding a package whose finalization failed.
//
// Every call is made on the main thread and resumes there. Paths are standardized package folders.

#include <QCoroTask>

#include <filesystem>

namespace pal {

class RecordingRecovering {
public:
    virtual ~RecordingRecovering() = default;

    // Completes once no recovery scan that starts afterwards can touch the package.
    virtual QCoro::Task<> registerActivePackage(std::filesystem::path package) = 0;
    // Completes once the package is open to recovery again; a package not registered is no error.
    virtual QCoro::Task<> unregisterActivePackage(std::filesystem::path package) = 0;
    // Rebuilds project.json of an interrupted package from its media and recovery manifest. False at
    // once for a registered package, and whenever a step fails; never throws.
    virtual QCoro::Task<bool> recoverPackage(std::filesystem::path package) = 0;
};

} // namespace pal
