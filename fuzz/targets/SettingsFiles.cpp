// The readers of the user's settings: the settings file and the stored shortcut bindings.
#include "FuzzDriver.h"

#include "app/state/ShortcutSettings.h"
#include "platform/system/SettingsStore.h"

#include <fstream>

using namespace pal;

namespace {

fuzz::FuzzTarget target(const std::string& which)
{
    fuzz::FuzzTarget t;
    t.name = which;
    t.json = true;
    if (which == "settings_file") {
        static const fuzz::ScratchFile file("settings.json");
        t.run = [](auto bytes) {
            file.write(bytes);
            SettingsStore store(file.path());
            (void)store.integer("recording.frameRate");
            (void)store.string("captureSource.kind");
            (void)store.stringArray("editor.wallpaper.favorite-identifiers");
            (void)store.number("captureSource.area.x");
            // Writing merges with what the file holds: a second reader of it, slowed by the disk flush, so only now and then.
            if (bytes.size() % 16 == 0)
                (void)store.setBoolean("fuzz.touched", true);
        };
        t.seeds = [] {
            const fuzz::ScratchFile seed("settings.json");
            {
                SettingsStore store(seed.path());
                (void)store.setInteger("recording.frameRate", 60);
                (void)store.setString("captureSource.kind", "area");
                (void)store.setNumber("captureSource.area.x", 10.5);
                (void)store.setStringArray("editor.wallpaper.favorite-identifiers", {"a", "b"});
            }
            std::ifstream in(seed.path());
            return std::vector<std::string>{std::string(std::istreambuf_iterator<char>(in), {})};
        };
    } else if (which == "shortcut_bindings") {
        t.run = [](auto bytes) {
            const auto bindings = ShortcutSettingsStore::decode({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
            for (const auto& [action, binding] : bindings)
                if (const auto* keyboard = std::get_if<KeyboardShortcutBinding>(&binding))
                    (void)keyboard->displayText();
        };
        t.seeds = [] { return std::vector<std::string>{ShortcutSettingsStore::encode(ShortcutSettingsStore::defaultBindings())}; };
    }
    return t;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    return fuzz::fuzzMain(argc - 1, argv + 1, target(argv[1]));
}
