// Cost of the settings work that runs on the main thread: one assignment (an atomic, synced
// rewrite of the whole file), reading every application setting at launch, and loading the
// recent-projects list (a check of each package on disk).
#include "appstate/AppSettingsStore.h"
#include "appstate/RecentProjectStore.h"
#include "platform/system/NotificationCenter.h"
#include "platform/system/SettingsStore.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;

// A settings file of realistic size: the application's keys plus ten recent projects.
struct Fixture {
    QTemporaryDir dir;
    fs::path root = fs::path(dir.path().toStdString());
    pal::SettingsStore store{root / "settings.json"};
    pal::NotificationCenter center;

    Fixture()
    {
        for (int i = 0; i < 40; ++i)
            (void)store.setString("other.setting" + std::to_string(i), "value");
        pal::RecentProjectStore recents(store, center);
        for (int i = 0; i < 10; ++i) {
            const fs::path package = root / ("Recording " + std::to_string(i) + ".pallastrome");
            fs::create_directories(package);
            std::ofstream(package / "project.json") << "{}";
            recents.record(package);
        }
    }
};

void assignOneSetting(benchmark::State& state)
{
    Fixture fixture;
    bool value = false;
    for (auto _ : state)
        benchmark::DoNotOptimize(fixture.store.setBoolean("recording.hidesDesktopIcons", value = !value));
}
BENCHMARK(assignOneSetting)->Unit(benchmark::kMicrosecond);

void readSettingsAtLaunch(benchmark::State& state)
{
    Fixture fixture;
    for (auto _ : state) {
        pal::SettingsStore store(fixture.root / "settings.json");
        pal::AppSettingsStore settings(store, fixture.root / "Videos");
        benchmark::DoNotOptimize(settings.countdownSeconds());
    }
}
BENCHMARK(readSettingsAtLaunch)->Unit(benchmark::kMicrosecond);

void loadRecentProjects(benchmark::State& state)
{
    Fixture fixture;
    const pal::RecentProjectStore recents(fixture.store, fixture.center);
    for (auto _ : state)
        benchmark::DoNotOptimize(recents.load());
}
BENCHMARK(loadRecentProjects)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
