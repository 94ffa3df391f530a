#pragma once
// Runs a piece of a test in a child process whose files can't grow past a size, so that writes fail
// part way as on a full disk (root ignores permissions, but not this limit).

#include "support/ChildProcess.h"

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <functional>

namespace pal::test {

// `body` runs in the child with the limit in place and says whether what it saw was right; the
// result is whether the child said so.
inline bool passesWithFileSizeLimit(rlim_t bytes, const std::function<bool()>& body)
{
    return passesInChildProcess(
        [bytes] {
            std::signal(SIGXFSZ, SIG_IGN); // a write past the limit fails with EFBIG instead of killing
            const rlimit limit{bytes, bytes};
            return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
        },
        body);
}

// The same limit on this process while the object lives, for code that can't run in a forked child
// (one that starts threads of its own: a child of a threaded process may wait forever on a lock
// another thread held at the fork). Only the soft limit changes, so it can be put back.
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_previous);
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{std::min(bytes, m_previous.rlim_max), m_previous.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~ScopedFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

private:
    rlimit m_previous{};
    void (*m_previousHandler)(int) = SIG_DFL;
};

} // namespace pal::test
