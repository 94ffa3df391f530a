#include "platform/audio/PulseSources.h"

#include "support/EventLoopWait.h"
#include "support/SpawnedProgram.h"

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
        : m_process(QStringLiteral("pacat"), {QStringLiteral("--playback"), QStringLiteral("--raw"),
                                               QStringLiteral("--property=application.name=") + name,
                                               QStringLiteral("--property=application.process.binary=") + binary,
                                               QStringLiteral("/dev/zero")})
    {
    }
    qint64 processID() const { return m_process.processID(); }

private:
    test::RunningProgram m_process;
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
        // The connection's limit stretches with a sanitiser's slow-down.
        const auto listed = queryPulsePlayingClients(std::chrono::seconds(2) * testing::waitLimitScale);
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
