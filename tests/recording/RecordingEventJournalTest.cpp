#include "recording/DefaultRecordingServices.h"
#include "recording/RecordingEventJournal.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

namespace pal {
namespace {

KeyboardEvent press(double t, std::string label)
{
    return KeyboardEvent{Uuid::random(), t, 0, std::move(label), RecordedKeyModifiers{}, false};
}

TEST(RecordingEventJournal, ReadsBackEveryWholeBatchAndStopsAtATornOne)
{
    QTemporaryDir dir;
    const std::filesystem::path package = dir.path().toStdString();
    {
        RecordingEventJournal journal(package);
        ASSERT_TRUE(journal.append({CursorEvent{0.5, 0.25, 0.75, CursorType::arrow, CursorEventKind::move}}, {press(0.4, "A")}));
        ASSERT_TRUE(journal.append({}, {}));
        ASSERT_TRUE(journal.append({CursorEvent{1.0, 1.5, -0.5, CursorType::iBeam, CursorEventKind::move},
                                    CursorEvent{0.9, 0.1, 0.1, CursorType::arrow, CursorEventKind::leftClick}},
                                   {press(1.2, "B")}));
    }
    // A crash in the middle of the next batch leaves half a line.
    std::ofstream(package / RecordingEventJournal::cursorJournalFileName, std::ios::app) << R"([{"cursorType":"arrow","ev)";
    std::ofstream(package / RecordingEventJournal::keyboardJournalFileName, std::ios::app) << "[{\"id\":";

    const auto cursor = RecordingEventJournal::readCursorEvents(package);
    ASSERT_EQ(cursor.size(), 3u);
    EXPECT_EQ(cursor[0], (CursorEvent{0.5, 0.25, 0.75, CursorType::arrow, CursorEventKind::move}));
    EXPECT_EQ(cursor[1].timestamp, 0.9) << "each batch is written in time order";
    EXPECT_EQ(cursor[2].cursorType, CursorType::iBeam);
    const auto keys = RecordingEventJournal::readKeyboardEvents(package);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[1].keyLabel, "B");

    // A batch that can't be encoded is refused whole; the journal goes on after it.
    RecordingEventJournal journal(package / "next");
    std::filesystem::create_directory(package / "next");
    EXPECT_FALSE(journal.append({CursorEvent{std::nan(""), 0, 0, CursorType::arrow, CursorEventKind::move}}, {}));
    EXPECT_TRUE(journal.append({CursorEvent{2.0, 0, 0, CursorType::arrow, CursorEventKind::move}}, {}));
    EXPECT_EQ(RecordingEventJournal::readCursorEvents(package / "next").size(), 1u);

    RecordingEventJournal::remove(package);
    EXPECT_TRUE(RecordingEventJournal::readCursorEvents(package).empty());
    EXPECT_FALSE(std::filesystem::exists(package / RecordingEventJournal::keyboardJournalFileName));
}

TEST(RecordingPointerArea, IsTheRecordedRectangleInPoints)
{
    ScreenContentSnapshot content;
    content.devicePixelRatio = 2.0;
    content.monitors = {MonitorSnapshot{"HDMI-1", true, PixelRect{0, 0, 3840, 2160}},
                        MonitorSnapshot{"DP-2", false, PixelRect{3840, 0, 2560, 1440}}};
    const SourceRect frame{10, 20, 300, 200};
    const struct {
        CaptureSource source;
        std::optional<SourceRect> area;
    } cases[] = {
        {CaptureSource{DisplaySource{displayIdentifier("DP-2"), 2560, 1440, "Display 2"}}, SourceRect{1920, 0, 1280, 720}},
        {CaptureSource{DisplaySource{displayIdentifier("VGA-9"), 1, 1, "Gone"}}, std::nullopt},
        {CaptureSource{WindowSource{5, "t", "a", std::nullopt, frame}}, frame},
        {CaptureSource{AreaSource{displayIdentifier("HDMI-1"), frame, "Display 1"}}, frame},
        {CaptureSource{IOSDevice{}}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pointerAreaFor(c.source, content), c.area) << c.source.id();
}

} // namespace
} // namespace pal
