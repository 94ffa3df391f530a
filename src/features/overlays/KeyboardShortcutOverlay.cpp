#include "features/overlays/KeyboardShortcutOverlay.h"

#include "features/overlays/OverlayFonts.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace pal {
namespace {

// The tests a press inside the time window must pass; the signature test, the dearest, comes last.
template <class SignatureHidden>
auto shownBy(const KeyboardOverlaySettings& settings, SignatureHidden&& signatureHidden)
{
    return [&settings, &signatureHidden](const KeyboardEvent& e) {
        if (e.modifiers.isEmpty() && !settings.showsSingleKeys)
            return false;
        if (settings.hiddenEventIDs.contains(e.id))
            return false;
        return settings.hiddenSignatures.empty() || !signatureHidden(e);
    };
}

} // namespace

std::string KeyboardShortcutOverlayView::signature(const KeyboardEvent& event)
{
    return RecordedKeyModifiers::symbols(event.modifiers) + event.keyLabel;
}

double KeyboardShortcutOverlayView::displayWindow(const KeyboardOverlaySettings& settings)
{
    if (!settings.displayDuration || std::isnan(*settings.displayDuration))
        return defaultDisplaySeconds;
    return std::clamp(*settings.displayDuration, minimumDisplaySeconds, maximumDisplaySeconds);
}

KeyPressTimeline::KeyPressTimeline(std::span<const KeyboardEvent> events)
    : m_scan(events)
{
    std::unordered_map<std::string, std::uint32_t> numbers;
    m_signatureOfEvent.reserve(events.size());
    for (const KeyboardEvent& event : events) {
        auto [entry, added] = numbers.try_emplace(KeyboardShortcutOverlayView::signature(event),
                                                  std::uint32_t(m_signatures.size()));
        if (added)
            m_signatures.push_back(entry->first);
        m_signatureOfEvent.push_back(entry->second);
    }
}

const KeyboardEvent* KeyboardShortcutOverlayView::activeEvent(const KeyPressTimeline& presses,
                                                              const KeyboardOverlaySettings& settings, double t)
{
    if (!settings.isVisible)
        return nullptr;
    // Whether each distinct signature is hidden, looked up the first time a press in the window has it.
    enum class Hidden : std::uint8_t { unknown, no, yes };
    std::vector<Hidden> hidden(settings.hiddenSignatures.empty() ? 0 : presses.signatures().size(), Hidden::unknown);
    const auto signatureHidden = [&](const KeyboardEvent& e) {
        const std::uint32_t index = presses.signatureIndex(e);
        if (hidden[index] == Hidden::unknown)
            hidden[index] = settings.hiddenSignatures.contains(presses.signatures()[index]) ? Hidden::yes : Hidden::no;
        return hidden[index] == Hidden::yes;
    };
    return presses.scan().latest(t, displayWindow(settings), shownBy(settings, signatureHidden));
}

const KeyboardEvent* KeyboardShortcutOverlayView::activeEvent(std::span<const KeyboardEvent> events,
                                                              const KeyboardOverlaySettings& settings, double t)
{
    if (!settings.isVisible)
        return nullptr;
    const auto signatureHidden = [&](const KeyboardEvent& e) { return settings.hiddenSignatures.contains(signature(e)); };
    return RecentEventScan<KeyboardEvent>::latestByWalk(events, t, displayWindow(settings),
                                                        shownBy(settings, signatureHidden));
}

KeyboardBadgeMetrics KeyboardBadgeMetrics::forLabelScale(double labelScale)
{
    const double s = std::isnan(labelScale) ? 1.0 : std::clamp(labelScale, minimumScale, maximumScale);
    return {s, baseFontSize * s, baseHorizontalPadding * s, baseVerticalPadding * s};
}

QFont KeyboardBadgeMetrics::font() const
{
    return overlayFont(std::nullopt, OverlayTextWeight::semibold, fontSize);
}

QSizeF KeyboardBadgeMetrics::badgeSize(const QString& text) const
{
    const QFontMetricsF metrics = overlayFontMetrics(font());
    return {metrics.horizontalAdvance(text) + 2 * horizontalPadding, metrics.height() + 2 * verticalPadding};
}

QRectF KeyboardBadgeMetrics::badgeRect(const QString& text, const QRectF& area) const
{
    const QSizeF size = badgeSize(text);
    return {area.center().x() - size.width() / 2, area.bottom() - bottomMargin - size.height(), size.width(),
            size.height()};
}

} // namespace pal
