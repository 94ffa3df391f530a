#include "features/decorations/deviceframe/DeviceFrameCatalog.h"

#include "platform/log/AppLog.h"
#include "platform/system/RegularFile.h"
#include "platform/system/ResourceLocator.h"

#include <nlohmann/json.hpp>

#include <QCollator>
#include <QLocale>
#include <QString>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <map>

namespace pal {
namespace {

// The catalog index is a short JSON file among the resources.
constexpr std::uint64_t indexByteLimit = std::uint64_t(4) << 20;

constexpr std::string_view catalogFailureLine = "Bundled device frame catalog could not be decoded";

struct FamilyEntry {
    std::string_view member;
    DeviceClass family;
    std::string_view idPrefix;
};
constexpr std::array<FamilyEntry, 2> familyTable{{
    {"apple-iphone", DeviceClass::iPhone, "iphone"},
    {"apple-ipad", DeviceClass::iPad, "ipad"},
}};

struct OrientationPrefix {
    std::string_view prefix;
    DeviceOrientationMode orientation;
};
constexpr std::array<OrientationPrefix, 2> orientationPrefixes{{
    {"Landscape - ", DeviceOrientationMode::landscapeLeft},
    {"Portrait - ", DeviceOrientationMode::portrait},
}};

// The records of the index, as read.
struct PixelRect {
    double x = 0, y = 0, width = 0, height = 0;
};
struct UpstreamVariant {
    std::string frame;
    PixelRect screen;
    PixelSize frameSize;
    std::optional<std::string> hexColor;
};
using IndexModel = std::map<std::string, UpstreamVariant>;
using IndexFamily = std::map<std::string, IndexModel>;
using Index = std::map<std::string, IndexFamily>;

struct VariantBuilder {
    std::string displayName;
    std::optional<std::string> hexColor;
    std::map<DeviceOrientationMode, DeviceFrameAsset> assets;
};

struct Malformed {};

double number(const nlohmann::json& object, const char* name)
{
    const auto it = object.find(name);
    if (it == object.end() || !it->is_number())
        throw Malformed{};
    return it->get<double>();
}

const nlohmann::json& member(const nlohmann::json& object, const char* name)
{
    const auto it = object.find(name);
    if (it == object.end() || !it->is_object())
        throw Malformed{};
    return *it;
}

UpstreamVariant decodeVariant(const nlohmann::json& j)
{
    if (!j.is_object())
        throw Malformed{};
    UpstreamVariant v;
    const auto frame = j.find("frame");
    if (frame == j.end() || !frame->is_string())
        throw Malformed{};
    v.frame = frame->get<std::string>();
    const auto& screen = member(j, "screen");
    v.screen = {number(screen, "x"), number(screen, "y"), number(screen, "width"), number(screen, "height")};
    const auto& size = member(j, "frameSize");
    v.frameSize = {number(size, "width"), number(size, "height")};
    if (const auto hex = j.find("hexColor"); hex != j.end() && !hex->is_null()) {
        if (!hex->is_string())
            throw Malformed{};
        v.hexColor = hex->get<std::string>();
    }
    return v;
}

// Every member must have the shape, whether the catalog uses it or not.
std::optional<Index> decodeIndexRecords(std::string_view text)
{
    const auto root = nlohmann::json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object())
        return std::nullopt;
    try {
        Index index;
        for (const auto& [familyName, family] : root.items()) {
            if (!family.is_object())
                return std::nullopt;
            auto& models = index[familyName];
            for (const auto& [modelKey, model] : family.items()) {
                if (!model.is_object())
                    return std::nullopt;
                auto& variants = models[modelKey];
                for (const auto& [variantKey, variant] : model.items())
                    variants.emplace(variantKey, decodeVariant(variant));
            }
        }
        return index;
    } catch (const Malformed&) {
        return std::nullopt;
    }
}

QString qString(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

bool contains(std::string_view text, std::string_view inner)
{
    return !inner.empty() && text.find(inner) != std::string_view::npos;
}

std::string removingAll(std::string text, std::string_view part)
{
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at))
        text.erase(at, part.size());
    return text;
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Strict percent-decoding: a broken escape or bytes that are not UTF-8 give nothing.
std::optional<std::string> percentDecoded(std::string_view part)
{
    for (std::size_t i = 0; i < part.size(); ++i) {
        if (part[i] != '%')
            continue;
        if (i + 2 >= part.size() || !isHexDigit(part[i + 1]) || !isHexDigit(part[i + 2]))
            return std::nullopt;
        i += 2;
    }
    const QByteArray bytes = QByteArray::fromPercentEncoding(QByteArray(part.data(), qsizetype(part.size())));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8(bytes);
    if (utf8.hasError())
        return std::nullopt;
    return decoded.toStdString();
}

// Case and accents folded, cut into words at everything that is not a letter or digit, joined by "-".
std::string slug(std::string_view name)
{
    const QString text = qString(name);
    std::string result;
    QString word;
    const auto flush = [&] {
        const std::string key = DeviceFrameCatalog::normalizedModelKey(word.toStdString());
        word.clear();
        if (key.empty())
            return;
        if (!result.empty())
            result += '-';
        result += key;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size();
        const char32_t c = pair ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1)) : text.at(i).unicode();
        // Combining marks stay with their letter; the key drops them.
        const QChar::Category category = QChar::category(c);
        const bool isMark = category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
                         || category == QChar::Mark_Enclosing;
        if (QChar::isLetterOrNumber(c) || isMark)
            word += text.mid(i, pair ? 2 : 1);
        else
            flush();
        if (pair)
            ++i;
    }
    flush();
    return result;
}

