#pragma once
// Runs a helper program (the ffmpeg tool that makes fixtures) to its end and gives its exit code and
// what it wrote to stdout and stderr together.
//
// Spawned with posix_spawn rather than QProcess: QProcess starts its child sharing the parent's
// memory until exec, and ThreadSanitizer's fork handling then runs inside that child on the
// parent's own bookkeeping, after which the sanitiser no longer sees the test thread's locks and
// reports every hand-over under them as a race. posix_spawn keeps the child inside the C library.

#include <QString>
#include <QStringList>

#include <cerrno>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace pal::test {

struct ProgramResult {
    int exitCode = -1; // -1: it couldn't start or didn't exit normally
    std::string output;
};

inline ProgramResult runProgram(const QString& program, const QStringList& arguments)
{
    ProgramResult result;
    std::vector<std::string> owned{program.toStdString()};
    for (const QString& argument : arguments)
        owned.push_back(argument.toStdString());
    std::vector<char*> argv;
    for (std::string& argument : owned)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t child = -1;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (spawned == 0) {
        char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(pipeEnds[0], buffer, sizeof buffer);
            if (got > 0)
                result.output.append(buffer, std::size_t(got));
            else if (got == 0 || errno != EINTR)
                break;
        }
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        if (WIFEXITED(status))
            result.exitCode = WEXITSTATUS(status);
    } else {
        result.output = "could not start " + owned.front();
    }
    ::close(pipeEnds[0]);
    return result;
}

} // namespace pal::test
