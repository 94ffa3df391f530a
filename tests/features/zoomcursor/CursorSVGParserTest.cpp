#include "features/zoomcursor/cursor/CursorSVGParser.h"

#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <clocale>
#include <fstream>
#include <string>

namespace pal {
namespace {

using namespace CursorSVGParser;

const QPointF hotspot(4, 3);

std::expected<CursorGlyph, CursorSVGError> parseDocument(const std::string& inner)
{
    const std::string document = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 32 32\">" + inner + "</svg>";
    return parse(QByteArrayView(document.data(), qsizetype(document.size())), hotspot);
}

CursorPrimitiveShape square10()
{
    return CursorPrimitiveShape{CursorPathShape{{PathMove{{0, 0}}, PathLine{{10, 0}}, PathLine{{10, 10}}, PathClose{}}}};
}

CursorPrimitive fill(CursorPrimitiveShape shape, CursorPrimitiveTint tint)
{
    return {std::move(shape), CursorPrimitivePaint::fill(), tint};
}

CursorPrimitive stroke(CursorPrimitiveShape shape, double width, CursorPrimitiveTint tint)
{
    return {std::move(shape), CursorPrimitivePaint::stroke(width), tint};
}

CursorGlyph glyphWith(std::vector<CursorPrimitive> outline, std::vector<CursorPrimitive> body,
                      std::optional<std::vector<CursorPrimitive>> detail = std::nullopt)
{
    CursorGlyph glyph;
    glyph.outline.primitives = std::move(outline);
    glyph.body.primitives = std::move(body);
    if (detail)
        glyph.detail = CursorGlyphLayer{std::move(*detail)};
    glyph.hotspot = hotspot;
    return glyph;
}

CursorGlyph withGradient(CursorGlyph glyph, std::vector<CursorGradientStop> stops, QPointF start, QPointF end)
{
    glyph.bodyGradientStops = std::move(stops);
    glyph.bodyGradientStart = start;
    glyph.bodyGradientEnd = end;
    return glyph;
}

const char* const squareData = "M 0 0 L 10 0 L 10 10 Z";

TEST(CursorSVGParser, ReadsTheSubsetWithInheritedAttributes)
{
    const auto square = square10();
    const auto tintFill = fill(square, CursorPrimitiveTint::tintColor);
    const auto rect = [](double radius) {
        return CursorPrimitiveShape{CursorRectShape{{1, 2}, {3, 4}, radius}};
    };
    const struct {
        const char* name;
        std::string document;
        CursorGlyph expected;
    } cases[] = {
        {"a body path filled with the cursor colour",
         R"svg(<path class="cursor-body" fill="currentColor" d="M 0 0 L 10 0 L 10 10 Z"/>)svg",
         glyphWith({}, {tintFill})},
        {"any hex colour is the light part, whatever its digits",
         R"svg(<g class="cursor-outline"><path fill="#000000" d="M 0 0 L 10 0 L 10 10 Z"/><path fill="#ffffff" d="M 0 0 L 10 0 L 10 10 Z"/></g>)svg",
         glyphWith({fill(square, CursorPrimitiveTint::white), fill(square, CursorPrimitiveTint::white)}, {})},
        {"a named colour keeps the inherited paint",
         R"svg(<g class="cursor-body" fill="currentColor"><path fill="black" d="M 0 0 L 10 0 L 10 10 Z"/></g>)svg",
         glyphWith({}, {tintFill})},
        {"stroke width inherited from the group",
         R"svg(<g class="cursor-outline" stroke-width="2"><path fill="none" stroke="#fff" d="M 0 0 L 10 0 L 10 10 Z"/></g>)svg",
         glyphWith({stroke(square, 2, CursorPrimitiveTint::white)}, {})},
        {"stroke width 1 when none is in force",
         R"svg(<g class="cursor-outline"><path fill="none" stroke="#fff" d="M 0 0 L 10 0 L 10 10 Z"/></g>)svg",
         glyphWith({stroke(square, 1, CursorPrimitiveTint::white)}, {})},
        {"a stroke width that does not convert keeps the inherited one",
         R"svg(<g class="cursor-body" stroke-width="3"><path fill="none" stroke="currentColor" stroke-width="2px" d="M 0 0 L 10 0 L 10 10 Z"/></g>)svg",
         glyphWith({}, {stroke(square, 3, CursorPrimitiveTint::tintColor)})},
        {"a filled shape does not also get its stroke",
         R"svg(<path class="cursor-body" fill="currentColor" stroke="#fff" d="M 0 0 L 10 0 L 10 10 Z"/>)svg",
         glyphWith({}, {tintFill})},
        {"the shape's own none replaces the inherited fill",
         R"svg(<g class="cursor-outline" fill="currentColor"><path fill="none" stroke="#fff" d="M 0 0 L 10 0 L 10 10 Z"/></g>)svg",
         glyphWith({stroke(square, 1, CursorPrimitiveTint::white)}, {})},
        {"no paint at all draws nothing",
         R"svg(<path class="cursor-body" d="M 0 0 L 10 0 L 10 10 Z"/><path class="cursor-body" fill="none" stroke="url(#g)" d="M 0 0 L 10 0 L 10 10 Z"/>)svg",
         glyphWith({}, {})},
        {"shapes without a class, or with another class, are dropped",
         R"svg(<path fill="currentColor" d="M 0 0 L 10 0 L 10 10 Z"/><path class="cursor-body extra" fill="currentColor" d="M 0 0 L 10 0 L 10 10 Z"/>)svg",
         glyphWith({}, {})},
        {"the nearest class wins, detail on top",
         R"svg(<g class="cursor-body"><path class="cursor-detail" fill="#fff" d="M 0 0 L 10 0 L 10 10 Z"/></g>)svg",
         glyphWith({}, {}, std::vector{fill(square, CursorPrimitiveTint::white)})},
        {"element names are matched as written",
         R"svg(<svg:path class="cursor-body" fill="currentColor" d="M 0 0 L 10 0 L 10 10 Z"/><PATH class="cursor-body" fill="currentColor" d="M 0 0 L 10 0 L 10 10 Z"/>)svg",
         glyphWith({}, {})},
        {"a rect with only ry rounds by it",
         R"svg(<rect class="cursor-body" fill="currentColor" x="1" y="2" width="3" height="4" ry="1"/>)svg",
         glyphWith({}, {fill(rect(1), CursorPrimitiveTint::tintColor)})},
        {"rx comes before ry; a bad rx falls back to ry",
         R"svg(<rect class="cursor-body" fill="currentColor" x="1" y="2" width="3" height="4" rx="0.5" ry="1"/><rect class="cursor-body" fill="currentColor" x="1" y="2" width="3" height="4" rx="auto" ry="1"/>)svg",
         glyphWith({}, {fill(rect(0.5), CursorPrimitiveTint::tintColor), fill(rect(1), CursorPrimitiveTint::tintColor)})},
        {"a rect without height, or with a unit, produces nothing",
         R"svg(<rect class="cursor-body" fill="currentColor" x="1" y="2" width="3"/><rect class="cursor-body" fill="currentColor" x="1px" y="2" width="3" height="4"/>)svg",
         glyphWith({}, {})},
        {"circles, and a circle without a radius",
         R"svg(<circle class="cursor-body" fill="currentColor" cx="16" cy="15.5" r="2e0"/><circle class="cursor-body" fill="currentColor" cx="1" cy="1"/>)svg",
         glyphWith({}, {fill(CursorPrimitiveShape{CursorCircleShape{{16, 15.5}, 2}}, CursorPrimitiveTint::tintColor)})},
        {"a path without data produces nothing",
         R"svg(<path class="cursor-body" fill="currentColor"/>)svg",
         glyphWith({}, {})},
        {"the body gradient, defined after its use",
         R"svg(<path class="cursor-body" fill="url(#g)" d="M 0 0 L 10 0 L 10 10 Z"/>
            <linearGradient id="g" x1="0" y1="0.25" x2="1" y2="bad">
              <stop offset="0" stop-color=" #FF8800 "/><stop offset="50%" stop-color="#000000"/>
              <stop offset="0.5" stop-color="#fff"/><stop offset="1" stop-color="#0000ff"/>
            </linearGradient>)svg",
         withGradient(glyphWith({}, {fill(square, CursorPrimitiveTint::gradient)}),
                      {{0, {1, 136.0 / 255.0, 0, 1}}, {1, {0, 0, 1, 1}}}, {0, 0.25}, {1, 0})},
        {"the later of two gradient fills sets the gradient",
         R"svg(<linearGradient id="a"><stop offset="0" stop-color="#ff0000"/></linearGradient>
            <linearGradient id="b"><stop offset="1" stop-color="#00ff00"/></linearGradient>
            <path class="cursor-body" fill="url(#a)" d="M 0 0 L 10 0 L 10 10 Z"/>
            <path class="cursor-body" fill="url(b" d="M 0 0 L 10 0 L 10 10 Z"/>)svg",
         withGradient(glyphWith({}, {fill(square, CursorPrimitiveTint::gradient), fill(square, CursorPrimitiveTint::gradient)}),
                      {{1, {0, 1, 0, 1}}}, {0, 0}, {1, 0})},
        {"a gradient without an id is ignored with its stops; an unknown reference gives no gradient",
         R"svg(<linearGradient><stop offset="0" stop-color="#ff0000"/></linearGradient><stop offset="0" stop-color="#ff0000"/>
            <path class="cursor-body" fill="url(#missing)" d="M 0 0 L 10 0 L 10 10 Z"/>)svg",
         glyphWith({}, {fill(square, CursorPrimitiveTint::gradient)})},
        {"a gradient redefined under the same id replaces the first",
         R"svg(<linearGradient id="g"><stop offset="0" stop-color="#ff0000"/></linearGradient>
            <linearGradient id="g" x2="0" y2="1"><stop offset="0.5" stop-color="#00ff00"/></linearGradient>
            <path class="cursor-body" fill="url(#g)" d="M 0 0 L 10 0 L 10 10 Z"/>)svg",
         withGradient(glyphWith({}, {fill(square, CursorPrimitiveTint::gradient)}), {{0.5, {0, 1, 0, 1}}}, {0, 0},
                      {0, 1})},
        {"everything outside the subset is skipped without complaint",
         R"svg(<!-- a comment --><title>Arrow</title><style>path { fill: red }</style>
            <ellipse class="cursor-body" fill="currentColor" cx="1" cy="1" rx="1" ry="1"/>
            <g class="cursor-body" transform="scale(2)" opacity="0.5"><path fill="currentColor" style="fill:red" d="M 0 0 L 10 0 L 10 10 Z"/></g>)svg",
         glyphWith({}, {tintFill})},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        const auto glyph = parseDocument(t.document);
        ASSERT_TRUE(glyph.has_value()) << qPrintable(glyph.error().describe());
        EXPECT_EQ(*glyph, t.expected);
    }
}