std::size_t priorityRank(std::string_view modelKey)
{
    const auto& list = DeviceFrameCatalog::modelPriority;
    return std::size_t(std::ranges::find(list, modelKey) - list.begin());
}

std::vector<DeviceFrameDefinition> buildDefinitions(const Index& index)
{
    std::vector<DeviceFrameDefinition> definitions;
    for (const auto& entry : familyTable) {
        const auto family = index.find(std::string(entry.member));
        if (family == index.end())
            continue;
        for (const auto& [modelKey, variants] : family->second) {
            std::map<std::string, VariantBuilder> builders;
            std::optional<std::string> modelName;
            for (const auto& [variantKey, variant] : variants) {
                // A picture without a size has no place for its screen.
                const PixelSize size = variant.frameSize;
                if (!(size.width > 0 && size.height > 0 && std::isfinite(size.width) && std::isfinite(size.height)))
                    continue;
                const auto components = DeviceFrameCatalog::directoryComponents(variant.frame);
                std::string name;
                std::string colorDirectory;
                if (components.size() >= 2) {
                    name = components[components.size() - 2];
                    colorDirectory = components.back();
                } else if (components.size() == 1) {
                    name = DeviceFrameCatalog::displayName(modelKey);
                    colorDirectory = components.front();
                } else {
                    name = DeviceFrameCatalog::displayName(modelKey);
                    colorDirectory = DeviceFrameCatalog::displayName(variantKey);
                }
                modelName = entry.family == DeviceClass::iPhone ? "iPhone " + name : name;
                const auto color = DeviceFrameCatalog::colorAndOrientation(colorDirectory, variantKey);

                std::string directory;
                const std::size_t first = components.size() > 3 ? components.size() - 3 : 0;
                for (std::size_t i = first; i < components.size(); ++i)
                    directory += (i == first ? "" : "/") + components[i];

                DeviceFrameAsset asset;
                asset.relativeDirectory = std::move(directory);
                asset.screenRect = {variant.screen.x / size.width, variant.screen.y / size.height,
                                    variant.screen.width / size.width, variant.screen.height / size.height};
                asset.frameSize = size;

                auto [builder, added] = builders.try_emplace(color.colorKey);
                if (added) {
                    builder->second.displayName = color.colorName;
                    builder->second.hexColor = variant.hexColor;
                }
                builder->second.assets.insert_or_assign(color.orientation, std::move(asset));
            }
            if (builders.empty())
                continue;
            DeviceFrameDefinition definition;
            definition.id = std::string(entry.idPrefix) + "-" + modelKey;
            definition.modelKey = modelKey;
            definition.deviceFamily = entry.family;
            definition.displayName = modelName.value_or(DeviceFrameCatalog::displayName(modelKey));
            for (auto& [key, builder] : builders)
                definition.colors.push_back({key, std::move(builder.displayName), std::move(builder.hexColor),
                                             std::move(builder.assets)});
            std::ranges::stable_sort(definition.colors, DeviceFrameCatalog::isBeforeByName,
                                     &DeviceFrameColorOption::displayName);
            definitions.push_back(std::move(definition));
        }
    }
    std::ranges::stable_sort(definitions, [](const DeviceFrameDefinition& a, const DeviceFrameDefinition& b) {
        if (a.deviceFamily != b.deviceFamily)
            return a.deviceFamily == DeviceClass::iPhone;
        const auto rankA = priorityRank(a.modelKey);
        const auto rankB = priorityRank(b.modelKey);
        if (rankA != rankB)
            return rankA < rankB;
        return DeviceFrameCatalog::isBeforeByName(a.displayName, b.displayName);
    });
    return definitions;
}

