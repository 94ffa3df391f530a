// The readers of the user's settings: the settings file, every typed getter over it (the store's
// own and those of the typed stores built on it), the stored shortcut bindings, and the one-line
// messages a second launch sends the running program.
#include "FuzzDriver.h"

#include "appstate/AppSettingsStore.h"
#include "appstate/PreviewPerformanceSettings.h"
#include "appstate/RecentProjectStore.h"
#include "appstate/ShortcutSettings.h"
#include "export/ExportSettingsStore.h"
#include "features/decorations/wallpaper/WallpaperFavoritesStore.h"
#include "platform/system/NotificationCenter.h"
#include "platform/system/SingleInstance.h"
#include "platform/system/SettingsStore.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <stdexcept>
#include <string_view>

using namespace pal;

namespace {

fuzz::FuzzTarget readerTarget(const std::string& which)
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
    } else if (which == "settings_getters") {
        static const fuzz::ScratchFile file("settings.json");
        t.run = [](auto bytes) {
            file.write(bytes);
            SettingsStore store(file.path());
            // The keys the program reads, and whatever keys the file itself holds.
            std::vector<std::string> keys{AppSettingsStore::frameRateKey, AppSettingsStore::recordingDirectoryKey,
                                          RecentProjectStore::listKey, RecentProjectStore::legacyKey,
                                          std::string(ExportSettingsStore::formatKey), "a.b.c", ""};
            const auto parsed = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
            if (parsed.is_object())
                for (const auto& [key, value] : parsed.items())
                    if (keys.size() < 64)
                        keys.push_back(key);
            for (const std::string& key : keys) {
                (void)store.contains(key);
                (void)store.boolean(key);
                (void)store.integer(key);
                (void)store.string(key);
                (void)store.number(key);
                (void)store.stringArray(key);
                (void)store.path(key);
                (void)store.pathArray(key);
            }
            const AppSettingsStore app(store, "/nonexistent/recordings");
            (void)app.recordingDirectory();
            (void)app.rememberedMicrophoneDeviceID();
            const PreviewPerformanceSettingsStore preview(store);
            (void)preview.settings();
            NotificationCenter notifications;
            (void)RecentProjectStore(store, notifications).load();
            (void)WallpaperFavoritesStore(store).identifiers();
            const ExportSettingsStore exports(store);
            (void)exports.configuration("/nonexistent/out.mp4");
            const ShortcutSettingsStore shortcuts(store);
        };
        t.seeds = [] {
            const fuzz::ScratchFile seed("settings.json");
            {
                SettingsStore store(seed.path());
                (void)store.setInteger(AppSettingsStore::frameRateKey, 30);
                (void)store.setString(AppSettingsStore::postDestinationKey, "editor");
                (void)store.setPath(AppSettingsStore::recordingDirectoryKey, "/tmp");
                (void)store.setPathArray(RecentProjectStore::listKey, {"/tmp/A.pallastrome", "/tmp/B.pallastrome"});
                (void)store.setStringArray("editor.wallpaper.favorite-identifiers", {"a/b.png"});
                (void)store.setString(ExportSettingsStore::formatKey, "gif");
                (void)store.setInteger(ExportSettingsStore::gifFrameRateKey, 15);
                (void)store.setBoolean(PreviewPerformanceSettingsStore::powerSavingKey, true);
            }
            std::ifstream in(seed.path());
            return std::vector<std::string>{std::string(std::istreambuf_iterator<char>(in), {})};
        };
    } else if (which == "instance_message") {
        t.json = false;
        t.maxLength = 4096;
        t.run = [](auto bytes) {
            const std::string_view line(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            // What decodes must encode to a line that decodes to the same request.
            if (const auto request = InstanceRequest::decode(line))
                if (InstanceRequest::decode(request->encode()) != request)
                    throw std::logic_error("a decoded request doesn't survive encoding");
        };
        t.seeds = [] {
            return std::vector<std::string>{InstanceRequest{}.encode(),
                                            InstanceRequest{InstanceRequest::Kind::open, "/home/someone/Videos/Demo.pallastrome"}.encode()};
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

namespace pal::fuzz {

FuzzTarget makeTarget(const std::string& reader)
{
    return readerTarget(reader);
}

void prepareProcess(int&, char**) {}

} // namespace pal::fuzz
