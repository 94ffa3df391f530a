#pragma once
// Kept in a project that was rebuilt from an interrupted recording.

#include "project/IsoDate.h"
#include "project/Json.h"

#include <string>

namespace pal {

struct ProjectRecoveryInfo {
    Timestamp recoveredAt;
    std::string reason; // the recovery service writes "Interrupted recording"

    bool operator==(const ProjectRecoveryInfo&) const = default;
};

void readJson(const Json& j, ProjectRecoveryInfo& out);
Json writeJson(const ProjectRecoveryInfo& info);

} // namespace pal
