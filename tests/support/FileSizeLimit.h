#pragma once
// Runs a piece of a test in a child process whose files can't grow past a size, so that writes fail
// part way as on a full disk (root ignores permissions, but not this limit).

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>

namespace pal::test {

// `body` runs in the child with the limit in place and says whether what it saw was right; the
// result is whether the child said so.
inline bool passesWithFileSizeLimit(rlim_t bytes, const std::function<bool()>& body)
{
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN); // a write past the limit fails with EFBIG instead of killing
        const rlimit limit{bytes, bytes};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(2);
        _exit(body() ? 0 : 1);
    }
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace pal::test
