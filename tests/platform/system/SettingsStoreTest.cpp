#include "platform/system/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pal {
namespace {

namespace fs = std::filesystem;

class SettingsStoreTest : public ::testing::Test {
protected:
    fs::path file() const { return fs::path(m_dir.path().toStdString()) / "pallastrome" / "settings.json"; }

    void writeFile(const std::string& text) const
    {
        fs::create_directories(file().parent_path());
        std::ofstream(file()) << text;
    }

    std::string readFile(const fs::path& path) const
    {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    QTemporaryDir m_dir;
};

TEST_F(SettingsStoreTest, ValuesSurviveANewStoreWithTheirTypesAndFlatDottedKeys)
{
    {
        SettingsStore store(file());
        EXPECT_FALSE(store.loadError());
        ASSERT_TRUE(store.setInteger("recording.frameRate", 60));
        ASSERT_TRUE(store.setBoolean("recording.remembersInputs", false));
        ASSERT_TRUE(store.setString("editor.sliceDeleteMode", "lift"));
        ASSERT_TRUE(store.setStringArray("recentProjects.packageURLs", {"/a.pallastrome", "/b.pallastrome"}));
        ASSERT_TRUE(store.setString("gone", "soon"));
        ASSERT_TRUE(store.remove("gone"));
    }
    SettingsStore reopened(file());
    EXPECT_EQ(reopened.integer("recording.frameRate"), 60);
    EXPECT_EQ(reopened.boolean("recording.remembersInputs"), false);
    EXPECT_EQ(reopened.string("editor.sliceDeleteMode"), "lift");
    EXPECT_EQ(reopened.stringArray("recentProjects.packageURLs"),
              (std::vector<std::string>{"/a.pallastrome", "/b.pallastrome"}));
    EXPECT_FALSE(reopened.contains("gone"));

    // Dotted keys stay whole keys of one flat object, so other tools see the names as given.
    const auto json = nlohmann::json::parse(readFile(file()));
    EXPECT_TRUE(json.contains("recording.frameRate"));
    EXPECT_FALSE(json.contains("recording"));
}

TEST_F(SettingsStoreTest, AValueOfTheWrongTypeReadsAsNone)
{
    writeFile(R"({"text": "60", "whole": 3.0, "half": 2.5, "flag": true, "mixed": ["a", 1],
                  "huge": 1e19, "big": 18446744073709551615, "null": null, "negative": -4})");
    SettingsStore store(file());
    ASSERT_FALSE(store.loadError());

    struct Case {
        const char* key;
        std::optional<std::int64_t> integer;
        std::optional<bool> boolean;
        std::optional<std::string> string;
    };
    const Case cases[] = {
        {"text", std::nullopt, std::nullopt, "60"},
        {"whole", 3, std::nullopt, std::nullopt},
        {"half", std::nullopt, std::nullopt, std::nullopt},
        {"flag", std::nullopt, true, std::nullopt},
        {"huge", std::nullopt, std::nullopt, std::nullopt},
        {"big", std::nullopt, std::nullopt, std::nullopt},
        {"null", std::nullopt, std::nullopt, std::nullopt},
        {"negative", -4, std::nullopt, std::nullopt},
        {"missing", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(store.integer(c.key), c.integer) << c.key;
        EXPECT_EQ(store.boolean(c.key), c.boolean) << c.key;
        EXPECT_EQ(store.string(c.key), c.string) << c.key;
    }
    EXPECT_FALSE(store.stringArray("mixed"));
    EXPECT_FALSE(store.stringArray("text"));
    EXPECT_TRUE(store.contains("null"));
}

TEST_F(SettingsStoreTest, AnUnreadableFileIsReportedAndSetAsideBeforeTheFirstWrite)
{
    const std::string damaged = R"({"recording.frameRate": 30, )";
    for (const std::string& text : {damaged, std::string("[1, 2]")}) {
        writeFile(text);
        SettingsStore store(file());
        EXPECT_TRUE(store.loadError()) << text;
        EXPECT_FALSE(store.contains("recording.frameRate"));
        EXPECT_EQ(readFile(file()), text) << "reading must not touch the file";

        ASSERT_TRUE(store.setInteger("recording.frameRate", 60));
        EXPECT_EQ(SettingsStore(file()).integer("recording.frameRate"), 60);

        int keptCopies = 0;
        for (const auto& entry : fs::directory_iterator(file().parent_path())) {
            if (entry.path().filename().string().starts_with("settings.json.unreadable-")) {
                EXPECT_EQ(readFile(entry.path()), text);
                fs::remove(entry.path());
                ++keptCopies;
            }
        }
        EXPECT_EQ(keptCopies, 1) << text;
    }
}

TEST_F(SettingsStoreTest, AFailedWriteKeepsTheValuesItHad)
{
    // A regular file where the settings folder should be: no folder can be made there.
    const fs::path blocker = fs::path(m_dir.path().toStdString()) / "blocker";
    std::ofstream(blocker) << "x";
    SettingsStore store(blocker / "settings.json");

    const auto written = store.setBoolean("app.hidesDockIcon", true);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), SettingsError::cannotCreateFolder);
    EXPECT_FALSE(describe(written.error()).isEmpty());
    EXPECT_FALSE(store.contains("app.hidesDockIcon"));
}

// A writer killed at any moment leaves either the previous complete file or a newer complete one.
TEST_F(SettingsStoreTest, AWriterKilledMidSaveLeavesACompleteFile)
{
    const std::string payload(4 << 20, 'p'); // large enough that a kill often lands inside a write
    {
        SettingsStore store(file());
        ASSERT_TRUE(store.setString("payload", payload));
        ASSERT_TRUE(store.setInteger("generation", 0));
    }

    std::int64_t lastGeneration = 0;
    for (int round = 0; round < 5; ++round) {
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            SettingsStore store(file());
            for (std::int64_t generation = lastGeneration + 1;; ++generation)
                (void)store.setInteger("generation", generation);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(30 + 37 * round));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));

        SettingsStore reopened(file());
        ASSERT_FALSE(reopened.loadError()) << "round " << round;
        EXPECT_EQ(reopened.string("payload"), payload);
        const auto generation = reopened.integer("generation");
        ASSERT_TRUE(generation);
        EXPECT_GE(*generation, lastGeneration);
        lastGeneration = *generation;
    }
}

TEST_F(SettingsStoreTest, TheStandardFileLivesInTheUsersConfigFolder)
{
    const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", m_dir.path().toUtf8());
    const fs::path standard = SettingsStore::standardFilePath();
    qputenv("XDG_CONFIG_HOME", previous);
    EXPECT_EQ(standard, fs::path(m_dir.path().toStdString()) / "pallastrome" / "settings.json");
}

} // namespace
} // namespace pal
