#include "audio/AudioLibraryItem.h"

#include "platform/system/RegularFile.h"
#include "platform/system/ResourceLocator.h"
#include "project/JsonCoding.h"

namespace pal {

namespace {

bool isFile(const std::optional<std::filesystem::path>& path)
{
    std::error_code error;
    return path && std::filesystem::is_regular_file(*path, error);
}

// A file in "Music" first, else at the top of the roots. Names that would leave the roots (a "/" or
// ".." in a manifest's file name) find nothing.
std::optional<std::filesystem::path> findMusicResource(std::string_view name,
                                                       std::span<const std::filesystem::path> roots)
{
    if (name.empty() || name.find('/') != std::string_view::npos || name == "." || name == "..")
        return std::nullopt;
    if (auto inFolder = ResourceLocator::find(std::string(AudioLibraryItem::musicFolderName) + "/" + std::string(name), roots);
        isFile(inFolder))
        return inFolder;
    if (auto atTop = ResourceLocator::find(name, roots); isFile(atTop))
        return atTop;
    return std::nullopt;
}

} // namespace

void readJson(const Json& j, AudioLibraryItem& out)
{
    const JsonObjectReader r(j);
    out.id = r.required<std::string>("id");
    out.style = r.required<std::string>("style");
    out.title = r.required<std::string>("title");
    out.fileName = r.required<std::string>("fileName");
    out.sourceURL = r.required<std::string>("sourceURL");
    out.sourceCommit = r.required<std::string>("sourceCommit");
    out.license = r.required<std::string>("license");
    out.sha256 = r.required<std::string>("sha256");
}

Json writeJson(const AudioLibraryItem& item)
{
    JsonObjectWriter w;
    w.required("id", item.id)
        .required("style", item.style)
        .required("title", item.title)
        .required("fileName", item.fileName)
        .required("sourceURL", item.sourceURL)
        .required("sourceCommit", item.sourceCommit)
        .required("license", item.license)
        .required("sha256", item.sha256);
    return w.take();
}

const std::vector<AudioLibraryItem>& AudioLibraryItem::all()
{
    static const std::vector<AudioLibraryItem> items = loadManifest(ResourceLocator::roots());
    return items;
}

std::vector<AudioLibraryItem> AudioLibraryItem::loadManifest(std::span<const std::filesystem::path> roots)
{
    const auto manifest = findMusicResource(manifestFileName, roots);
    if (!manifest)
        return {};
    constexpr std::uint64_t manifestByteLimit = std::uint64_t(4) << 20; // a short list among the resources
    const auto text = readRegularFile(*manifest, manifestByteLimit);
    if (!text)
        return {};
    auto items = decodeJsonText<std::vector<AudioLibraryItem>>(*text);
    return items ? std::move(*items) : std::vector<AudioLibraryItem>{};
}

std::optional<std::filesystem::path> AudioLibraryItem::fileURL() const
{
    return fileURL(ResourceLocator::roots());
}

std::optional<std::filesystem::path> AudioLibraryItem::fileURL(std::span<const std::filesystem::path> roots) const
{
    return findMusicResource(fileName, roots);
}

} // namespace pal
