#pragma once
// The vector cursor styles: for each style up to four glyphs, one per variant, read once from
// Cursors/<Style>/<variant>.svg under the resource folder, each given its hot spot from a fixed
// table. A shape a style has no glyph for is drawn with the style's arrow.

#include "features/zoomcursor/cursor/CursorGlyph.h"
#include "project/CursorEvent.h"
#include "project/CursorStyleID.h"
#include "project/EnumRawValue.h"

#include <QPointF>

#include <array>
#include <filesystem>
#include <optional>

namespace pal {

// The raw value is the glyph's file name without extension.
enum class CursorVariant { arrow, pointer, text, resize };

template <>
struct EnumRawValues<CursorVariant> {
    static constexpr std::array<std::string_view, 4> values{"arrow", "pointer", "text", "resize"};
};

// The variant that draws a recorded shape; both resize shapes use the left-right glyph, which
// callers turn by 90 degrees for up-down.
CursorVariant cursorVariant(CursorType type);

class CursorGlyphLibrary {
public:
    // The centre of the design box, for glyphs the table has no hot spot for.
    static constexpr QPointF defaultHotspot{16, 16};
    static QPointF hotspot(CursorStyleID style, CursorVariant variant);

    // The path of a glyph's file, relative to the resource folder.
    static std::filesystem::path relativePath(CursorStyleID style, CursorVariant variant);

    // Reads every style's files under the folder. Missing, unreadable and malformed files leave
    // gaps (the last two are logged); without a folder the library is empty.
    explicit CursorGlyphLibrary(const std::optional<std::filesystem::path>& resourceFolder);

    // The program's own library, read from the resources on first use; safe to call from several
    // threads at once. Files are read only once, so changed resources need a restart.
    static const CursorGlyphLibrary& shared();

    // The glyph that draws the shape in the style: its own variant, else the style's arrow, else
    // nothing (callers then draw the system cursor image). Valid as long as the library.
    const CursorGlyph* glyph(CursorStyleID style, CursorType type) const;
    // The variant's own glyph, without falling back.
    const CursorGlyph* variantGlyph(CursorStyleID style, CursorVariant variant) const;

private:
    static constexpr std::size_t styleCount = EnumRawValues<CursorStyleID>::values.size();
    static constexpr std::size_t variantCount = EnumRawValues<CursorVariant>::values.size();

    std::array<std::array<std::optional<CursorGlyph>, variantCount>, styleCount> m_glyphs;
};

} // namespace pal
