#include "features/overlays/OverlayTextLayout.h"

#include "features/overlays/OverlayFonts.h"
#include "project/EnumRawValue.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QGlyphRun>
#include <QTextLayout>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace pal {
namespace {

constexpr int fitHalvings = 12;
constexpr double fitHeightSlack = 0.5;
constexpr std::size_t fittedSizeCacheLimit = 512;
const QChar ellipsis(0x2026);

const QPaintDevice* textDevice()
{
    static const QImage device = overlayTextImage(QSize(1, 1));
    return &device;
}

// Line breaks as QTextLayout knows them; one code unit for one, so indices stay aligned.
QString layoutString(std::string_view utf8)
{
    QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    for (QChar& c : text)
        if (c == u'\n' || c == u'\r')
            c = QChar::LineSeparator;
    return text;
}

Qt::Alignment qtAlignment(OverlayTextAlignment alignment)
{
    switch (alignment) {
    case OverlayTextAlignment::leading: return Qt::AlignLeft;
    case OverlayTextAlignment::center: return Qt::AlignHCenter;
    case OverlayTextAlignment::trailing: return Qt::AlignRight;
    }
    return Qt::AlignLeft;
}

// Lays the layout's text out in lines of the width, one under the other from y = 0; returns the
// height of all lines.
double layOut(QTextLayout& layout, double width, Qt::Alignment alignment, int maxLines = -1)
{
    QTextOption option(alignment);
    option.setWrapMode(width > 0 ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    for (int n = 0; maxLines < 0 || n < maxLines; ++n) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLeadingIncluded(true);
        line.setLineWidth(std::max(width, 0.0));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

struct FittedSizeCache {
    std::mutex mutex;
    std::list<std::string> order; // most recent first
    std::unordered_map<std::string, std::pair<double, std::list<std::string>::iterator>> sizes;

    std::optional<double> find(const std::string& key)
    {
        const std::lock_guard lock(mutex);
        const auto found = sizes.find(key);
        if (found == sizes.end())
            return std::nullopt;
        order.splice(order.begin(), order, found->second.second);
        return found->second.first;
    }

    void insert(const std::string& key, double size)
    {
        const std::lock_guard lock(mutex);
        if (sizes.contains(key))
            return;
        order.push_front(key);
        sizes.emplace(key, std::make_pair(size, order.begin()));
        if (sizes.size() > fittedSizeCacheLimit) {
            sizes.erase(order.back());
            order.pop_back();
        }
    }
};

FittedSizeCache& fittedSizeCache()
{
    static FittedSizeCache cache;
    return cache;
}

std::string number(double value)
{
    std::array<char, 32> buffer{};
    const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), written.ptr);
}

std::string fitKey(std::string_view text, const OverlayFontChoice& font, double size, double boxWidth,
                   double boxHeight, int maxLines)
{
    std::string key = font.family.value_or(std::string()) + '|' + std::string(rawValue(font.weight)) + '|'
                      + number(size) + '|' + number(boxWidth) + '|' + number(boxHeight) + '|'
                      + std::to_string(maxLines) + '|';
    key.append(text);
    return key;
}

// Each run's share of the text, for colouring it.
struct RunRange {
    int start = 0;
    int length = 0;
    double opacity = 1;
};

QColor withOpacity(QColor color, double opacity)
{
    const double o = std::isfinite(opacity) ? std::clamp(opacity, 0.0, 1.0) : 0.0;
    color.setAlphaF(float(color.alphaF() * o));
    return color;
}

double opacityAt(const std::vector<RunRange>& runs, int index)
{
    for (const RunRange& run : runs)
        if (index < run.start + run.length)
            return run.opacity;
    return runs.empty() ? 1.0 : runs.back().opacity;
}

// The longest start of `text` (whole user-perceived characters) that fits in the width with an
// ellipsis after it.
int fittingPrefixLength(const QString& text, const QFontMetricsF& metrics, double width)
{
    std::vector<int> boundaries;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (int at = 0; at >= 0; at = int(finder.toNextBoundary()))
        boundaries.push_back(at);
    const double ellipsisWidth = metrics.horizontalAdvance(ellipsis);
    int lo = 0;
    int hi = int(boundaries.size()) - 1;
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        if (metrics.horizontalAdvance(text.left(boundaries[std::size_t(mid)])) + ellipsisWidth <= width)
            lo = mid;
        else
            hi = mid - 1;
    }
    int length = boundaries[std::size_t(lo)];
    while (length > 0 && text.at(length - 1).isSpace())
        --length;
    return length;
}

} // namespace

QFont OverlayFontChoice::font(double size) const
{
    return overlayFont(family, weight, size);
}

bool textFits(std::string_view text, const OverlayFontChoice& font, double size, double boxWidth, double boxHeight,
              int maxLines)
{
    QTextLayout layout(layoutString(text), font.font(size), textDevice());
    const double height = layOut(layout, boxWidth, Qt::AlignLeft, maxLines);
    const int count = layout.lineCount();
    const bool allLaidOut = count == 0 || layout.lineAt(count - 1).textStart() + layout.lineAt(count - 1).textLength()
                                              >= layout.text().size();
    return allLaidOut && height <= boxHeight + fitHeightSlack;
}

