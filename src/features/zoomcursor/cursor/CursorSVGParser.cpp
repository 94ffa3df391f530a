#include "features/zoomcursor/cursor/CursorSVGParser.h"

#include <QHash>
#include <QXmlStreamReader>

#include <charconv>
#include <cmath>
#include <string>

namespace pal {

QString CursorSVGError::describe() const
{
    return QStringLiteral("The cursor glyph is not well-formed XML (line %1, column %2): %3")
        .arg(line)
        .arg(column)
        .arg(message);
}

namespace CursorSVGParser {

namespace {

bool isPathCommand(QChar c)
{
    switch (c.unicode()) {
    case 'M': case 'L': case 'H': case 'V': case 'C': case 'Q': case 'A': case 'Z':
        return true;
    default:
        return false;
    }
}

bool isNumberSeparator(QChar c)
{
    return c == u' ' || c == u',' || c == u'\n' || c == u'\t';
}

QStringView trimSpacesAndTabs(QStringView text)
{
    while (!text.isEmpty() && (text.front() == u' ' || text.front() == u'\t'))
        text = text.mid(1);
    while (!text.isEmpty() && (text.back() == u' ' || text.back() == u'\t'))
        text.chop(1);
    return text;
}

// The attributes in force for an element, inherited from its parent.
struct Context {
    std::optional<QString> layerClass;
    PaintColorSpec fill;
    PaintColorSpec stroke;
    std::optional<double> strokeWidth;
};

struct GradientDefinition {
    std::vector<CursorGradientStop> stops;
    QPointF start{0, 0};
    QPointF end{1, 0};
};

// Collects one document's shapes and gradients from the reader's element events.
class Delegate {
public:
    void startElement(QStringView name, const QXmlStreamAttributes& attributes)
    {
        Context context = m_contextStack.empty() ? Context{} : m_contextStack.back();
        // Attributes by their names as written (namespaces are not processed).
        const auto attribute = [&attributes](QStringView key) -> std::optional<QStringView> {
            for (const QXmlStreamAttribute& a : attributes)
                if (a.qualifiedName() == key)
                    return a.value();
            return std::nullopt;
        };
        const auto number = [&attribute](QStringView key) -> std::optional<double> {
            const auto value = attribute(key);
            return value ? parseNumber(*value) : std::nullopt;
        };

        if (const auto value = attribute(u"class"))
            context.layerClass = value->toString();
        if (const auto paint = parsePaint(attribute(u"fill")))
            context.fill = *paint;
        if (const auto paint = parsePaint(attribute(u"stroke")))
            context.stroke = *paint;
        if (const auto width = number(u"stroke-width"))
            context.strokeWidth = *width;
        m_contextStack.push_back(context);

        if (name == u"path") {
            if (const auto d = attribute(u"d"))
                append(CursorPrimitiveShape{CursorPathShape{parsePathData(*d)}}, context);
        } else if (name == u"rect") {
            const auto x = number(u"x"), y = number(u"y"), width = number(u"width"), height = number(u"height");
            if (x && y && width && height) {
                const auto rx = number(u"rx");
                const auto ry = number(u"ry");
                const double radius = rx ? *rx : ry ? *ry : 0.0;
                append(CursorPrimitiveShape{CursorRectShape{{*x, *y}, {*width, *height}, radius}}, context);
            }
        } else if (name == u"circle") {
            const auto cx = number(u"cx"), cy = number(u"cy"), r = number(u"r");
            if (cx && cy && r)
                append(CursorPrimitiveShape{CursorCircleShape{{*cx, *cy}, *r}}, context);
        } else if (name == u"linearGradient") {
            if (const auto id = attribute(u"id")) {
                GradientDefinition definition;
                definition.start = QPointF(number(u"x1").value_or(0.0), number(u"y1").value_or(0.0));
                definition.end = QPointF(number(u"x2").value_or(1.0), number(u"y2").value_or(0.0));
                m_currentGradientID = id->toString();
                m_gradients.insert(*m_currentGradientID, definition);
            }
        } else if (name == u"stop") {
            const auto offset = number(u"offset");
            const auto colorText = attribute(u"stop-color");
            const auto color = colorText ? parseHexColor(*colorText) : std::nullopt;
            if (m_currentGradientID && offset && color)
                m_gradients[*m_currentGradientID].stops.push_back({*offset, *color});
        }
    }

    void endElement(QStringView name)
    {
        if (name == u"linearGradient")
            m_currentGradientID.reset();
        if (!m_contextStack.empty())
            m_contextStack.pop_back();
    }

