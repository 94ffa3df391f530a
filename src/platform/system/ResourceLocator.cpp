#include "platform/system/ResourceLocator.h"

#include <QCoreApplication>

#include <cstdlib>
#include <system_error>

namespace pal {

namespace {

bool isContained(const std::filesystem::path& relative)
{
    if (relative.empty() || relative.is_absolute() || relative.has_root_name())
        return false;
    for (const auto& part : relative)
        if (part == "..")
            return false;
    return true;
}

void addIfFolder(std::vector<std::filesystem::path>& roots, const std::filesystem::path& candidate)
{
    std::error_code error;
    if (candidate.empty() || !std::filesystem::is_directory(candidate, error))
        return;
    const auto normal = std::filesystem::weakly_canonical(candidate, error);
    const auto& root = error ? candidate : normal;
    for (const auto& known : roots)
        if (known == root)
            return;
    roots.push_back(root);
}

} // namespace

std::vector<std::filesystem::path> ResourceLocator::roots()
{
    std::vector<std::filesystem::path> result;
    if (const char* overrides = std::getenv("PAL_RESOURCE_DIR")) {
        std::string_view rest(overrides);
        while (!rest.empty()) {
            const auto colon = rest.find(':');
            addIfFolder(result, std::filesystem::path(std::string(rest.substr(0, colon))));
            if (colon == std::string_view::npos)
                break;
            rest.remove_prefix(colon + 1);
        }
    }
    if (QCoreApplication::instance() != nullptr) {
        const auto exeDir = std::filesystem::path(QCoreApplication::applicationDirPath().toStdString());
        addIfFolder(result, exeDir.parent_path() / "share" / "pallastrome" / "resources");
    }
    addIfFolder(result, PAL_BUILD_RESOURCE_DIR);
    addIfFolder(result, PAL_SOURCE_RESOURCE_DIR);
    return result;
}

std::optional<std::filesystem::path> ResourceLocator::find(std::string_view relativePath)
{
    return find(relativePath, roots());
}

std::optional<std::filesystem::path> ResourceLocator::find(std::string_view relativePath,
                                                           std::span<const std::filesystem::path> roots)
{
    const std::filesystem::path relative(relativePath);
    if (!isContained(relative))
        return std::nullopt;
    for (const auto& root : roots) {
        std::error_code error;
        auto candidate = root / relative;
        if (std::filesystem::exists(candidate, error))
            return candidate;
    }
    return std::nullopt;
}

} // namespace pal
