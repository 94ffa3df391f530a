// The readers of a package's files: project.json (with its version gate), recovery.json, and the
// pointer and key event files.
#include "FuzzDriver.h"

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

fuzz::FuzzTarget target(const std::string& which)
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

int main(int argc, char** argv)
{
    // The first argument names the reader: project_json, recovery_json, cursor_events, keyboard_events.
    if (argc < 2)
        return 2;
    return fuzz::fuzzMain(argc - 1, argv + 1, target(argv[1]));
}
