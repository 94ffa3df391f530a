#include "ui/guides/SmartGuideEngine.h"

#include <array>
#include <cmath>
#include <optional>

namespace pal::SmartGuideEngine {
namespace {

struct Match {
    double offset;
    double line;
};

// The low end, middle and high end of a rectangle along one axis.
struct Span {
    double min;
    double mid;
    double max;
};

Span spanX(const QRectF& r)
{
    const QRectF n = r.normalized();
    return {n.left(), n.left() + n.width() / 2, n.right()};
}

Span spanY(const QRectF& r)
{
    const QRectF n = r.normalized();
    return {n.top(), n.top() + n.height() / 2, n.bottom()};
}

using SpanOf = Span (*)(const QRectF&);

std::vector<double> candidateLines(const std::vector<QRectF>& targets, SpanOf span)
{
    std::vector<double> lines;
    lines.reserve(targets.size() * 3);
    for (const QRectF& target : targets) {
        const Span s = span(target);
        lines.insert(lines.end(), {s.min, s.mid, s.max});
    }
    return lines;
}

// Keeps the first match and replaces it only with a strictly nearer one.
void consider(std::optional<Match>& kept, Match candidate)
{
    if (!kept || std::abs(candidate.offset) < std::abs(kept->offset))
        kept = candidate;
}

std::optional<Match> moveMatch(const QRectF& proposed, const std::vector<QRectF>& targets, const QRectF& bounds,
                               double limit, SpanOf span)
{
    const Span frame = span(proposed);
    const Span inside = span(bounds);
    const std::vector<double> lines = candidateLines(targets, span);
    std::optional<Match> kept;
    for (const double edge : std::array{frame.min, frame.mid, frame.max}) {
        for (const double line : lines) {
            const double offset = line - edge;
            if (std::abs(offset) > limit)
                continue;
            if (!(inside.min <= frame.min + offset && frame.max + offset <= inside.max))
                continue;
            consider(kept, {offset, line});
        }
    }
    return kept;
}

std::optional<Match> resizeMatch(const QRectF& proposed, const std::vector<QRectF>& targets, const QRectF& bounds,
                                 double minimumLength, double limit, SpanOf span)
{
    const Span frame = span(proposed);
    const double boundsMax = span(bounds).max;
    std::optional<Match> kept;
    for (const double line : candidateLines(targets, span)) {
        const double offset = line - frame.max;
        if (std::abs(offset) > limit)
            continue;
        const double newMax = frame.max + offset;
        if (!(newMax <= boundsMax && newMax - frame.min >= minimumLength))
            continue;
        consider(kept, {offset, line});
    }
    return kept;
}

std::vector<Guide> makeGuides(const std::optional<Match>& x, const std::optional<Match>& y)
{
    std::vector<Guide> guides;
    if (x)
        guides.push_back({Axis::vertical, x->line});
    if (y)
        guides.push_back({Axis::horizontal, y->line});
    return guides;
}

bool isUsable(const QRectF& r)
{
    const bool finite = std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width())
                        && std::isfinite(r.height());
    return finite && r.width() != 0.0 && r.height() != 0.0;
}

}  // namespace

std::vector<QRectF> snapTargets(const QRectF& canvas, const QRectF& fixed, const std::vector<QRectF>& elements)
{
    std::vector<QRectF> targets{canvas, fixed};
    for (const QRectF& element : elements)
        if (isUsable(element))
            targets.push_back(element);
    return targets;
}

SnapResult snapMove(const QRectF& proposed, const std::vector<QRectF>& targets, const QRectF& bounds,
                    double threshold)
{
    const std::optional<Match> x = moveMatch(proposed, targets, bounds, threshold, spanX);
    const std::optional<Match> y = moveMatch(proposed, targets, bounds, threshold, spanY);
    return {proposed.translated(x ? x->offset : 0.0, y ? y->offset : 0.0), makeGuides(x, y)};
}

SnapResult snapResize(const QRectF& proposed, const std::vector<QRectF>& targets, const QRectF& bounds,
                      const QSizeF& minimumSize, double threshold)
{
    const std::optional<Match> x = resizeMatch(proposed, targets, bounds, minimumSize.width(), threshold, spanX);
    const std::optional<Match> y = resizeMatch(proposed, targets, bounds, minimumSize.height(), threshold, spanY);
    const Span fx = spanX(proposed);
    const Span fy = spanY(proposed);
    const QRectF frame(fx.min, fy.min, fx.max + (x ? x->offset : 0.0) - fx.min, fy.max + (y ? y->offset : 0.0) - fy.min);
    return {frame, makeGuides(x, y)};
}

}  // namespace pal::SmartGuideEngine
