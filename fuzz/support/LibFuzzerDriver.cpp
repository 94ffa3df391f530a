// The libFuzzer entry points over the same targets as the built-in driver.
#include "FuzzDriver.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace {

pal::fuzz::FuzzTarget& target()
{
    static pal::fuzz::FuzzTarget chosen;
    return chosen;
}

// The value of "--name=value" among the arguments, or empty.
std::string flag(int argc, char** argv, std::string_view name)
{
    const std::string prefix = "--" + std::string(name) + "=";
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]).starts_with(prefix))
            return argv[i] + prefix.size();
    return {};
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    const std::string reader = flag(*argc, *argv, "reader");
    pal::fuzz::prepareProcess(*argc, *argv);
    target() = pal::fuzz::makeTarget(reader);
    if (!target().run) {
        std::fprintf(stderr, "fuzz: no reader named \"%s\" (pass --reader=NAME)\n", reader.c_str());
        std::exit(2);
    }
    if (const std::string folder = flag(*argc, *argv, "write-seeds"); !folder.empty()) {
        const auto seeds = target().seeds ? target().seeds() : std::vector<std::string>{};
        std::filesystem::create_directories(folder);
        for (std::size_t i = 0; i < seeds.size(); ++i)
            std::ofstream(std::filesystem::path(folder) / ("seed-" + std::to_string(i)), std::ios::binary) << seeds[i];
        std::printf("fuzz %s: %zu seed inputs written to %s\n", reader.c_str(), seeds.size(), folder.c_str());
        std::exit(seeds.empty() ? 1 : 0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > target().maxLength)
        return -1; // not added to the corpus
    target().run({data, size});
    return 0;
}
