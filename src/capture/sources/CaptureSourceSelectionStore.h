#pragma once
// Remembers the last display, window or area chosen, across launches. A window is remembered by its
// application and title, never by its window number; iPhones and iPads are not remembered.

#include "capture/sources/CaptureSource.h"
#include "platform/system/SettingsStore.h"

#include <map>
#include <optional>
#include <vector>

namespace pal {

class CaptureSourceSelectionStore {
public:
    explicit CaptureSourceSelectionStore(SettingsStore& defaults) : m_defaults(defaults) {}

    void save(const CaptureSource& source);
    // The remembered source found again among fresh lists, or none.
    std::optional<CaptureSource> restore(const std::vector<DisplaySource>& displays, const std::vector<WindowSource>& windows,
                                         const std::map<std::uint32_t, SourceRect>& displayBounds) const;

private:
    SettingsStore& m_defaults;
};

// Whether the area's display is still there and its rectangle still lies wholly on it (edges may touch).
bool isAreaAvailable(const AreaSource& area, const std::vector<DisplaySource>& displays,
                     const std::map<std::uint32_t, SourceRect>& displayBounds);

} // namespace pal
