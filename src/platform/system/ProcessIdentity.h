#pragma once
// Which program a process runs, as windows and sound streams are matched to applications: the file
// name of its executable (/proc/<pid>/exe).

#include <optional>
#include <set>
#include <string>

namespace pal {

// The executable's file name of a process; none when the process is gone or not ours to look at.
std::optional<std::string> executableName(int processID);

// The executable names of every process this user may look at.
std::set<std::string> runningExecutableNames();

} // namespace pal
