// The readers of resource files, which a user may replace: cursor glyphs (SVG subset), the device
// frame index, and wallpaper archives.
#include "FuzzDriver.h"

#include "audio/AudioLibraryItem.h"
#include "features/decorations/deviceframe/DeviceFrameCatalog.h"
#include "features/decorations/wallpaper/SystemWallpaperLibrary.h"
#include "features/zoomcursor/cursor/CursorSVGParser.h"
#include "platform/system/ResourceLocator.h"

#include <QByteArray>

#include <fstream>

using namespace pal;

namespace {

std::string readWhole(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

fuzz::FuzzTarget readerTarget(const std::string& which)
{
    fuzz::FuzzTarget t;
    t.name = which;
    if (which == "cursor_svg") {
        t.run = [](auto bytes) {
            (void)CursorSVGParser::parse(QByteArrayView(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())),
                                         QPointF(3, 3));
        };
        t.seeds = [] {
            std::vector<std::string> seeds;
            for (const char* style : {"Classic", "Toy", "Confetti"})
                if (const auto file = ResourceLocator::find(std::string("Cursors/") + style + "/pointer.svg"))
                    seeds.push_back(readWhole(*file));
            return seeds;
        };
    } else if (which == "device_frame_index") {
        t.json = true;
        static const fuzz::ScratchFile file("index.json");
        t.run = [](auto bytes) {
            file.write(bytes);
            const auto catalog = DeviceFrameCatalog::load(file.path());
            (void)catalog.definition("iphone-17-pro-max");
        };
        t.seeds = [] {
            const auto index = ResourceLocator::find("DeviceFrames/index.json");
            return index ? std::vector<std::string>{readWhole(*index)} : std::vector<std::string>{};
        };
        t.maxLength = 4 << 20;
    } else if (which == "music_manifest") {
        t.json = true;
        // The manifest is read from <root>/Music/library.json; its files are checked against their digests.
        static const fuzz::ScratchFile root("root");
        t.run = [](auto bytes) {
            const std::filesystem::path folder = std::filesystem::path(root.path()) / "Music";
            std::filesystem::create_directories(folder);
            std::ofstream(folder / "library.json", std::ios::binary | std::ios::trunc)
                .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
            const std::filesystem::path roots[] = {root.path()};
            for (const auto& item : AudioLibraryItem::loadManifest(roots))
                (void)item.fileURL();
        };
        t.seeds = [] {
            const auto manifest = ResourceLocator::find("Music/library.json");
            return manifest ? std::vector<std::string>{readWhole(*manifest)} : std::vector<std::string>{};
        };
    } else if (which == "wallpaper_archive") {
        t.run = [](auto bytes) {
            (void)extractWallpaperImage(bytes);
            (void)inflateRaw(bytes, bytes.size() * 3 + 1);
        };
        t.seeds = [] {
            // A stored entry, then a deflated one, under AssetData/.
            std::string archive;
            const auto put16 = [&](unsigned v) { archive += char(v & 0xFF); archive += char((v >> 8) & 0xFF); };
            const auto put32 = [&](std::uint32_t v) { put16(v & 0xFFFF); put16(v >> 16); };
            const auto entry = [&](const std::string& name, const std::string& data, unsigned method, std::uint32_t size) {
                put32(0x04034B50);
                put16(20);
                put16(0);
                put16(method);
                put32(0);
                put32(0);
                put32(std::uint32_t(data.size()));
                put32(size);
                put16(unsigned(name.size()));
                put16(0);
                archive += name + data;
            };
            entry("AssetData/Info.plist", "<plist/>", 0, 8);
            entry("AssetData/picture.heic", std::string("\x4b\x4c\x04\x00", 4), 8, 2);
            return std::vector<std::string>{archive};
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
