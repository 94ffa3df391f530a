#include "project/Json.h"
#include "project/RecordedEventFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <sys/types.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

namespace pal {
namespace {

namespace fs = std::filesystem;

class EventFiles : public ::testing::Test {
protected:
    fs::path path(std::string_view name) const { return fs::path(m_dir.path().toStdString()) / name; }

    static std::string contents(const fs::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    static void put(const fs::path& file, std::string_view text)
    {
        std::ofstream(file, std::ios::binary) << text;
    }

    std::vector<std::string> entries() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(m_dir.path().toStdString()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    QTemporaryDir m_dir;
};

CursorEvent at(double t, CursorEventKind kind = CursorEventKind::move, double x = 0.5, double y = 0.25)
{
    return {t, x, y, CursorType::arrow, kind};
}

TEST_F(EventFiles, CursorFileIsCompactSortedAndStable)
{
    const fs::path file = path(cursorEventsFileName);
    const std::vector<CursorEvent> recorded{at(2), at(1), at(1, CursorEventKind::leftClick),
                                            {0.5, 1.25, -0.1, CursorType::resizeUpDown, CursorEventKind::move}};
    ASSERT_EQ(writeCursorEventsFile(file, recorded), true);
    EXPECT_EQ(contents(file),
              R"([{"cursorType":"resizeUpDown","event":"move","timestamp":0.5,"x":1.25,"y":-0.1},)"
              R"({"cursorType":"arrow","event":"move","timestamp":1,"x":0.5,"y":0.25},)"
              R"({"cursorType":"arrow","event":"leftClick","timestamp":1,"x":0.5,"y":0.25},)"
              R"({"cursorType":"arrow","event":"move","timestamp":2,"x":0.5,"y":0.25}])");

    const auto read = readCursorEventsFile(file);
    ASSERT_TRUE(read.has_value()) << read.error().description();
    EXPECT_EQ(*read, (std::vector<CursorEvent>{recorded[3], recorded[1], recorded[2], recorded[0]}));
    EXPECT_EQ(entries(), std::vector<std::string>{"cursor-events.json"}); // no temporary file left behind
}

TEST_F(EventFiles, CursorNumbersRoundTripExactly)
{
    const fs::path file = path(cursorEventsFileName);
    const std::vector<CursorEvent> values{at(0.1 + 0.2, CursorEventKind::move, 1.0 / 3, 1e-300),
                                          at(3600.0166666666666, CursorEventKind::move, -2.5e-7, 123456.789)};
    ASSERT_TRUE(writeCursorEventsFile(file, values).has_value());
    EXPECT_EQ(readCursorEventsFile(file).value(), values);
}

TEST_F(EventFiles, NothingToWriteLeavesNoFile)
{
    EXPECT_EQ(writeCursorEventsFile(path(cursorEventsFileName), {}), false);
    EXPECT_EQ(writeKeyboardEventsFile(path(keyboardEventsFileName), {}), false);
    EXPECT_TRUE(entries().empty());
}

TEST_F(EventFiles, AFailedWriteKeepsTheEarlierFile)
{
    const fs::path file = path(cursorEventsFileName);
    ASSERT_TRUE(writeCursorEventsFile(file, {at(1)}).has_value());
    const std::string before = contents(file);

    // Numbers the file cannot hold, and positions its reader would refuse.
    for (const CursorEvent& unwritable : {at(std::numeric_limits<double>::quiet_NaN()),
                                         at(3, CursorEventKind::move, 2e6), at(3, CursorEventKind::move, 0.5, -1e300)}) {
        const auto refused = writeCursorEventsFile(file, {at(2), unwritable});
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(refused.error().kind, EventFileError::Kind::encodingFailed);
        EXPECT_EQ(contents(file), before);
    }

    const auto noFolder = writeCursorEventsFile(path("missing") / cursorEventsFileName, {at(1)});
    ASSERT_FALSE(noFolder.has_value());
    EXPECT_EQ(noFolder.error().kind, EventFileError::Kind::writeFailed);
    EXPECT_FALSE(noFolder.error().description().empty());

    // The rename onto a folder fails after the data was written: the temporary file must go.
    fs::create_directory(path("taken.json"));
    const auto onFolder = writeCursorEventsFile(path("taken.json"), {at(1)});
    ASSERT_FALSE(onFolder.has_value());
    EXPECT_EQ(onFolder.error().kind, EventFileError::Kind::writeFailed);
    EXPECT_EQ(entries(), (std::vector<std::string>{"cursor-events.json", "taken.json"}));
}

TEST_F(EventFiles, DamagedCursorFilesYieldNoEvents)
{
    const char* valid = R"({"cursorType":"arrow","event":"move","timestamp":1,"x":0.5,"y":0.5})";
    struct Case {
        std::string text;
        EventFileError::Kind kind;
    };
    const Case cases[] = {
        {"", EventFileError::Kind::invalidContent},
        {"[" + std::string(valid) + ",", EventFileError::Kind::invalidContent},
        {"[" + std::string(valid) + "] []", EventFileError::Kind::invalidContent},
        {valid, EventFileError::Kind::invalidContent},
        {"[" + std::string(valid) + ",3]", EventFileError::Kind::invalidContent},
        {"[[]]", EventFileError::Kind::invalidContent},
        {R"("cursor")", EventFileError::Kind::invalidContent},
        {R"(["cursor"])", EventFileError::Kind::invalidContent},
        {R"([{"cursorType":"arrow","event":"move","timestamp":1,"x":0.5}])", EventFileError::Kind::invalidContent},
        {R"([{"cursorType":"arrow","event":"move","timestamp":null,"x":0.5,"y":0.5}])", EventFileError::Kind::invalidContent},
        {R"([{"cursorType":"arrow","event":"move","timestamp":"1","x":0.5,"y":0.5}])", EventFileError::Kind::invalidContent},
        {R"([{"cursorType":"Arrow","event":"move","timestamp":1,"x":0.5,"y":0.5}])", EventFileError::Kind::invalidContent},
        {R"([{"cursorType":"arrow","event":"rightClick","timestamp":1,"x":0.5,"y":0.5}])", EventFileError::Kind::invalidContent},
        {R"([{"cursorType":3,"event":"move","timestamp":1,"x":0.5,"y":0.5}])", EventFileError::Kind::invalidContent},
        {R"([{"cursorType":"arrow","event":"move","timestamp":1,"x":{"v":1},"y":0.5}])", EventFileError::Kind::invalidContent},
        {R"([{"cursorType":"arrow","event":"move","timestamp":1,"x":true,"y":0.5}])", EventFileError::Kind::invalidContent},
        // Numbers too large for a double, and positions too far outside the recording to be real.
        {R"([{"cursorType":"arrow","event":"move","timestamp":1,"x":1e400,"y":0.5}])", EventFileError::Kind::invalidContent},
        {R"([{"cursorType":"arrow","event":"move","timestamp":1,"x":1e308,"y":0.5}])", EventFileError::Kind::invalidContent},
        {R"([{"cursorType":"arrow","event":"move","timestamp":1,"x":0.5,"y":-1e308}])", EventFileError::Kind::invalidContent},
        {R"([{"cursorType":"arrow","event":"move","timestamp":1,"x":1000000.5,"y":0.5}])", EventFileError::Kind::invalidContent},
        {R"([{"cursorType":"arrow","event":"move","timestamp":1,"x":0.5,"y":18446744073709551615}])", EventFileError::Kind::invalidContent},
        {R"([{"cursorType":"arrow","event":"move","timestamp":1,"x":-9223372036854775807,"y":0.5}])", EventFileError::Kind::invalidContent},
    };
    for (const auto& c : cases) {
        put(path("bad.json"), c.text);
        const auto read = readCursorEventsFile(path("bad.json"));
        ASSERT_FALSE(read.has_value()) << c.text;
        EXPECT_EQ(read.error().kind, c.kind) << c.text;
        EXPECT_FALSE(read.error().description().empty());
    }
    const auto missing = readCursorEventsFile(path("absent.json"));
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().kind, EventFileError::Kind::readFailed);
}

// A package from elsewhere may hold a FIFO (a reader would wait forever), a device or a huge file
// under an event file's name; both readers refuse them at once.
TEST_F(EventFiles, OnlyRegularFilesWithinTheLimitAreRead)
{
    ASSERT_EQ(::mkfifo(path("fifo.json").c_str(), 0600), 0);
    fs::create_directory(path("folder.json"));
    struct Case {
        fs::path file;
        std::uint64_t sparseSize; // 0: the file is there as it is
        const char* cursorReaderSays;
        const char* keyboardReaderSays;
    };
    const Case cases[] = {
        {path("fifo.json"), 0, "isn't a regular file", "isn't a regular file"},
        {path("folder.json"), 0, "isn't a regular file", "isn't a regular file"},
        {"/dev/zero", 0, "isn't a regular file", "isn't a regular file"},
        {path("huge.json"), cursorEventsByteLimit + 1, "larger than 512 MiB", "larger than 64 MiB"},
    };
    for (const auto& c : cases) {
        if (c.sparseSize > 0) {
            put(c.file, "[");
            fs::resize_file(c.file, c.sparseSize);
        }
        const auto cursor = readCursorEventsFile(c.file);
        ASSERT_FALSE(cursor.has_value()) << c.file;
        EXPECT_EQ(cursor.error().kind, EventFileError::Kind::readFailed) << c.file;
        EXPECT_NE(cursor.error().description().find(c.cursorReaderSays), std::string::npos)
            << cursor.error().description();
        const auto keys = readKeyboardEventsFile(c.file);
        ASSERT_FALSE(keys.has_value()) << c.file;
        EXPECT_EQ(keys.error().kind, EventFileError::Kind::readFailed) << c.file;
        EXPECT_NE(keys.error().description().find(c.keyboardReaderSays), std::string::npos)
            << keys.error().description();
    }
}

TEST_F(EventFiles, CursorReaderIgnoresUnknownKeysAndTakesAnyJsonNumber)
{
    put(path("extra.json"), R"( [ {"note":{"deep":[1,{"x":"no"}]},"y":-1,"x":2,"timestamp":3,
        "event":"leftClick","cursorType":"pointingHand","more":[null,"x"],"flag":true},
        {"cursorType":"other","event":"move","timestamp":1e1,"x":0,"y":1000000},
        {"cursorType":"other","event":"move","timestamp":18446744073709551615,"x":-1e6,"y":-0.0} ] )");
    const auto read = readCursorEventsFile(path("extra.json"));
    ASSERT_TRUE(read.has_value()) << read.error().description();
    EXPECT_EQ(*read, (std::vector<CursorEvent>{{3, 2, -1, CursorType::pointingHand, CursorEventKind::leftClick},
                                                {10, 0, 1e6, CursorType::other, CursorEventKind::move},
                                                {18446744073709551615.0, -1e6, 0, CursorType::other, CursorEventKind::move}}));