TEST(CursorSVGParser, OnlyDocumentsThatAreNotWellFormedFail)
{
    const struct {
        const char* name;
        std::string document;
    } failing[] = {
        {"empty", ""},
        {"cut off in the middle of an element", R"svg(<svg><path class="cursor-body" fill="currentColor" d="M 0 0 L)svg"},
        {"unclosed element", R"svg(<svg><g class="cursor-body"></svg>)svg"},
        {"duplicate attribute", R"svg(<svg><path class="cursor-body" class="cursor-outline" d="M 0 0"/></svg>)svg"},
        {"undeclared entity", R"svg(<svg><path class="cursor-body" fill="currentColor" d="&shape;"/></svg>)svg"},
        {"text after the root", R"svg(<svg/>trailing)svg"},
    };
    for (const auto& t : failing) {
        SCOPED_TRACE(t.name);
        const auto glyph = parse(QByteArrayView(t.document.data(), qsizetype(t.document.size())), hotspot);
        ASSERT_FALSE(glyph.has_value());
        EXPECT_FALSE(glyph.error().message.isEmpty());
        EXPECT_TRUE(glyph.error().describe().contains(u"line")) << qPrintable(glyph.error().describe());
    }

    // Well-formed but holding nothing we draw: an empty glyph with the caller's hot spot.
    const std::string bare = R"svg(<?xml version="1.0" encoding="UTF-8"?><svg><path d="M 0 0 L 4 4"/></svg>)svg";
    const auto empty = parse(QByteArrayView(bare.data(), qsizetype(bare.size())), {16, 16});
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->outline.primitives.empty());
    EXPECT_TRUE(empty->body.primitives.empty());
    EXPECT_FALSE(empty->detail.has_value());
    EXPECT_FALSE(empty->hasBodyGradient());
    EXPECT_EQ(empty->hotspot, QPointF(16, 16));
}