const DeviceFrameDefinition* firstIPadWhoseKeyContains(const std::vector<DeviceFrameDefinition>& definitions,
                                                       std::string_view part)
{
    for (const auto& d : definitions)
        if (d.deviceFamily == DeviceClass::iPad && contains(DeviceFrameCatalog::normalizedModelKey(d.displayName), part))
            return &d;
    return nullptr;
}

} // namespace

const DeviceFrameAsset& DeviceFrameCatalog::fallbackAsset()
{
    static const DeviceFrameAsset asset{
        "Apple iPhone/13/Midnight", {200.0 / 1570.0, 200.0 / 2932.0, 1170.0 / 1570.0, 2532.0 / 2932.0}, {1570, 2932}};
    return asset;
}

const DeviceFrameColorOption& DeviceFrameCatalog::defaultColorOption()
{
    static const DeviceFrameColorOption option{
        "default", "Default", std::nullopt, {{DeviceOrientationMode::portrait, fallbackAsset()}}};
    return option;
}

const DeviceFrameDefinition& DeviceFrameCatalog::genericDefinition()
{
    static const DeviceFrameDefinition definition{"iphone-generic", "generic", DeviceClass::iPhone, "iPhone",
                                                  {defaultColorOption()}};
    return definition;
}

DeviceFrameCatalog::DeviceFrameCatalog(std::vector<DeviceFrameDefinition> definitions)
    : m_definitions(std::move(definitions))
{
}

std::expected<std::vector<DeviceFrameDefinition>, DeviceFrameIndexError> DeviceFrameCatalog::decodeIndex(std::string_view text)
{
    const auto index = decodeIndexRecords(text);
    if (!index)
        return std::unexpected(DeviceFrameIndexError::malformed);
    return buildDefinitions(*index);
}

DeviceFrameCatalog DeviceFrameCatalog::load(const std::filesystem::path& indexFile)
{
    const auto text = readRegularFile(indexFile, indexByteLimit);
    auto definitions = text ? decodeIndex(*text) : std::unexpected(DeviceFrameIndexError::unreadable);
    if (!definitions) {
        AppLog::error(LogCategory::editor, catalogFailureLine);
        return DeviceFrameCatalog({genericDefinition()});
    }
    return DeviceFrameCatalog(std::move(*definitions));
}

std::filesystem::path DeviceFrameCatalog::sharedFolder()
{
    static const std::filesystem::path folder = [] {
        if (const auto index = ResourceLocator::find("DeviceFrames/index.json"))
            return index->parent_path();
        return ResourceLocator::find("DeviceFrames").value_or(std::filesystem::path());
    }();
    return folder;
}

