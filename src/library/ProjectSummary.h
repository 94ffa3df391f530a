#pragma once
// One project package of the recordings folder as the projects screen lists it, read from its
// project.json without opening the project for editing.

#include "project/IsoDate.h"
#include "project/ProjectRecoveryInfo.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace pal {

enum class ProjectAvailability { ready, unavailable };

// The date of a package the file system gives no date for: earlier than any real date, and
// within what the time type holds (nanoseconds reach back to 1677).
inline constexpr Timestamp distantPast =
    std::chrono::sys_days{std::chrono::year{1700} / std::chrono::January / 1};

struct ProjectSummary {
    using Availability = ProjectAvailability;

    std::filesystem::path id; // the package path; a renamed package is another project
    std::filesystem::path packageURL;
    QString name;
    Timestamp createdAt = distantPast;
    Timestamp modifiedAt = distantPast;
    std::optional<double> duration; // seconds, never below 0
    std::optional<std::int64_t> width;
    std::optional<std::int64_t> height;
    std::optional<std::int64_t> fps;
    // Only files that exist inside the package; a name that leads elsewhere counts as none.
    std::optional<std::filesystem::path> screenURL;
    std::optional<std::filesystem::path> thumbnailURL;
    double thumbnailTime = 0;
    Availability availability = Availability::unavailable;
    std::optional<ProjectRecoveryInfo> recoveryInfo;
    bool hasRecoveryManifest = false;
};

} // namespace pal
