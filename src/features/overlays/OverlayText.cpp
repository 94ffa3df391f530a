#include "features/overlays/OverlayText.h"

#include <QString>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <span>

namespace pal {
namespace {

// White space by the Unicode property, judged on a character's first code point.
bool isWhiteSpace(const std::string& character)
{
    const QString text = QString::fromStdString(character);
    if (text.isEmpty())
        return false;
    const char32_t first = text.at(0).isHighSurrogate() && text.size() > 1
                               ? QChar::surrogateToUcs4(text.at(0), text.at(1))
                               : text.at(0).unicode();
    return QChar::isSpace(first);
}

std::string joined(std::span<const std::string> parts)
{
    std::string text;
    for (const std::string& part : parts)
        text += part;
    return text;
}

// x limited to 0...1; not a number (an endless typing time) counts as 0.
double unitOrZero(double x)
{
    return x > 0 ? std::min(x, 1.0) : 0;
}

// How many of n units show at a progress of 0...1.
std::size_t shownCount(std::size_t n, double progress)
{
    if (n < 1)
        return 0;
    if (progress >= 1)
        return n;
    const double shown = std::floor(double(n) * progress);
    return shown > 0 ? std::min(std::size_t(shown), n) : 0;
}

// Shown units at full opacity, the rest hidden.
void appendRevealed(std::vector<OverlayTextSegment>& out, std::span<const std::string> units, std::size_t shown)
{
    out.push_back({joined(units.first(shown)), 1});
    out.push_back({joined(units.subspan(shown)), 0});
}

std::vector<OverlayTextSegment> cleaned(const std::vector<OverlayTextSegment>& segments)
{
    std::vector<OverlayTextSegment> result;
    for (const OverlayTextSegment& segment : segments) {
        if (segment.text.empty())
            continue;
        if (!result.empty() && std::abs(result.back().opacity - segment.opacity) < OverlayTyping::opacityTolerance)
            result.back().text += segment.text;
        else
            result.push_back(segment);
    }
    return result;
}

} // namespace

double OverlayTyping::typingSeconds(double storedSeconds, double availableSeconds)
{
    const double stored = std::isnan(storedSeconds) ? 0 : storedSeconds;
    const double wanted = availableSeconds > 0 ? std::min(stored, shareOfAvailable * availableSeconds) : stored;
    return std::max(minimumSeconds, wanted);
}

std::vector<std::string> textCharacters(std::string_view utf8)
{
    const QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    std::vector<std::string> characters;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype next = finder.toNextBoundary(); next > 0; next = finder.toNextBoundary()) {
        characters.push_back(text.mid(start, next - start).toStdString());
        start = next;
    }
    return characters;
}

std::vector<std::string> wordTokens(std::string_view utf8)
{
    std::vector<std::string> tokens;
    std::string current;
    bool endsInSpace = false;
    for (std::string& character : textCharacters(utf8)) {
        const bool space = isWhiteSpace(character);
        if (!space && endsInSpace) {
            tokens.push_back(std::move(current));
            current.clear();
        }
        current += character;
        endsInSpace = space;
    }
    if (!current.empty())
        tokens.push_back(std::move(current));
    return tokens;
}

std::vector<OverlayTextSegment> overlayTextSegments(const OverlayTextStyle& style, double elapsed, double available)
{
    if (!style.typing || style.text.empty())
        return {{style.text, 1}};
    const std::vector<std::string> characters = textCharacters(style.text);
    const double typing = OverlayTyping::typingSeconds(style.typing->duration, available);
    const double e = elapsed > 0 ? elapsed : 0; // negative or not a number: not started
    const double progress = unitOrZero(e / typing);

    std::vector<OverlayTextSegment> segments;
    switch (style.typing->kind) {
    case OverlayTextTypingKind::typewriter:
        appendRevealed(segments, characters, shownCount(characters.size(), progress));
        break;
    case OverlayTextTypingKind::words: {
        const std::vector<std::string> tokens = wordTokens(style.text);
        appendRevealed(segments, tokens, shownCount(tokens.size(), progress));
        break;
    }
    case OverlayTextTypingKind::caret: {
        const std::size_t shown = shownCount(characters.size(), progress);
        const bool caretVisible = std::fmod(e, OverlayTyping::caretBlinkPeriodSeconds) < OverlayTyping::caretVisibleSeconds;
        const std::span<const std::string> all(characters);
        segments.push_back({joined(all.first(shown)), 1});
        if (shown == characters.size()) {
            if (caretVisible)
                segments.push_back({std::string(OverlayTyping::caret), 1});
        } else if (caretVisible) {
            // The caret takes the place of the next character.
            segments.push_back({std::string(OverlayTyping::caret), 1});
            segments.push_back({joined(all.subspan(shown + 1)), 0});
        } else {
            segments.push_back({joined(all.subspan(shown)), 0});
        }
        break;
    }
    case OverlayTextTypingKind::fade: {
        const double step = typing / double(characters.size());
        const double window = std::max(OverlayTyping::fadeWindowSteps * step, OverlayTyping::minimumFadeWindowSeconds);
        for (std::size_t i = 0; i < characters.size(); ++i)
            segments.push_back({characters[i], unitOrZero((e - double(i) * step) / window)});
        break;
    }
    }
    return cleaned(segments);
}

std::vector<OverlayTextSegment> overlayTextSegments(const OverlayTextStyle& style, const OverlayRenderState& state)
{
    const double elapsed = std::max(state.localTime - state.entranceDuration, 0.0);
    const double available = std::max(state.overlay.duration - state.entranceDuration, 0.0);
    return overlayTextSegments(style, elapsed, available);
}

} // namespace pal