const DeviceFrameCatalog& DeviceFrameCatalog::shared()
{
    static const DeviceFrameCatalog catalog = [] {
        const std::filesystem::path folder = sharedFolder();
        if (folder.empty()) {
            AppLog::error(LogCategory::editor, catalogFailureLine);
            return DeviceFrameCatalog({genericDefinition()});
        }
        return load(folder / "index.json");
    }();
    return catalog;
}

const DeviceFrameDefinition* DeviceFrameCatalog::definition(const std::optional<std::string>& id) const
{
    if (!id)
        return nullptr;
    const auto found = std::ranges::find(m_definitions, *id, &DeviceFrameDefinition::id);
    if (found != m_definitions.end())
        return &*found;
    if (*id == "ipad-pro-11")
        return firstIPadWhoseKeyContains(m_definitions, "ipadpro11");
    if (*id == "ipad-pro-13")
        return firstIPadWhoseKeyContains(m_definitions, "ipadpro13");
    return nullptr;
}

const DeviceFrameDefinition& DeviceFrameCatalog::defaultDefinition(DeviceClass deviceClass) const
{
    const auto withID = [this](std::string_view id) { return definition(std::string(id)); };
    if (deviceClass == DeviceClass::iPad)
        if (const auto* preferred = withID(preferredIPadID))
            return *preferred;
    if (deviceClass == DeviceClass::iPhone)
        if (const auto* preferred = withID(preferredIPhoneID))
            return *preferred;
    const auto first = std::ranges::find(m_definitions, deviceClass, &DeviceFrameDefinition::deviceFamily);
    return first != m_definitions.end() ? *first : genericDefinition();
}

const DeviceFrameDefinition* DeviceFrameCatalog::definition(const std::optional<std::string>& modelIdentifier,
                                                            const std::optional<std::string>& marketingName) const
{
    std::optional<std::string> name = marketingName;
    if (!name && modelIdentifier)
        name = IOSDeviceDiscovery::marketingName(*modelIdentifier);
    if (!name)
        return nullptr;
    const std::string k = normalizedModelKey(*name);

    for (const auto& d : m_definitions)
        if (normalizedModelKey(d.displayName) == k)
            return &d;

    for (const auto& [alias, id] : modelNameAliases)
        if (k == alias)
            if (const auto* found = definition(std::string(id)))
                return found;

    if (k.starts_with("iphone")) {
        const std::string s = removingAll(k, "iphone");
        std::vector<std::pair<const DeviceFrameDefinition*, std::string>> phones;
        for (const auto& d : m_definitions)
            if (d.deviceFamily == DeviceClass::iPhone)
                phones.emplace_back(&d, removingAll(normalizedModelKey(d.displayName), "iphone"));
        for (const auto& [d, key] : phones)
            if (key.starts_with(s))
                return d;
        const std::string digits(s.begin(), std::ranges::find_if(s, [](char c) { return c < '0' || c > '9'; }));
        if (digits.empty())
            return nullptr;
        const DeviceFrameDefinition* firstCandidate = nullptr;
        for (const auto& [d, key] : phones) {
            if (!key.starts_with(digits))
                continue;
            if (key == digits)
                return d;
            if (!firstCandidate)
                firstCandidate = d;
        }
        return firstCandidate;
    }

    if (k.starts_with("ipad")) {
        const bool wantsPro = contains(k, "pro");
        const bool wantsAir = contains(k, "air");
        const bool wantsMini = contains(k, "mini");
        const std::string_view size = contains(k, "13") || contains(k, "129") ? "13" : contains(k, "11") ? "11" : "";
        for (const auto& d : m_definitions) {
            if (d.deviceFamily != DeviceClass::iPad)
                continue;
            const std::string key = normalizedModelKey(d.displayName);
            if ((!wantsPro || contains(key, "pro")) && (!wantsAir || contains(key, "air"))
                && (!wantsMini || contains(key, "mini")) && (size.empty() || contains(key, size)))
                return &d;
        }
        return nullptr;
    }
    return nullptr;
}

