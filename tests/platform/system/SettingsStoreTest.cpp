#include "platform/system/NotificationCenter.h"
#include "platform/system/SettingsStore.h"
#include "support/ChildProcess.h"

#include <QCoreApplication>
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
#include <sys/stat.h>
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

// Problems the store told the user about through its notification centre.
class ProblemsToldToTheUser {
public:
    explicit ProblemsToldToTheUser(NotificationCenter& center)
    {
        center.observe(SettingsStore::problemNotification, &m_context,
                       [this](const QVariantMap& info) { m_messages.append(info.value("message").toString()); });
    }
    // The store posts once the event loop runs, so that windows made after it still hear of it.
    QStringList messages()
    {
        QCoreApplication::processEvents();
        return std::exchange(m_messages, {});
    }

private:
    QObject m_context;
    QStringList m_messages;
};

TEST_F(SettingsStoreTest, ADamagedFileKeepsEveryKeyItCanReadAndTheUserIsTold)
{
    struct Case {
        std::string text;
        std::vector<std::string> keptKeys;
    };
    const Case cases[] = {
        {R"({"recording.frameRate": 30, "recentProjects.packageURLs": ["/a", "/b"], "app.hidesDockIcon": tru)",
         {"recording.frameRate", "recentProjects.packageURLs"}},
        {R"({"recording.frameRate": 30, "nested": {"a": [1, {"b": 2}]}, "cut": {"c": 1, )",
         {"recording.frameRate", "nested"}},
        {R"({"recording.frameRate": 30} and then some)", {"recording.frameRate"}},
        {"[1, 2]", {}},
        {"\x89PNG", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        writeFile(c.text);
        NotificationCenter center;
        ProblemsToldToTheUser told(center);
        {
            SettingsStore store(file(), center);
            EXPECT_TRUE(store.loadError());
            EXPECT_EQ(told.messages().size(), 1);
            for (const auto& key : c.keptKeys)
                EXPECT_TRUE(store.contains(key)) << key;
            EXPECT_FALSE(store.contains("app.hidesDockIcon"));
            EXPECT_EQ(readFile(file()), c.text) << "reading must not touch the file";
            ASSERT_TRUE(store.setBoolean("app.hidesDockIcon", true));
            EXPECT_TRUE(told.messages().isEmpty()) << "one damage, one message";
        }
        SettingsStore reopened(file(), center);
        EXPECT_FALSE(reopened.loadError());
        EXPECT_EQ(reopened.boolean("app.hidesDockIcon"), true);
        for (const auto& key : c.keptKeys)
            EXPECT_TRUE(reopened.contains(key)) << key;
        if (!c.keptKeys.empty()) {
            EXPECT_EQ(reopened.integer("recording.frameRate"), 30);
        }

        // The damaged file itself is kept beside the new one, byte for byte.
        int keptCopies = 0;
        for (const auto& entry : fs::directory_iterator(file().parent_path())) {
            if (entry.path().filename().string().starts_with("settings.json.unreadable-")) {
                EXPECT_EQ(readFile(entry.path()), c.text);
                fs::remove(entry.path());
                ++keptCopies;
            }
        }
        EXPECT_EQ(keptCopies, 1);
    }
}

TEST_F(SettingsStoreTest, StoresSharingTheFileNeverLoseEachOthersKeys)
{
    SettingsStore first(file());
    SettingsStore second(file());
    ASSERT_TRUE(first.setInteger("recording.frameRate", 30));
    ASSERT_TRUE(second.setBoolean("app.hidesDockIcon", true));
    ASSERT_TRUE(first.setString("editor.sliceDeleteMode", "lift"));
    ASSERT_TRUE(second.remove("recording.frameRate"));
    EXPECT_EQ(first.boolean("app.hidesDockIcon"), true) << "a write brings the store up to date";
    const SettingsStore reopened(file());
    EXPECT_FALSE(reopened.contains("recording.frameRate"));
    EXPECT_EQ(reopened.boolean("app.hidesDockIcon"), true);
    EXPECT_EQ(reopened.string("editor.sliceDeleteMode"), "lift");

    // Processes writing at once: every key of every one of them arrives.
    constexpr int processes = 4;
    constexpr int keysEach = 25;
    std::vector<pid_t> children;
    for (int p = 0; p < processes; ++p) {
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            SettingsStore store(file());
            bool ok = true;
            for (int k = 0; k < keysEach; ++k)
                ok = store.setInteger("process" + std::to_string(p) + ".key" + std::to_string(k), k).has_value() && ok;
            _exit(ok ? 0 : 1);
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const SettingsStore merged(file());
    for (int p = 0; p < processes; ++p)
        for (int k = 0; k < keysEach; ++k)
            EXPECT_EQ(merged.integer("process" + std::to_string(p) + ".key" + std::to_string(k)), k);
    EXPECT_EQ(merged.boolean("app.hidesDockIcon"), true);
}

// A file this user may not read (or that fails with an I/O error) may hold every setting: it is
// reported and left alone, and writes fail until it can be read again.
TEST_F(SettingsStoreTest, AFileThatCannotBeReadIsNeverReplaced)
{
    const std::string text = R"({"recording.frameRate": 30})";
    writeFile(text);
    ::chmod(file().c_str(), 0600); // the owner's, and the owner isn't the user below
    ::chmod(fs::path(m_dir.path().toStdString()).c_str(), 0777);
    ::chmod(file().parent_path().c_str(), 0777);

    EXPECT_TRUE(test::passesAsUnprivilegedUser([&] {
        NotificationCenter center;
        ProblemsToldToTheUser told(center);
        SettingsStore store(file(), center);
        const auto written = store.setBoolean("app.hidesDockIcon", true);
        const bool refused = !written && written.error() == SettingsError::cannotReadFile;
        const QStringList messages = told.messages();
        if (!store.loadError() || !refused || messages.size() != 1) {
            std::fprintf(stderr, "load error %d, refused %d, messages %d\n", bool(store.loadError()), refused,
                         int(messages.size()));
            return false;
        }
        return !store.contains("app.hidesDockIcon");
    }));
    EXPECT_EQ(readFile(file()), text);

    // A folder where the file should be can't be read as settings either.
    fs::remove(file());
    fs::create_directory(file());
    SettingsStore store(file());
    EXPECT_TRUE(store.loadError());
    EXPECT_EQ(store.setInteger("recording.frameRate", 60).error(), SettingsError::cannotReadFile);
    EXPECT_TRUE(fs::is_directory(file()));
}

TEST_F(SettingsStoreTest, PathsKeepEveryByteAndOtherTextMustBeUtf8)
{
    const fs::path latin1 = "/home/user/Vid\xE9os/Caf\xE9 100%.pallastrome";
    const fs::path unicode = "/home/user/Vid\xC3\xA9os/Demo.pallastrome";
    const fs::path urlLike = "file:///not/a/url";
    {
        SettingsStore store(file());
        ASSERT_TRUE(store.setPath("app.recordingDirectoryBookmark", latin1));
        ASSERT_TRUE(store.setPathArray("recentProjects.packageURLs", {unicode, latin1, urlLike}));

        const auto refused = store.setString("recording.input.microphoneDeviceID", "mic\xE9");
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(), SettingsError::invalidText);
        EXPECT_FALSE(store.setStringArray("list", {"ok", "\xFF"}));
        EXPECT_FALSE(store.contains("recording.input.microphoneDeviceID"));
    }
    const SettingsStore reopened(file());
    EXPECT_EQ(reopened.path("app.recordingDirectoryBookmark"), latin1);
    EXPECT_EQ(reopened.pathArray("recentProjects.packageURLs"), (std::vector<fs::path>{unicode, latin1, urlLike}));
    // A path that is UTF-8 stays plain text, readable by anyone.
    EXPECT_EQ(reopened.stringArray("recentProjects.packageURLs")->front(), unicode.string());
    EXPECT_FALSE(reopened.contains("list"));
    EXPECT_TRUE(nlohmann::json::parse(readFile(file()), nullptr, false).is_object());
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
