#pragma once
// The device frames the program knows: read once from DeviceFrames/index.json among the resources,
// sorted for the inspector, and looked up by id, by device class or by the model name a recording
// of a connected device reported.
//
// The index maps family ("apple-iphone", "apple-ipad") to model key to variant key to a record
// {"frame": path, "screen": {x, y, width, height}, "frameSize": {width, height}, "hexColor"?}.
// The last three folders of a frame path name a grouping, the model and the colour; a colour
// folder "Landscape - <colour>" holds the landscape picture. A malformed index is refused whole.
//
// Name comparisons fold case and accents the same way in every locale, and ordering uses one
// fixed collation, so the catalog reads the same for every user. A catalog is immutable; every
// member may be called from any thread.

#include "features/decorations/deviceframe/DeviceFrameDefinition.h"

#include <array>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pal {

enum class DeviceFrameIndexError { missing, unreadable, malformed };

class DeviceFrameCatalog {
public:
    static constexpr std::array<std::string_view, 20> modelPriority{
        "17-pro-max", "17-pro", "air",         "16-pro-max", "16-pro", "16-plus", "16",
        "15-pro-max", "15",     "14-pro-max",  "13",         "13-mini", "12-pro-max", "11-pro-max",
        "11-pro",     "11",     "xs",          "8-plus",     "8",      "6s"};
    // Matching keys of retired names and the definition that stands in for them.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> modelNameAliases{{
        {"iphonex", "iphone-xs"},
        {"iphonexr", "iphone-11"},
        {"iphonexsmax", "iphone-11-pro-max"},
        {"iphonese2ndgeneration", "iphone-8"},
        {"iphonese3rdgeneration", "iphone-8"},
    }};
    static constexpr std::string_view preferredIPhoneID = "iphone-17-pro-max";
    static constexpr std::string_view preferredIPadID = "ipad-ipad-pro-11-m4-m5";

    // The picture shown when nothing better exists; its files ship with the catalog.
    static const DeviceFrameAsset& fallbackAsset();
    // The colour option of a definition without colours: the fallback picture in portrait.
    static const DeviceFrameColorOption& defaultColorOption();
    // A plain phone with the default colour; stands in for a catalog that could not be read.
    static const DeviceFrameDefinition& genericDefinition();

    explicit DeviceFrameCatalog(std::vector<DeviceFrameDefinition> definitions);

    // The program's catalog, built on first use from the resources (thread-safe). An index that is
    // missing or malformed logs "Bundled device frame catalog could not be decoded" and leaves the
    // generic definition alone in the catalog.
    static const DeviceFrameCatalog& shared();
    // The same from a given index file, and the DeviceFrames folder that holds its pictures.
    static DeviceFrameCatalog load(const std::filesystem::path& indexFile);
    static std::filesystem::path sharedFolder();

    // The sorted definitions of an index text; an empty object gives none.
    static std::expected<std::vector<DeviceFrameDefinition>, DeviceFrameIndexError> decodeIndex(std::string_view text);

    const std::vector<DeviceFrameDefinition>& definitions() const { return m_definitions; }

    // Exact id; the retired ids "ipad-pro-11" and "ipad-pro-13" find the first such iPad.
    const DeviceFrameDefinition* definition(const std::optional<std::string>& id) const;
    // The preferred model of the class, else its first, else the generic definition.
    const DeviceFrameDefinition& defaultDefinition(DeviceClass deviceClass) const;
    // The definition for a recorded device, by marketing name, or the name the identifier stands
    // for: exact name, retired name, then the nearest model of the same generation or size.
    const DeviceFrameDefinition* definition(const std::optional<std::string>& modelIdentifier,
                                            const std::optional<std::string>& marketingName) const;

    // The key every name comparison uses: case and accents folded, letters and digits only
    // ("IPHONE-13" and "iPhone 13" both give "iphone13").
    static std::string normalizedModelKey(std::string_view name);
    // "17-pro-max" gives "17 Pro Max", "xs" gives "XS".
    static std::string displayName(std::string_view key);
    // The folders of a frame path, percent-decoded, without "device-frames-output" and "frame.png".
    static std::vector<std::string> directoryComponents(std::string_view framePath);

    struct ColorAndOrientation {
        DeviceOrientationMode orientation = DeviceOrientationMode::portrait;
        std::string colorKey;
        std::string colorName;

        bool operator==(const ColorAndOrientation&) const = default;
    };
    static ColorAndOrientation colorAndOrientation(std::string_view directoryName, std::string_view variantKey);

    // Stable order of names as a file browser shows them: case-insensitive, digits by value.
    static bool isBeforeByName(std::string_view a, std::string_view b);

private:
    std::vector<DeviceFrameDefinition> m_definitions;
};

} // namespace pal
