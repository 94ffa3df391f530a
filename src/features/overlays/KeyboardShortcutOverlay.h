#pragma once
// Which recorded key press the shortcut badge shows at a time, and the badge's measures.

#include "features/overlays/RecentEventScan.h"
#include "project/KeyboardEvent.h"
#include "project/KeyboardOverlaySettings.h"

#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pal {

// A recording's key presses prepared once for a lookup at every frame: their time order checked and
// each press's signature numbered, so that hiding by signature costs one test per distinct text.
class KeyPressTimeline {
public:
    KeyPressTimeline() = default;
    explicit KeyPressTimeline(std::span<const KeyboardEvent> events);

    const RecentEventScan<KeyboardEvent>& scan() const { return m_scan; }
    std::span<const KeyboardEvent> events() const { return m_scan.events(); }
    // The distinct signatures, and for each press the position of its own among them.
    const std::vector<std::string>& signatures() const { return m_signatures; }
    std::uint32_t signatureIndex(const KeyboardEvent& event) const
    {
        return m_signatureOfEvent[std::size_t(&event - m_scan.events().data())];
    }

private:
    RecentEventScan<KeyboardEvent> m_scan;
    std::vector<std::string> m_signatures;
    std::vector<std::uint32_t> m_signatureOfEvent;
};

struct KeyboardShortcutOverlayView {
    static constexpr double defaultDisplaySeconds = 1.2;
    static constexpr double minimumDisplaySeconds = 0.3;
    static constexpr double maximumDisplaySeconds = 5.0;

    // The badge text of a press: its modifier symbols, then its key label ("⇧⌘S").
    static std::string signature(const KeyboardEvent& event);
    // How long a press stays on show. A value that is not a number counts as absent.
    static double displayWindow(const KeyboardOverlaySettings& settings);

    // The press on show at source time t: the last one in list order pressed within the window
    // before t (t itself included), with a modifier unless single keys are shown, and not hidden by
    // id or signature. Null when there is none. The pointer refers into the scanned list.
    static const KeyboardEvent* activeEvent(const KeyPressTimeline& presses, const KeyboardOverlaySettings& settings,
                                            double t);
    // The same by walking the whole list; for one-off lookups.
    static const KeyboardEvent* activeEvent(std::span<const KeyboardEvent> events,
                                            const KeyboardOverlaySettings& settings, double t);
};

// Measures of the preview's capsule badge at a label scale.
struct KeyboardBadgeMetrics {
    static constexpr double minimumScale = 0.6;
    static constexpr double maximumScale = 2.2;
    static constexpr double baseFontSize = 17;
    static constexpr double baseHorizontalPadding = 14;
    static constexpr double baseVerticalPadding = 8;
    static constexpr double outlineWidth = 1;
    static constexpr double outlineWhiteOpacity = 0.22;
    static constexpr double shadowBlackOpacity = 0.35;
    static constexpr double shadowRadius = 8;
    static constexpr double shadowOffsetY = 3;
    static constexpr double bottomMargin = 28; // not scaled

    double scale = 1;
    double fontSize = baseFontSize;
    double horizontalPadding = baseHorizontalPadding;
    double verticalPadding = baseVerticalPadding;

    // The label scale kept within 0.6...2.2; a value that is not a number counts as 1.
    static KeyboardBadgeMetrics forLabelScale(double labelScale);

    // The system font, semibold, at fontSize.
    QFont font() const;
    // Text size plus the inner margins; the capsule's corner radius is half its height.
    QSizeF badgeSize(const QString& text) const;
    // The badge centred horizontally in an area, its bottom bottomMargin above the area's bottom.
    QRectF badgeRect(const QString& text, const QRectF& area) const;

    bool operator==(const KeyboardBadgeMetrics&) const = default;
};

} // namespace pal