TEST(CursorSVGParser, NeverReadsExternalEntities)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string outside = (folder.path() + QStringLiteral("/outside.xml")).toStdString();
    std::ofstream(outside) << R"svg(<path class="cursor-body" fill="currentColor" d="M 0 0 L 10 0 L 10 10 Z"/>)svg";
    const std::string document = "<!DOCTYPE svg [<!ENTITY outside SYSTEM \"file://" + outside
                                 + "\">]><svg>&outside;</svg>";
    const auto glyph = parse(QByteArrayView(document.data(), qsizetype(document.size())), hotspot);
    // Refused or left unexpanded; never drawn from the other file.
    if (glyph) {
        EXPECT_TRUE(glyph->body.primitives.empty());
    }
}

TEST(CursorSVGParser, PathDataTakesAbsoluteCommandsOnly)
{
    const struct {
        const char* data;
        std::vector<CursorPathCommand> commands;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {"M 0 0 10 0 10 10", {PathMove{{0, 0}}, PathLine{{10, 0}}, PathLine{{10, 10}}}},
        {"M 1 2 3", {PathMove{{1, 2}}}},
        {"m 0 0 l 5 5", {}},
        {"M 0 0 l 5 5", {PathMove{{0, 0}}, PathLine{{5, 5}}}},
        {"M0,0L10,0", {PathMove{{0, 0}}, PathLine{{10, 0}}}},
        {"M 0 0 H 5 V 5 H 0 Z H 3",
         {PathMove{{0, 0}}, PathLine{{5, 0}}, PathLine{{5, 5}}, PathLine{{0, 5}}, PathClose{}, PathLine{{3, 0}}}},
        {"M 2 3 Z 7 8 V 9", {PathMove{{2, 3}}, PathClose{}, PathLine{{2, 9}}}},
        {"L 4 5 H 6", {PathLine{{4, 5}}, PathLine{{6, 5}}}},
        {"M 0 0 C 1 2 3 4 5 6 7", {PathMove{{0, 0}}, PathCubicCurve{{5, 6}, {1, 2}, {3, 4}}}},
        {"M 0 0 Q 1 2 3 4 Q 5 6", {PathMove{{0, 0}}, PathQuadCurve{{3, 4}, {1, 2}}}},
        {"A 4 6 30 1 0 10 10", {PathCircularArc{{10, 10}, 5, true, false}}},
        {"A 5 5 0 0110 10", {}},
        {"M 0 0 A 2 2 0 0 1 4 0 2 2 0 1 1 8 0",
         {PathMove{{0, 0}}, PathCircularArc{{4, 0}, 2, false, true}, PathCircularArc{{8, 0}, 2, true, true}}},
        // Letters that are not commands join the numbers of the command before them.
        {"M 0 0 S 1 1 2 2 T 3 3 L 4 4",
         {PathMove{{0, 0}}, PathLine{{1, 1}}, PathLine{{2, 2}}, PathLine{{3, 3}}, PathLine{{4, 4}}}},
        {"M 1e1 -2.5E-1 L +.5 5. L 10-5 1.5.5 3 3", {PathMove{{10, -0.25}}, PathLine{{0.5, 5}}, PathLine{{3, 3}}}},
        {"M 0\t0\nL 1\n1", {PathMove{{0, 0}}, PathLine{{1, 1}}}},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.data);
        EXPECT_EQ(parsePathData(QString::fromUtf8(t.data)), t.commands);
    }
}

