#include "platform/audio/PulseSources.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace pal {
namespace {

// A program playing silence on the test session's server, naming itself as the test asks.
class Player {
public:
    Player(const QString& name, const QString& binary)
    {
        m_process.start(QStringLiteral("pacat"), {QStringLiteral("--playback"), QStringLiteral("--raw"),
                                                  QStringLiteral("--property=application.name=") + name,
                                                  QStringLiteral("--property=application.process.binary=") + binary,
                                                  QStringLiteral("/dev/zero")});
        m_process.waitForStarted();
    }
    ~Player()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    qint64 processID() const { return m_process.processId(); }

private:
    QProcess m_process;
};

bool lists(const std::vector<PulseAudioClient>& clients, const PulseAudioClient& wanted)
{
    return std::ranges::find(clients, wanted) != clients.end();
}

TEST(PulsePlayingClients, ListsEachPlaybackStreamWithTheProgramsNameExecutableAndProcess)
{
    Player tones(QStringLiteral("Tone Maker"), QStringLiteral("tonemaker"));
    Player music(QStringLiteral("Music Box"), QStringLiteral("musicbox"));
    const PulseAudioClient wantedTones{"tonemaker", "Tone Maker", tones.processID()};
    const PulseAudioClient wantedMusic{"musicbox", "Music Box", music.processID()};

    std::vector<PulseAudioClient> clients;
    for (int attempt = 0; attempt < 50 && !(lists(clients, wantedTones) && lists(clients, wantedMusic)); ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const auto listed = queryPulsePlayingClients();
        ASSERT_TRUE(listed.has_value()) << listed.error();
        clients = *listed;
    }
    EXPECT_TRUE(lists(clients, wantedTones));
    EXPECT_TRUE(lists(clients, wantedMusic));
}

TEST(PulsePlayingClients, NoServerIsAReadableFailure)
{
    const char* saved = std::getenv("PULSE_SERVER");
    const std::string previous = saved ? saved : "";
    ::setenv("PULSE_SERVER", "unix:/nonexistent/pulse/native", 1);
    const auto listed = queryPulsePlayingClients(std::chrono::milliseconds(500));
    if (saved)
        ::setenv("PULSE_SERVER", previous.c_str(), 1);
    else
        ::unsetenv("PULSE_SERVER");
    ASSERT_FALSE(listed.has_value());
    EXPECT_EQ(listed.error(), "The sound server isn't running.");
}

} // namespace
} // namespace pal
