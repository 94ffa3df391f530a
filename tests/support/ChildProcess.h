#pragma once
// Runs a check in a forked child with limits the test process itself must not take on: a cap on
// the size of written files, or the rights of an unprivileged user. Tests run as root on CI, where
// permission bits alone refuse nothing, so permission failures are shown this way.

#include <sys/resource.h>
#include <sys/wait.h>
#include <grp.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <optional>

namespace pal::testing {

struct ChildLimits {
    // RLIMIT_FSIZE in bytes: a write past it fails with EFBIG.
    std::optional<rlim_t> fileSizeLimit{};
    // Run as the user and group "nobody" (65534). A process that is not root already lacks the
    // rights to change user and runs the check as itself, which has no special rights either.
    bool unprivileged = false;
};

inline constexpr uid_t unprivilegedID = 65534;

// True when the child ran `check` and it returned true. The child can't report through the test
// framework; `check` prints what went wrong to stderr.
inline bool inChildProcess(const ChildLimits& limits, const std::function<bool()>& check)
{
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        if (limits.fileSizeLimit) {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{*limits.fileSizeLimit, *limits.fileSizeLimit};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                ::_exit(2);
        }
        if (limits.unprivileged && ::setgroups(0, nullptr) == 0) {
            if (::setresgid(unprivilegedID, unprivilegedID, unprivilegedID) != 0
                || ::setresuid(unprivilegedID, unprivilegedID, unprivilegedID) != 0)
                ::_exit(3);
        }
        const bool passed = check();
        std::fflush(nullptr);
        ::_exit(passed ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace pal::testing
