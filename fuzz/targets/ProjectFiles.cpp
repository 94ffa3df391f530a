// The readers of a package's files: project.json (with its version gate), recovery.json, the
// pointer and key event files, and the journals of both that recovery reads after a crash.
#include "FuzzDriver.h"

#include "project/EventJournal.h"
#include "project/JsonCoding.h"
#include "project/ProjectMigration.h"
#include "project/RecordedEventFiles.h"
#include "project/RecordingProject.h"
#include "project/RecordingRecoveryManifest.h"
#include "project/ProjectFixtures.h"

#include <cstring>
#include <fstream>

using namespace pal;

namespace {

std::string_view text(std::span<const std::uint8_t> bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

fuzz::FuzzTarget readerTarget(const std::string& which)
{
    fuzz::FuzzTarget t;
    t.name = which;
    t.json = true;
    if (which == "project_json") {
        t.run = [](auto bytes) { (void)ProjectMigration::decode(text(bytes)); };
        t.seeds = [] { return std::vector<std::string>{*encodeJsonText(testing::sampleProject(), JsonLayout::pretty)}; };
    } else if (which == "recovery_json") {
        t.run = [](auto bytes) { (void)decodeJsonText<RecordingRecoveryManifest>(text(bytes)); };
        t.seeds = [] {
            RecordingRecoveryManifest manifest;
            manifest.frameRate = 60;
            return std::vector<std::string>{*encodeJsonText(manifest, JsonLayout::pretty)};
        };
    } else if (which == "cursor_events") {
        static const fuzz::ScratchFile file("cursor-events.json");
        t.run = [](auto bytes) {
            file.write(bytes);
            (void)readCursorEventsFile(file.path());
        };
        t.seeds = [] {
            const fuzz::ScratchFile seed("seed.json");
            (void)writeCursorEventsFile(seed.path(), {{0.1, 0.5, 0.5, CursorType::arrow, CursorEventKind::move},
                                                      {0.2, 0.6, 0.4, CursorType::iBeam, CursorEventKind::leftClick}});
            std::ifstream in(seed.path());
            return std::vector<std::string>{std::string(std::istreambuf_iterator<char>(in), {})};
        };
    } else if (which == "cursor_journal" || which == "keyboard_journal") {
        // One record per line; a line may hold a batch as an array, and a crash cuts the last one.
        t.json = false;
        const bool keys = which == "keyboard_journal";
        static const fuzz::ScratchFile file("events.journal");
        t.run = [keys](auto bytes) {
            file.write(bytes);
            if (keys)
                (void)readKeyboardEventsJournal(file.path());
            else
                (void)readCursorEventsJournal(file.path());
        };
        t.seeds = [keys] {
            const fuzz::ScratchFile seed("seed.journal");
            {
                auto journal = EventJournalWriter::open(seed.path(), 0600);
                if (!journal)
                    return std::vector<std::string>{};
                if (keys) {
                    journal->append(KeyboardEvent{*Uuid::fromString("6F9619FF-8B86-D011-B42D-00C04FC964FF"), 0.5, 0, "A",
                                                  RecordedKeyModifiers(9), false});
                    journal->append(KeyboardEvent{*Uuid::fromString("7F9619FF-8B86-D011-B42D-00C04FC964FF"), 0.75, 1,
                                                  "B", RecordedKeyModifiers(0), true});
                } else {
                    journal->append(CursorEvent{0.1, 0.5, 0.5, CursorType::arrow, CursorEventKind::move});
                    journal->append(CursorEvent{0.2, 0.6, 0.4, CursorType::iBeam, CursorEventKind::leftClick});
                }
                journal->flush();
            }
            std::ifstream in(seed.path());
            std::string text(std::istreambuf_iterator<char>(in), {});
            // A torn last line, as a crash leaves it, and a batch on one line.
            return std::vector<std::string>{text, text + text.substr(0, text.size() / 3),
                                            "[" + text.substr(0, text.find('\n')) + "]\n"};
        };
    } else if (which == "keyboard_events") {
        static const fuzz::ScratchFile file("keyboard-events.json");
        t.run = [](auto bytes) {
            file.write(bytes);
            (void)readKeyboardEventsFile(file.path());
        };
        t.seeds = [] {
            const fuzz::ScratchFile seed("seed.json");
            (void)writeKeyboardEventsFile(seed.path(), {{*Uuid::fromString("6F9619FF-8B86-D011-B42D-00C04FC964FF"), 0.5,
                                                         0, "A", RecordedKeyModifiers(9), false}});
            std::ifstream in(seed.path());
            return std::vector<std::string>{std::string(std::istreambuf_iterator<char>(in), {})};
        };
    }
    return t;
}

} // namespace

namespace pal::fuzz {

FuzzTarget makeTarget(const std::string& reader)
{
    return readerTarget(reader);
}

void prepareProcess(int&, char**) {}

} // namespace pal::fuzz
