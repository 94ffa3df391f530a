#pragma once
// The program run as a process over a home folder of its own, as a new user starts it, and what it
// leaves behind: its log, the pictures of its screen movies with the times they were taken.

#include "support/XTestInput.h"

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <xkbcommon/xkbcommon-keysyms.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <vector>

#include <sys/stat.h>

namespace pal::test {

// A new home folder with its private runtime folder; recordings land in its Videos folder.
class FreshHome {
public:
    FreshHome() { ::mkdir(runtime().c_str(), 0700); }
    std::filesystem::path path() const { return m_dir.path().toStdString(); }
    std::filesystem::path runtime() const { return path() / "runtime"; }
    std::filesystem::path recordings() const { return path() / "Videos" / "Pallastrome"; }
    std::vector<std::filesystem::path> packages() const
    {
        std::vector<std::filesystem::path> found;
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(recordings(), ignored))
            if (entry.path().extension() == ".pallastrome")
                found.push_back(entry.path());
        return found;
    }
    // The environment of a program started in this home on the display.
    QProcessEnvironment environment(const QString& display = qEnvironmentVariable("DISPLAY")) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QString home = QString::fromStdString(path().string());
        environment.insert("HOME", home);
        environment.insert("XDG_CONFIG_HOME", home + "/.config");
        environment.insert("XDG_DATA_HOME", home + "/.local/share");
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime().string()));
        environment.insert("TMPDIR", home);
        environment.insert("DISPLAY", display);
        environment.insert("QT_QPA_PLATFORM", "xcb");
        return environment;
    }

private:
    QTemporaryDir m_dir;
};

// The program as a process; asked to quit (SIGTERM) when the owner is done with it.
class Program {
public:
    Program(const QString& binary, const QProcessEnvironment& environment, const QStringList& arguments = {})
    {
        m_process.setProcessEnvironment(environment);
        m_process.start(binary, arguments);
        m_process.waitForStarted(20000);
    }
    ~Program()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(m_process.processId()), SIGTERM);
        if (!m_process.waitForFinished(30000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    QProcess& process() { return m_process; }
    // What it has written to its error stream (its log) so far.
    const QByteArray& log()
    {
        m_log += m_process.readAllStandardError();
        return m_log;
    }

private:
    QProcess m_process;
    QByteArray m_log;
};

// The logging rule under which the program logs the time it took each screen picture.
inline constexpr const char* pictureTimesRule = "app.pallastrome.capture.frames.debug=true";

// Those times (CLOCK_MONOTONIC nanoseconds), in the order logged.
inline std::vector<std::int64_t> loggedPictureTimes(const QByteArray& log)
{
    static const QRegularExpression taken(QStringLiteral("Screen frame taken at (\\d+) ns"));
    std::vector<std::int64_t> times;
    for (auto match = taken.globalMatch(QString::fromUtf8(log)); match.hasNext();)
        times.push_back(match.next().captured(1).toLongLong());
    return times;
}

// Super+Shift+R: the start/stop shortcut of a new home.
inline void pressDefaultHotKey(XTestInput& input)
{
    input.pressKey(XKB_KEY_Super_L);
    input.pressKey(XKB_KEY_Shift_L);
    input.tapKey(XKB_KEY_r);
    input.releaseKey(XKB_KEY_Shift_L);
    input.releaseKey(XKB_KEY_Super_L);
}

// Every picture's time in a movie (seconds), in order, as ffprobe reads the file.
inline std::vector<double> moviePictureTimes(const std::filesystem::path& movie)
{
    QProcess probe;
    probe.start("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries", "packet=pts_time", "-of", "csv=p=0",
                            QString::fromStdString(movie.string())});
    probe.waitForFinished(120000);
    std::vector<double> times;
    for (const QByteArray& line : probe.readAllStandardOutput().split('\n'))
        if (!line.trimmed().isEmpty())
            times.push_back(line.trimmed().toDouble());
    std::ranges::sort(times);
    return times;
}

// How far each picture of the movie lies from the time the picture nearest to it was taken (the
// first one taken is the movie's 0), in seconds, picture by picture.
inline std::vector<double> pictureTimeErrors(const std::vector<double>& pictures, const std::vector<std::int64_t>& taken)
{
    std::vector<double> errors;
    if (taken.empty())
        return errors;
    std::vector<double> offsets;
    for (const std::int64_t time : taken)
        offsets.push_back(double(time - taken.front()) / 1e9);
    std::ranges::sort(offsets);
    for (const double picture : pictures) {
        const auto above = std::ranges::lower_bound(offsets, picture);
        double best = 1e9;
        if (above != offsets.end())
            best = *above - picture;
        if (above != offsets.begin())
            best = std::min(best, picture - *(above - 1));
        errors.push_back(best);
    }
    return errors;
}

} // namespace pal::test