    CursorGlyph glyph(QPointF hotspot) const
    {
        CursorGlyph glyph;
        glyph.outline.primitives = m_outline;
        glyph.body.primitives = m_body;
        if (!m_detail.empty())
            glyph.detail = CursorGlyphLayer{m_detail};
        if (m_resolvedGradientID) {
            const auto found = m_gradients.constFind(*m_resolvedGradientID);
            if (found != m_gradients.constEnd()) {
                glyph.bodyGradientStops = found->stops;
                glyph.bodyGradientStart = found->start;
                glyph.bodyGradientEnd = found->end;
            }
        }
        glyph.hotspot = hotspot;
        return glyph;
    }

private:
    // The fill decides first: a filled shape never also gets its stroke.
    std::optional<CursorPrimitive> makePrimitive(CursorPrimitiveShape shape, const Context& context)
    {
        using Kind = PaintColorSpec::Kind;
        switch (context.fill.kind) {
        case Kind::white:
            return CursorPrimitive{std::move(shape), CursorPrimitivePaint::fill(), CursorPrimitiveTint::white};
        case Kind::currentColor:
            return CursorPrimitive{std::move(shape), CursorPrimitivePaint::fill(), CursorPrimitiveTint::tintColor};
        case Kind::gradient:
            m_resolvedGradientID = context.fill.gradientID;
            return CursorPrimitive{std::move(shape), CursorPrimitivePaint::fill(), CursorPrimitiveTint::gradient};
        case Kind::none:
            break;
        }
        const auto stroke = CursorPrimitivePaint::stroke(context.strokeWidth.value_or(1.0));
        switch (context.stroke.kind) {
        case Kind::white:
            return CursorPrimitive{std::move(shape), stroke, CursorPrimitiveTint::white};
        case Kind::currentColor:
            return CursorPrimitive{std::move(shape), stroke, CursorPrimitiveTint::tintColor};
        case Kind::none:
        case Kind::gradient:
            break;
        }
        return std::nullopt;
    }

    void append(CursorPrimitiveShape shape, const Context& context)
    {
        auto primitive = makePrimitive(std::move(shape), context);
        if (!primitive || !context.layerClass)
            return;
        const QString& layer = *context.layerClass;
        if (layer == u"cursor-outline")
            m_outline.push_back(std::move(*primitive));
        else if (layer == u"cursor-body")
            m_body.push_back(std::move(*primitive));
        else if (layer == u"cursor-detail")
            m_detail.push_back(std::move(*primitive));
    }

    std::vector<CursorPrimitive> m_outline;
    std::vector<CursorPrimitive> m_body;
    std::vector<CursorPrimitive> m_detail;
    QHash<QString, GradientDefinition> m_gradients;
    std::optional<QString> m_resolvedGradientID;
    std::vector<Context> m_contextStack{Context{}};
    std::optional<QString> m_currentGradientID;
};

} // namespace

std::expected<CursorGlyph, CursorSVGError> parse(QByteArrayView data, QPointF hotspot)
{
    QXmlStreamReader xml(QByteArray::fromRawData(data.data(), data.size()));
    // Element names must match as written: "svg:path" is not "path".
    xml.setNamespaceProcessing(false);
    Delegate delegate;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            delegate.startElement(xml.qualifiedName(), xml.attributes());
            break;
        case QXmlStreamReader::EndElement:
            delegate.endElement(xml.qualifiedName());
            break;
        default:
            break;
        }
    }
    if (xml.hasError())
        return std::unexpected(CursorSVGError{xml.errorString(), xml.lineNumber(), xml.columnNumber()});
    return delegate.glyph(hotspot);
}

