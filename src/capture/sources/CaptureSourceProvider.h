#pragma once
// Which displays and windows can be recorded right now, named for people and ordered for the picker.
// The server is asked through a content reader (the X11 one by default); the choices made about
// what it returns are plain functions over its snapshot.

#include "capture/sources/CaptureSource.h"
#include "platform/capture/X11ScreenContent.h"

#include <expected>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace pal {

enum class CaptureSourceProviderError { screenRecordingPermissionDenied };

struct CaptureSourceLists {
    std::vector<DisplaySource> displays;
    std::vector<WindowSource> windows;
    // Where each display lies in the global display space (points), by display id.
    std::map<std::uint32_t, SourceRect> displayBounds;
};

class CaptureSourceProvider {
public:
    using ContentReader = std::function<std::expected<ScreenContentSnapshot, std::string>()>;

    // The X11 reader of $DISPLAY at the given device pixel ratio; windows of ownProcessID are left out.
    explicit CaptureSourceProvider(double devicePixelRatio = 1.0, int ownProcessID = currentProcessID());
    CaptureSourceProvider(ContentReader reader, int ownProcessID);

    // A Wayland desktop's sources: its monitors as the application sees them, and, since an
    // application can't list the windows there, one window entry that stands for the window the
    // user picks in the desktop's own dialog when the recording starts.
    static CaptureSourceProvider forScreenCastPortal(ContentReader monitors);
    // The window entry of a desktop that lets the user pick the window itself.
    static WindowSource windowChosenOnDesktop();

    // Blocks on the X server: call it away from the main thread. Any failure reads as a missing
    // screen-recording permission and is logged.
    std::expected<CaptureSourceLists, CaptureSourceProviderError> loadSources() const;

    static CaptureSourceLists sourcesFrom(const ScreenContentSnapshot& content, int ownProcessID);
    // "Display 1 (1920×1080)": the position in the list and the size in points.
    static DisplaySource displaySource(const MonitorSnapshot& monitor, int index, double devicePixelRatio);
    static bool isRecordableWindow(const WindowSnapshot& window, int ownProcessID, double devicePixelRatio);
    static WindowSource windowSource(const WindowSnapshot& window, double devicePixelRatio);
    // The application a window belongs to: its display name and identity (the executable's name).
    static std::optional<std::string> applicationName(const WindowSnapshot& window);

    static int currentProcessID();

private:
    ContentReader m_reader;
    int m_ownProcessID;
    bool m_windowChosenOnDesktop = false;
};

} // namespace pal