    put(path("empty.json"), "[]");
    EXPECT_EQ(readCursorEventsFile(path("empty.json")).value(), std::vector<CursorEvent>{});
}

TEST_F(EventFiles, CursorNumbersReadExactlyAsJsonHasThemHoweverTheyAreSpelled)
{
    // Each spelling as a timestamp, in a file as the program writes it and in one spaced out with
    // its keys in another order: the value is the one a JSON parser makes of it, bit for bit.
    const std::vector<std::string> spellings{"0",     "-0",      "-0.0",   "0.1",       "1e-5",   "2E+3",   "7e0",
                                             "12345678901234567890",    "123456789.123456789", "4.9e-324",
                                             "1.7976931348623157e308", "-9223372036854775808", "1E400"};
    for (const std::string& spelling : spellings) {
        SCOPED_TRACE(spelling);
        const auto expected = Json::parse(spelling, nullptr, false);
        const bool representable = !expected.is_discarded() && std::isfinite(expected.get<double>());
        for (const std::string& text :
             {"[{\"cursorType\":\"arrow\",\"event\":\"move\",\"timestamp\":" + spelling + ",\"x\":0.5,\"y\":0.5}]",
              " [\n\t{ \"y\" : 0.5 ,\"timestamp\" :" + spelling + " , \"x\":0.5,\r\n\"event\":\"move\", \"cursorType\":\"arrow\"}\n] "}) {
            put(path("spelled.json"), text);
            const auto read = readCursorEventsFile(path("spelled.json"));
            ASSERT_EQ(read.has_value(), representable) << text;
            if (representable) {
                ASSERT_EQ(read->size(), 1u);
                const double t = read->front().timestamp;
                EXPECT_EQ(t, expected.get<double>());
                EXPECT_EQ(std::signbit(t), std::signbit(expected.get<double>()));
            }
        }
    }
}

KeyboardEvent key(double t, std::string label, std::int64_t modifiers = 0)
{
    return {Uuid::random(), t, 0, std::move(label), RecordedKeyModifiers(modifiers), false};
}

TEST_F(EventFiles, KeyboardFileIsPrivateCompactAndSorted)
{
    const fs::path file = path(keyboardEventsFileName);
    put(file, "old"); // an existing readable file must not keep its mode
    ::chmod(file.c_str(), 0644);
    const mode_t previousMask = ::umask(0);
    const std::vector<KeyboardEvent> presses{key(2, "\"quoted\""), key(1, "S", 9), key(1, "S", 25)};
    const auto written = writeKeyboardEventsFile(file, presses);
    ::umask(previousMask);
    ASSERT_EQ(written, true);

    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const std::string text = contents(file);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(text.find(": "), std::string::npos);
    EXPECT_NE(text.find(R"("modifiers":25)"), std::string::npos);
    EXPECT_EQ(readKeyboardEventsFile(file).value(), (std::vector<KeyboardEvent>{presses[1], presses[2], presses[0]}));
    EXPECT_EQ(entries(), std::vector<std::string>{"keyboard-events.json"});
}

TEST_F(EventFiles, DamagedKeyboardFilesYieldNoPresses)
{
    const fs::path file = path(keyboardEventsFileName);
    for (const char* text : {
             R"([{"id":"56A26B02-153A-40B8-B93F-FC541DCBFC5E","timestamp":1,"keyCode":0,"keyLabel":"A","modifiers":0}])",
             R"([{"id":"56A26B02-153A-40B8-B93F-FC541DCBFC5E","timestamp":1,"keyCode":0,"keyLabel":"A","modifiers":{"rawValue":0},"isRepeat":false}])",
             R"({"presses":[]})",
             "[",
         }) {
        put(file, text);
        const auto read = readKeyboardEventsFile(file);
        ASSERT_FALSE(read.has_value()) << text;
        EXPECT_EQ(read.error().kind, EventFileError::Kind::invalidContent) << text;
    }
    EXPECT_EQ(readKeyboardEventsFile(path("absent.json")).error().kind, EventFileError::Kind::readFailed);
}

TEST_F(EventFiles, KeyboardPressesThatCannotBeWrittenKeepTheEarlierFile)
{
    const fs::path file = path(keyboardEventsFileName);
    ASSERT_EQ(writeKeyboardEventsFile(file, {key(1, "A")}), true);
    const std::string before = contents(file);
    const std::vector<KeyboardEvent> unwritable[] = {
        {key(std::numeric_limits<double>::infinity(), "A")},
        {key(1, "B"), key(2, "\xE9")}, // a Latin-1 label from a misconfigured keyboard map
    };
    for (const auto& presses : unwritable) {
        const auto written = writeKeyboardEventsFile(file, presses);
        ASSERT_FALSE(written.has_value());
        EXPECT_EQ(written.error().kind, EventFileError::Kind::encodingFailed);
        EXPECT_EQ(contents(file), before);
    }
}

} // namespace
} // namespace pal
