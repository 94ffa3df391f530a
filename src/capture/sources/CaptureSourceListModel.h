#pragma once
// The model behind every place where the user picks what to record: the displays, windows and
// cabled devices on offer, how the last listing went, and the selected source. A selection that is
// no longer on offer falls back to the remembered one, then to the first display. Main thread only.

#include "capture/sources/CaptureSourceProvider.h"
#include "capture/sources/CaptureSourceSelectionStore.h"
#include "capture/sources/IOSDevice.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>
#include <vector>

namespace pal {

struct CaptureSourceLoadState {
    enum class Kind { idle, loading, loaded, failed };
    Kind kind = Kind::idle;
    QString message; // the failure shown to the user
    bool operator==(const CaptureSourceLoadState&) const = default;
};

class CaptureSourceListModel : public QObject {
    Q_OBJECT
public:
    static constexpr const char* failureMessage = "Couldn't list the displays and windows: the display server didn't answer.";

    CaptureSourceListModel(CaptureSourceProvider provider, IOSDeviceDiscovery discovery,
                           CaptureSourceSelectionStore selectionStore, QObject* parent = nullptr);

    const std::vector<DisplaySource>& displays() const { return m_displays; }
    const std::vector<WindowSource>& windows() const { return m_windows; }
    const std::vector<IOSDevice>& iosDevices() const { return m_iosDevices; }
    const std::map<std::uint32_t, SourceRect>& displayBounds() const { return m_displayBounds; }
    const CaptureSourceLoadState& loadState() const { return m_loadState; }
    const std::optional<CaptureSource>& selection() const { return m_selection; }
    // Whether the selection is only the first display, taken because nothing was remembered or chosen.
    bool isSelectionFallback() const { return m_selectionIsFallback; }

    // Remembers the new selection when it differs from the previous one.
    void setSelection(std::optional<CaptureSource> selection);

    // Lists again away from the main thread; never fails (a failure becomes the load state).
    QCoro::Task<> refresh();

    bool isStillAvailable(const CaptureSource& source) const;

signals:
    void displaysChanged();
    void windowsChanged();
    void iosDevicesChanged();
    void loadStateChanged();
    void selectionChanged();

private:
    void setLoadState(CaptureSourceLoadState state);

    CaptureSourceProvider m_provider;
    IOSDeviceDiscovery m_discovery;
    CaptureSourceSelectionStore m_selectionStore;
    std::vector<DisplaySource> m_displays;
    std::vector<WindowSource> m_windows;
    std::vector<IOSDevice> m_iosDevices;
    std::map<std::uint32_t, SourceRect> m_displayBounds;
    CaptureSourceLoadState m_loadState;
    std::optional<CaptureSource> m_selection;
    bool m_selectionIsFallback = false;
};

} // namespace pal
