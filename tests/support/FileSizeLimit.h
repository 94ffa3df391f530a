#pragma once
// Runs a piece of a test in a child process whose files can't grow past a size, so that writes fail
// part way as on a full disk (root ignores permissions, but not this limit).

#include "support/ChildProcess.h"

#include <sys/resource.h>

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

} // namespace pal::test