std::string DeviceFrameCatalog::normalizedModelKey(std::string_view name)
{
    return IOSDeviceDiscovery::nameKey(name);
}

std::string DeviceFrameCatalog::displayName(std::string_view key)
{
    std::string result;
    std::size_t start = 0;
    while (start <= key.size()) {
        const auto end = std::min(key.find('-', start), key.size());
        const QString piece = qString(key.substr(start, end - start));
        start = end + 1;
        if (piece.isEmpty())
            continue;
        QString word;
        if (piece.toLower() == QLatin1String("xs"))
            word = QStringLiteral("XS");
        else
            word = piece.left(1).toUpper() + piece.mid(1).toLower();
        if (!result.empty())
            result += ' ';
        result += word.toStdString();
    }
    return result;
}

std::vector<std::string> DeviceFrameCatalog::directoryComponents(std::string_view framePath)
{
    // As a URL reference, the path ends where a query or fragment begins.
    const std::string_view path = framePath.substr(0, std::min(framePath.find('?'), framePath.find('#')));
    std::vector<std::string> components;
    std::size_t start = 0;
    while (start <= path.size()) {
        const auto end = std::min(path.find('/', start), path.size());
        const std::string_view part = path.substr(start, end - start);
        start = end + 1;
        if (part.empty())
            continue;
        auto decoded = percentDecoded(part);
        if (!decoded || *decoded == "/" || *decoded == "device-frames-output" || *decoded == "frame.png")
            continue;
        components.push_back(std::move(*decoded));
    }
    return components;
}

DeviceFrameCatalog::ColorAndOrientation DeviceFrameCatalog::colorAndOrientation(std::string_view directoryName,
                                                                                std::string_view variantKey)
{
    const QString directory = qString(directoryName);
    for (const auto& [prefix, orientation] : orientationPrefixes) {
        const QString p = qString(prefix);
        if (!directory.startsWith(p, Qt::CaseInsensitive))
            continue;
        ColorAndOrientation result;
        result.orientation = orientation;
        result.colorName = directory.mid(p.size()).toStdString();
        const std::string_view tag = orientation == DeviceOrientationMode::portrait ? "portrait-" : "landscape-";
        result.colorKey = variantKey.starts_with(tag) ? std::string(variantKey.substr(tag.size())) : slug(result.colorName);
        return result;
    }
    return {DeviceOrientationMode::portrait, std::string(variantKey), std::string(directoryName)};
}

bool DeviceFrameCatalog::isBeforeByName(std::string_view a, std::string_view b)
{
    // One fixed collation, whatever the user's locale; a collator is not shared between threads.
    thread_local const QCollator collator = [] {
        QCollator c(QLocale(QLocale::English, QLocale::UnitedStates));
        c.setCaseSensitivity(Qt::CaseInsensitive);
        c.setNumericMode(true);
        return c;
    }();
    return collator.compare(qString(a), qString(b)) < 0;
}

const DeviceFrameColorOption& DeviceFrameDefinition::colorOption(const std::optional<std::string>& id) const
{
    if (colors.empty())
        return DeviceFrameCatalog::defaultColorOption();
    if (id) {
        const auto found = std::ranges::find(colors, *id, &DeviceFrameColorOption::id);
        if (found != colors.end())
            return *found;
    }
    return colors.front();
}

std::optional<std::string> DeviceFrameDefinition::colorID(const std::optional<std::string>& matchingColorName) const
{
    if (!matchingColorName)
        return std::nullopt;
    const std::string k = DeviceFrameCatalog::normalizedModelKey(*matchingColorName);
    for (const auto& color : colors) {
        const std::string c = DeviceFrameCatalog::normalizedModelKey(color.displayName);
        if (c == k || contains(c, k) || contains(k, c))
            return color.id;
    }
    return std::nullopt;
}

} // namespace pal
