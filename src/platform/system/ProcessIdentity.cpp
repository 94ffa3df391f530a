#include "platform/system/ProcessIdentity.h"

#include <charconv>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace pal {

std::optional<std::string> executableName(int processID)
{
    if (processID <= 0)
        return std::nullopt;
    std::error_code error;
    const auto target = std::filesystem::read_symlink("/proc/" + std::to_string(processID) + "/exe", error);
    if (error || target.empty())
        return std::nullopt;
    auto name = target.filename().string();
    // A replaced executable reads as "name (deleted)".
    if (constexpr std::string_view deleted = " (deleted)"; name.ends_with(deleted))
        name.resize(name.size() - deleted.size());
    return name.empty() ? std::nullopt : std::optional(name);
}

std::set<std::string> runningExecutableNames()
{
    std::set<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
        const std::string entry = it->path().filename().string();
        int processID = 0;
        const auto [rest, parsed] = std::from_chars(entry.data(), entry.data() + entry.size(), processID);
        if (parsed != std::errc() || rest != entry.data() + entry.size())
            continue;
        if (auto name = executableName(processID))
            names.insert(std::move(*name));
    }
    return names;
}

} // namespace pal