TEST(CursorSVGParser, NumbersAreWholePlainDecimals)
{
    const struct {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"2", 2},        {"-2.5", -2.5}, {"+3", 3},      {".5", 0.5},        {"5.", 5},     {"1e3", 1000},
        {"1E-2", 0.01},  {"-0", -0.0},   {"", {}},        {" 2", {}},         {"2 ", {}},    {"2px", {}},
        {"50%", {}},     {"1,5", {}},    {"1.5.5", {}},   {"10-5", {}},       {"1e", {}},    {"+-1", {}},
        {"inf", {}},     {"nan", {}},    {"0x10", {}},    {"1e400", {}},      {"٣", {}},     {"-", {}},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.text);
        EXPECT_EQ(parseNumber(QString::fromUtf8(t.text)), t.value);
    }
    EXPECT_EQ(parseNumbers(u"10,20 30\t40\n50 ,, x 1.5.5 60"), (std::vector<double>{10, 20, 30, 40, 50, 60}));
}

TEST(CursorSVGParser, ReadsNumbersTheSameUnderADecimalCommaLocale)
{
    // Locales in which "1,5" is one and a half; the reading must not follow them.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "install-deps builds this locale";
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    ASSERT_EQ(QLocale().toString(1.5), QStringLiteral("1,5"));

    EXPECT_EQ(parseNumber(u"1.5"), 1.5);
    EXPECT_EQ(parseNumber(u"1,5"), std::nullopt);
    EXPECT_EQ(parseNumbers(u"1,5"), (std::vector<double>{1, 5}));
    const auto glyph = parseDocument(R"svg(<g class="cursor-outline" stroke-width="2.5"><circle fill="none" stroke="#fff" cx="1.25" cy="0.5" r="3.75"/></g>)svg");
    ASSERT_TRUE(glyph.has_value());
    EXPECT_EQ(*glyph, glyphWith({stroke(CursorPrimitiveShape{CursorCircleShape{{1.25, 0.5}, 3.75}}, 2.5,
                                        CursorPrimitiveTint::white)},
                                {}));

    QLocale::setDefault(QLocale::c());
    std::setlocale(LC_ALL, previous.c_str());
}

TEST(CursorSVGParser, PaintsAndHexColours)
{
    using Kind = PaintColorSpec::Kind;
    const struct {
        std::optional<QString> value;
        std::optional<PaintColorSpec> paint;
    } paints[] = {
        {std::nullopt, std::nullopt},
        {QStringLiteral(" none\t"), PaintColorSpec{Kind::none, {}}},
        {QStringLiteral("currentColor"), PaintColorSpec{Kind::currentColor, {}}},
        {QStringLiteral("currentcolor"), std::nullopt},
        {QStringLiteral("#"), PaintColorSpec{Kind::white, {}}},
        {QStringLiteral("#12"), PaintColorSpec{Kind::white, {}}},
        {QStringLiteral("url(#body)"), PaintColorSpec{Kind::gradient, QStringLiteral("body")}},
        {QStringLiteral("url(body"), PaintColorSpec{Kind::gradient, QStringLiteral("body")}},
        {QStringLiteral("url(# body))"), PaintColorSpec{Kind::gradient, QStringLiteral(" body)")}},
        {QStringLiteral("white"), std::nullopt},
        {QStringLiteral("rgb(1, 2, 3)"), std::nullopt},
    };
    for (const auto& t : paints) {
        SCOPED_TRACE(t.value.value_or(QStringLiteral("<absent>")).toStdString());
        const auto value = t.value ? std::optional<QStringView>(*t.value) : std::nullopt;
        EXPECT_EQ(parsePaint(value), t.paint);
    }

    const struct {
        const char* text;
        std::optional<ColorComponents> color;
    } colours[] = {
        {" #FF8800 ", ColorComponents{1, 136.0 / 255.0, 0, 1}},
        {"00ff7f", ColorComponents{0, 1, 127.0 / 255.0, 1}},
        {"#fff", std::nullopt},
        {"#ff8800ff", std::nullopt},
        {"#ff88zz", std::nullopt},
        {"##ff8800", std::nullopt},
        {"#+f8800", std::nullopt},
    };
    for (const auto& t : colours) {
        SCOPED_TRACE(t.text);
        EXPECT_EQ(parseHexColor(QString::fromUtf8(t.text)), t.color);
    }
}

} // namespace
} // namespace pal
