#include "features/zoomcursor/cursor/CursorGlyphLibrary.h"

#include "features/zoomcursor/cursor/CursorSVGParser.h"
#include "platform/log/AppLog.h"
#include "platform/system/ResourceLocator.h"

#include <QFile>

#include <expected>
#include <string>
#include <system_error>

namespace pal {

namespace {

// A glyph is a few kilobytes of hand-written SVG; anything this large is not one of ours.
constexpr qint64 maxGlyphFileBytes = 1 << 20;

struct HotspotEntry {
    CursorStyleID style;
    CursorVariant variant;
    QPointF hotspot;
};

constexpr std::array hotspotTable{
    HotspotEntry{CursorStyleID::classic, CursorVariant::arrow, {4, 3}},
    HotspotEntry{CursorStyleID::classic, CursorVariant::pointer, {12.1, 4.5}},
    HotspotEntry{CursorStyleID::blob, CursorVariant::arrow, {3, 3}},
    HotspotEntry{CursorStyleID::needle, CursorVariant::arrow, {3, 2.5}},
    HotspotEntry{CursorStyleID::needle, CursorVariant::pointer, {11.8, 5.2}},
    HotspotEntry{CursorStyleID::toy, CursorVariant::arrow, {5.2, 4.2}},
    HotspotEntry{CursorStyleID::toy, CursorVariant::pointer, {12.5, 5.4}},
    HotspotEntry{CursorStyleID::confetti, CursorVariant::arrow, {4, 3}},
    HotspotEntry{CursorStyleID::confetti, CursorVariant::pointer, {12.1, 4.5}},
    HotspotEntry{CursorStyleID::bubble, CursorVariant::arrow, {16, 16}},
};

std::expected<QByteArray, QString> readGlyphFile(const std::filesystem::path& path)
{
    QFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::ReadOnly))
        return std::unexpected(file.errorString());
    if (file.size() > maxGlyphFileBytes)
        return std::unexpected(QStringLiteral("the file is larger than %1 bytes").arg(maxGlyphFileBytes));
    QByteArray data = file.read(maxGlyphFileBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return std::unexpected(file.errorString());
    if (data.size() > maxGlyphFileBytes)
        return std::unexpected(QStringLiteral("the file is larger than %1 bytes").arg(maxGlyphFileBytes));
    return data;
}

} // namespace

CursorVariant cursorVariant(CursorType type)
{
    switch (type) {
    case CursorType::pointingHand:
        return CursorVariant::pointer;
    case CursorType::iBeam:
        return CursorVariant::text;
    case CursorType::resizeLeftRight:
    case CursorType::resizeUpDown:
        return CursorVariant::resize;
    case CursorType::arrow:
    case CursorType::other:
        break;
    }
    return CursorVariant::arrow;
}

QPointF CursorGlyphLibrary::hotspot(CursorStyleID style, CursorVariant variant)
{
    for (const auto& entry : hotspotTable)
        if (entry.style == style && entry.variant == variant)
            return entry.hotspot;
    return defaultHotspot;
}

std::filesystem::path CursorGlyphLibrary::relativePath(CursorStyleID style, CursorVariant variant)
{
    return std::filesystem::path("Cursors") / std::string(rawValue(style)) / (std::string(rawValue(variant)) + ".svg");
}

CursorGlyphLibrary::CursorGlyphLibrary(const std::optional<std::filesystem::path>& resourceFolder)
{
    if (!resourceFolder)
        return;
    for (const CursorStyleID style : allCases<CursorStyleID>()) {
        for (const CursorVariant variant : allCases<CursorVariant>()) {
            const auto relative = relativePath(style, variant);
            const auto path = *resourceFolder / relative;
            std::error_code error;
            if (!std::filesystem::is_regular_file(path, error))
                continue;
            const auto data = readGlyphFile(path);
            if (!data) {
                AppLog::warning(LogCategory::cursor, "Cursor glyph %{public}s was not read: %{public}s",
                                {relative, data.error()});
                continue;
            }
            auto glyph = CursorSVGParser::parse(*data, hotspot(style, variant));
            if (!glyph) {
                AppLog::warning(LogCategory::cursor, "Cursor glyph %{public}s was skipped: %{public}s",
                                {relative, glyph.error().describe()});
                continue;
            }
            m_glyphs[std::size_t(style)][std::size_t(variant)] = std::move(*glyph);
        }
    }
}

const CursorGlyphLibrary& CursorGlyphLibrary::shared()
{
    static const CursorGlyphLibrary library([]() -> std::optional<std::filesystem::path> {
        if (const auto cursors = ResourceLocator::find("Cursors"))
            return cursors->parent_path();
        return std::nullopt;
    }());
    return library;
}

const CursorGlyph* CursorGlyphLibrary::variantGlyph(CursorStyleID style, CursorVariant variant) const
{
    const auto s = std::size_t(style);
    const auto v = std::size_t(variant);
    if (s >= styleCount || v >= variantCount || !m_glyphs[s][v])
        return nullptr;
    return &*m_glyphs[s][v];
}

const CursorGlyph* CursorGlyphLibrary::glyph(CursorStyleID style, CursorType type) const
{
    const CursorVariant variant = cursorVariant(type);
    if (const CursorGlyph* own = variantGlyph(style, variant))
        return own;
    return variant == CursorVariant::arrow ? nullptr : variantGlyph(style, CursorVariant::arrow);
}

} // namespace pal
