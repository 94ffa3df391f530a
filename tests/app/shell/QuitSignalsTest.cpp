#include "app/shell/QuitSignals.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

namespace pal {
namespace {

using namespace std::chrono_literals;

// A signal ends the program even when its main thread is stuck where no event loop runs (a read
// that never returns), so the loop never hears of it: a session that ends, or Ctrl+C, isn't left
// waiting on a hung program.
TEST(QuitSignals, EndAProgramWhoseMainThreadIsStuck)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        std::fflush(nullptr);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            int never[2];
            if (::pipe(never) != 0)
                ::_exit(2);
            QuitSignals watcher([] {}, [] {}, 100ms);
            const char byte = 1;
            if (::write(ready[1], &byte, 1) != 1)
                ::_exit(2);
            char nothing = 0;
            [[maybe_unused]] const auto read = ::read(never[0], &nothing, 1);
            ::_exit(3);
        }
        ::close(ready[1]);
        char byte = 0;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        ::close(ready[0]);

        ::kill(child, signal);
        // As long as a loaded machine may take; a child nothing ends would run on for ever.
        int status = 0;
        pid_t ended = 0;
        for (auto waited = 0ms; waited < 60s && ended == 0; waited += 20ms) {
            ended = ::waitpid(child, &status, WNOHANG);
            if (ended == 0)
                ::usleep(20000);
        }
        if (ended == 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
        }
        EXPECT_EQ(ended, child) << "still running after the signal";
        EXPECT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

} // namespace
} // namespace pal
