#pragma once
// Runs a helper program (the ffmpeg tool that makes fixtures) to its end and gives its exit code and
// what it wrote to stdout and stderr together; or keeps one running beside a test until it is let go.
//
// Spawned with posix_spawn rather than QProcess: QProcess starts its child sharing the parent's
// memory until exec, and ThreadSanitizer's fork handling then runs inside that child on the
// parent's own bookkeeping, after which the sanitiser no longer sees the test thread's locks and
// reports every hand-over under them as a race. posix_spawn keeps the child inside the C library.

#include <QString>
#include <QStringList>

#include <cerrno>
#include <csignal>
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

// A program's name and arguments as the argument vector posix_spawn takes; the strings live as long as this.
class SpawnArguments {
public:
    SpawnArguments(const QString& program, const QStringList& arguments)
    {
        m_owned.push_back(program.toStdString());
        for (const QString& argument : arguments)
            m_owned.push_back(argument.toStdString());
        for (std::string& argument : m_owned)
            m_argv.push_back(argument.data());
        m_argv.push_back(nullptr);
    }
    char* const* argv() { return m_argv.data(); }
    const std::string& program() const { return m_owned.front(); }

private:
    std::vector<std::string> m_owned;
    std::vector<char*> m_argv;
};

inline ProgramResult runProgram(const QString& program, const QStringList& arguments)
{
    ProgramResult result;
    SpawnArguments spawn(program, arguments);

    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t child = -1;
    const int spawned = posix_spawnp(&child, spawn.program().c_str(), &actions, nullptr, spawn.argv(), environ);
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
        result.output = "could not start " + spawn.program();
    }
    ::close(pipeEnds[0]);
    return result;
}

// A program that runs beside the test, its output thrown away, until this is let go: then it is
// killed and reaped.
class RunningProgram {
public:
    RunningProgram(const QString& program, const QStringList& arguments)
    {
        SpawnArguments spawn(program, arguments);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&m_child, spawn.program().c_str(), &actions, nullptr, spawn.argv(), environ) != 0)
            m_child = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;
    ~RunningProgram()
    {
        if (m_child <= 0)
            return;
        ::kill(m_child, SIGKILL);
        int status = 0;
        while (::waitpid(m_child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    // -1 when it couldn't start.
    pid_t processID() const { return m_child; }

private:
    pid_t m_child = -1;
};

} // namespace pal::test
