#pragma once
// Runs a piece of a test in a forked child that takes on limits the test process itself must not:
// tests run as root on CI, where permission bits refuse nothing, so a check that needs refusal runs
// in a child that dropped its rights or can't grow files.

#include <unistd.h>
#include <grp.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <functional>

namespace pal::test {

// `prepare` sets the child up (false ends it as a failure); `body` then says whether what it saw
// was right. The child can't report through the test framework: `body` prints what went wrong.
inline bool passesInChildProcess(const std::function<bool()>& prepare, const std::function<bool()>& body)
{
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        const bool passed = prepare() && body();
        std::fflush(nullptr);
        ::_exit(passed ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

inline constexpr uid_t unprivilegedID = 65534; // "nobody"

// `body` runs as the user and group "nobody". A process that isn't root lacks the rights to change
// user and runs it as itself, which has no special rights either.
inline bool passesAsUnprivilegedUser(const std::function<bool()>& body)
{
    return passesInChildProcess(
        [] {
            if (::setgroups(0, nullptr) != 0)
                return errno == EPERM; // not root
            return ::setresgid(unprivilegedID, unprivilegedID, unprivilegedID) == 0
                   && ::setresuid(unprivilegedID, unprivilegedID, unprivilegedID) == 0;
        },
        body);
}

} // namespace pal::test