double fittedFontSize(std::string_view text, const OverlayFontChoice& font, double size, double boxWidth,
                      double boxHeight, int maxLines)
{
    if (!(size > 0) || !(boxWidth > 0) || !(boxHeight > 0) || text.empty())
        return size;
    const std::string key = fitKey(text, font, size, boxWidth, boxHeight, maxLines);
    if (const auto cached = fittedSizeCache().find(key))
        return *cached;
    double result = size;
    if (!textFits(text, font, size, boxWidth, boxHeight, maxLines)) {
        double lo = std::max(size * 0.25, 1.0);
        if (textFits(text, font, lo, boxWidth, boxHeight, maxLines)) {
            double hi = size;
            for (int step = 0; step < fitHalvings; ++step) {
                const double mid = (lo + hi) / 2;
                if (textFits(text, font, mid, boxWidth, boxHeight, maxLines))
                    lo = mid;
                else
                    hi = mid;
            }
        }
        result = lo;
    }
    fittedSizeCache().insert(key, result);
    return result;
}

double textBlockHeight(std::string_view text, const QFont& font, double width)
{
    QTextLayout layout(layoutString(text), font, textDevice());
    return layOut(layout, width, Qt::AlignLeft);
}

namespace {

// The runs set in lines of a box: the lines shown whole from the layout of the whole text, and,
// when text is left over, a last line of its own that ends in an ellipsis. Lines are broken and
// glyphs placed on the plain text; the runs only colour them, so how far a text has been typed
// never moves a glyph or a line break.
struct SetText {
    std::vector<RunRange> runs;
    std::unique_ptr<QTextLayout> layout;
    int wholeLines = 0;
    std::unique_ptr<QTextLayout> cutLine;
    std::vector<RunRange> cutLineRuns;
    double cutLineY = 0;
};

SetText setText(std::span<const OverlayTextSegment> segments, const QFont& font, OverlayTextAlignment alignment,
                QSizeF box)
{
    SetText set;
    QString text;
    for (const OverlayTextSegment& segment : segments) {
        const QString part = layoutString(segment.text);
        set.runs.push_back({int(text.size()), int(part.size()), segment.opacity});
        text += part;
    }
    if (text.isEmpty())
        return set;
    const double width = box.width();
    const Qt::Alignment align = qtAlignment(alignment);
    set.layout = std::make_unique<QTextLayout>(text, font, textDevice());
    QTextLayout& layout = *set.layout;
    layOut(layout, width, align);

    int shown = 0;
    while (shown < layout.lineCount()) {
        const QTextLine line = layout.lineAt(shown);
        if (shown > 0 && line.y() + line.height() > box.height())
            break;
        ++shown;
    }
    if (shown == layout.lineCount()) {
        set.wholeLines = shown;
        return set;
    }
    set.wholeLines = shown - 1;

    // The last line shown: what is left of its paragraph, cut to fit with an ellipsis that takes
    // the look of the first character it replaces.
    const QTextLine last = layout.lineAt(shown - 1);
    const int start = last.textStart();
    int end = int(text.indexOf(QChar::LineSeparator, start));
    if (end < 0)
        end = int(text.size());
    const QString rest = text.mid(start, end - start);
    const int kept = fittingPrefixLength(rest, QFontMetricsF(font, textDevice()), width);
    for (const RunRange& run : set.runs) {
        const int from = std::max(run.start, start) - start;
        const int to = std::min(run.start + run.length, start + kept) - start;
        if (to > from)
            set.cutLineRuns.push_back({from, to - from, run.opacity});
    }
    set.cutLineRuns.push_back({kept, 1, opacityAt(set.runs, start + kept)});
    set.cutLine = std::make_unique<QTextLayout>(rest.left(kept) + ellipsis, font, textDevice());
    layOut(*set.cutLine, width, align, 1);
    set.cutLineY = last.y();
    return set;
}

// Draws the runs' part of one laid-out line, each run in the colour at its opacity.
void drawLine(QPainter& painter, QPointF origin, const QTextLine& line, const std::vector<RunRange>& runs,
              const QColor& color)
{
    const int lineStart = line.textStart();
    const int lineEnd = lineStart + line.textLength();
    for (const RunRange& run : runs) {
        const int from = std::max(run.start, lineStart);
        const int to = std::min(run.start + run.length, lineEnd);
        const QColor shade = withOpacity(color, run.opacity);
        if (to <= from || shade.alpha() == 0)
            continue;
        painter.setPen(shade);
        for (const QGlyphRun& glyphs : line.glyphRuns(from, to - from))
            painter.drawGlyphRun(origin, glyphs);
    }
}

QString lineText(const QTextLayout& layout, const QTextLine& line)
{
    QString text = layout.text().mid(line.textStart(), line.textLength());
    text.remove(QChar::LineSeparator);
    return text;
}

} // namespace

void drawTextRuns(QPainter& painter, const QRectF& rect, std::span<const OverlayTextSegment> runs, const QFont& font,
                  OverlayTextAlignment alignment, const QColor& color)
{
    const SetText set = setText(runs, font, alignment, rect.size());
    painter.save();
    for (int i = 0; i < set.wholeLines; ++i)
        drawLine(painter, rect.topLeft(), set.layout->lineAt(i), set.runs, color);
    if (set.cutLine && set.cutLine->lineCount() > 0)
        drawLine(painter, rect.topLeft() + QPointF(0, set.cutLineY), set.cutLine->lineAt(0), set.cutLineRuns, color);
    painter.restore();
}

std::vector<QString> shownTextLines(std::span<const OverlayTextSegment> runs, const QFont& font, QSizeF box)
{
    const SetText set = setText(runs, font, OverlayTextAlignment::leading, box);
    std::vector<QString> lines;
    for (int i = 0; i < set.wholeLines; ++i)
        lines.push_back(lineText(*set.layout, set.layout->lineAt(i)));
    if (set.cutLine && set.cutLine->lineCount() > 0)
        lines.push_back(lineText(*set.cutLine, set.cutLine->lineAt(0)));
    return lines;
}

} // namespace pal
