#pragma once
// Screen pictures on a Wayland desktop: the desktop's screen-cast portal decides what may be
// recorded. A display or an area asks it for a monitor, a window for a window; the portal's dialog
// asks the user the first time, and the restore token it hands back is kept per display (and one for
// the window), so the next recording of the same source starts without a dialog. An area is cut
// from the stream of its monitor. When the desktop reports the pointer beside the pictures, the
// pointer is left out of them and its positions go to a cursor feed; otherwise it is drawn into the
// pictures.

#include "capture/engines/ScreenCaptureSession.h"
#include "platform/capture/PipeWireScreenStream.h"
#include "platform/capture/ScreenCastPortal.h"
#include "platform/capture/ScreenCursorFeed.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pal {

class SettingsStore;

// The portal's restore tokens, by what they restore, kept in the settings file beside the other
// preferences. Main thread.
class ScreenCastTokenStore {
public:
    explicit ScreenCastTokenStore(const std::filesystem::path& settingsFile);
    ~ScreenCastTokenStore();

    std::optional<std::string> token(const std::string& key) const;
    // An absent token forgets the key.
    void remember(const std::string& key, const std::optional<std::string>& token);

    // "captureSource.portal.display.<id>" and "captureSource.portal.window".
    static std::string displayKey(std::uint32_t displayID);
    static std::string windowKey();

private:
    std::unique_ptr<SettingsStore> m_defaults;
};

// The monitor of a display as the desktop lays them out, in logical pixels; none when it isn't there.
using ScreenLayoutReader = std::function<std::vector<MonitorSnapshot>()>;

// The display a granted monitor stream shows: the monitor with the stream's position and size.
std::optional<MonitorSnapshot> monitorOfStream(const ScreenCastStreamInfo& stream, const std::vector<MonitorSnapshot>& monitors);

// The pictures of a stream the desktop shared for the source: a display's monitor whole, an area cut
// from its monitor (`monitor`: where the stream's monitor lies in the layout, when the stream doesn't
// say), a window fitted into the size it had at the start. Connects to PipeWire away from the main thread.
QCoro::Task<std::expected<OpenedScreenStream, ScreenCaptureError>>
openSharedPictures(CaptureSource source, ScreenCastStreamInfo stream, std::optional<MonitorSnapshot> monitor,
                   PipeWireScreenStreamConfiguration configuration);

class PortalScreenStreamSource final : public ScreenStreamSource {
public:
    PortalScreenStreamSource(std::shared_ptr<ScreenCastTokenStore> tokens, ScreenLayoutReader layout,
                             std::shared_ptr<ScreenCursorFeed> cursorFeed, bool picturesOnlyOnChange = true,
                             std::string portalService = ScreenCastPortal::desktopService);

    QCoro::Task<std::expected<OpenedScreenStream, ScreenCaptureError>> open(const CaptureConfiguration& configuration) override;
    void cancelPending() override;

    // Whether the last granted stream reports the pointer beside the pictures (else it is drawn into them).
    bool reportsPointer() const { return m_reportsPointer; }

    static constexpr const char* otherScreenSharedMessage =
        "The desktop shared a different screen from the one the area is on. Start again and choose the screen with the area.";

private:
    std::shared_ptr<ScreenCastTokenStore> m_tokens;
    ScreenLayoutReader m_layout;
    std::shared_ptr<ScreenCursorFeed> m_cursorFeed;
    bool m_picturesOnlyOnChange;
    ScreenCastPortal m_portal;
    bool m_reportsPointer = false;
};

} // namespace pal