std::vector<CursorPathCommand> parsePathData(QStringView data)
{
    std::vector<CursorPathCommand> commands;
    QPointF current(0, 0);
    QPointF subpathStart(0, 0);
    qsizetype i = 0;
    const qsizetype n = data.size();
    while (true) {
        while (i < n && data[i].isSpace())
            ++i;
        if (i >= n || !isPathCommand(data[i]))
            break;
        const QChar command = data[i++];
        const qsizetype argumentsStart = i;
        while (i < n && !isPathCommand(data[i]))
            ++i;
        const std::vector<double> numbers = parseNumbers(data.sliced(argumentsStart, i - argumentsStart));
        const auto groups = [&numbers](std::size_t size) { return numbers.size() / size; };
        const auto point = [&numbers](std::size_t index) { return QPointF(numbers[index], numbers[index + 1]); };

        switch (command.unicode()) {
        case 'M':
            for (std::size_t g = 0; g < groups(2); ++g) {
                current = point(2 * g);
                if (g == 0) {
                    commands.push_back(PathMove{current});
                    subpathStart = current;
                } else {
                    commands.push_back(PathLine{current});
                }
            }
            break;
        case 'L':
            for (std::size_t g = 0; g < groups(2); ++g) {
                current = point(2 * g);
                commands.push_back(PathLine{current});
            }
            break;
        case 'H':
            for (double x : numbers) {
                current.setX(x);
                commands.push_back(PathLine{current});
            }
            break;
        case 'V':
            for (double y : numbers) {
                current.setY(y);
                commands.push_back(PathLine{current});
            }
            break;
        case 'C':
            for (std::size_t g = 0; g < groups(6); ++g) {
                current = point(6 * g + 4);
                commands.push_back(PathCubicCurve{current, point(6 * g), point(6 * g + 2)});
            }
            break;
        case 'Q':
            for (std::size_t g = 0; g < groups(4); ++g) {
                current = point(4 * g + 2);
                commands.push_back(PathQuadCurve{current, point(4 * g)});
            }
            break;
        case 'A':
            // rx ry rotation large-arc sweep x y: one circle of the mean radius, the rotation unused.
            for (std::size_t g = 0; g < groups(7); ++g) {
                const std::size_t at = 7 * g;
                current = point(at + 5);
                commands.push_back(PathCircularArc{current, (numbers[at] + numbers[at + 1]) / 2.0,
                                                   numbers[at + 3] != 0, numbers[at + 4] != 0});
            }
            break;
        case 'Z':
            commands.push_back(PathClose{});
            current = subpathStart;
            break;
        }
    }
    return commands;
}

std::vector<double> parseNumbers(QStringView text)
{
    std::vector<double> numbers;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isNumberSeparator(text[i]))
            continue;
        if (i > start) {
            if (const auto value = parseNumber(text.sliced(start, i - start)))
                numbers.push_back(*value);
        }
        start = i + 1;
    }
    return numbers;
}

std::optional<double> parseNumber(QStringView text)
{
    // std::from_chars reads the same in every locale, but takes no "+" and does take "inf" and
    // "nan", so the sign and the first character are checked here.
    std::string ascii;
    ascii.reserve(std::size_t(text.size()));
    for (QChar c : text) {
        if (c.unicode() > 0x7F)
            return std::nullopt;
        ascii.push_back(char(c.unicode()));
    }
    std::size_t pos = 0;
    bool negative = false;
    if (pos < ascii.size() && (ascii[pos] == '+' || ascii[pos] == '-')) {
        negative = ascii[pos] == '-';
        ++pos;
    }
    if (pos >= ascii.size() || !((ascii[pos] >= '0' && ascii[pos] <= '9') || ascii[pos] == '.'))
        return std::nullopt;
    double value = 0;
    const char* first = ascii.data() + pos;
    const char* last = ascii.data() + ascii.size();
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    if (error != std::errc{} || end != last || !std::isfinite(value))
        return std::nullopt;
    return negative ? -value : value;
}

std::optional<PaintColorSpec> parsePaint(std::optional<QStringView> value)
{
    if (!value)
        return std::nullopt;
    const QStringView text = trimSpacesAndTabs(*value);
    if (text == u"none")
        return PaintColorSpec{PaintColorSpec::Kind::none, {}};
    if (text == u"currentColor")
        return PaintColorSpec{PaintColorSpec::Kind::currentColor, {}};
    if (text.startsWith(u'#'))
        return PaintColorSpec{PaintColorSpec::Kind::white, {}};
    if (text.startsWith(u"url(")) {
        QStringView id = text.mid(4);
        if (id.endsWith(u')'))
            id.chop(1);
        if (id.startsWith(u'#'))
            id = id.mid(1);
        return PaintColorSpec{PaintColorSpec::Kind::gradient, id.toString()};
    }
    return std::nullopt;
}

std::optional<ColorComponents> parseHexColor(QStringView text)
{
    QStringView digits = trimSpacesAndTabs(text);
    if (digits.startsWith(u'#'))
        digits = digits.mid(1);
    if (digits.size() != 6)
        return std::nullopt;
    unsigned value = 0;
    for (QChar c : digits) {
        const int digit = (c >= u'0' && c <= u'9')   ? c.unicode() - '0'
                          : (c >= u'a' && c <= u'f') ? c.unicode() - 'a' + 10
                          : (c >= u'A' && c <= u'F') ? c.unicode() - 'A' + 10
                                                     : -1;
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + unsigned(digit);
    }
    return ColorComponents{double((value >> 16) & 255) / 255.0, double((value >> 8) & 255) / 255.0,
                           double(value & 255) / 255.0, 1.0};
}

} // namespace CursorSVGParser

} // namespace pal
