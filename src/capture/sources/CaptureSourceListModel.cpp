#include "capture/sources/CaptureSourceListModel.h"

#include <QPointer>

#include "platform/log/AppLog.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace pal {

namespace {

using LoadResult = std::expected<CaptureSourceLists, CaptureSourceProviderError>;

// Kept out of the coroutine: GCC 12 destroys temporaries inside a co_await expression twice.
QFuture<LoadResult> loadOnThreadPool(const CaptureSourceProvider& provider)
{
    return QtConcurrent::run([provider] { return provider.loadSources(); });
}

} // namespace

CaptureSourceListModel::CaptureSourceListModel(CaptureSourceProvider provider, IOSDeviceDiscovery discovery,
                                               CaptureSourceSelectionStore selectionStore, QObject* parent)
    : QObject(parent)
    , m_provider(std::move(provider))
    , m_discovery(discovery)
    , m_selectionStore(selectionStore)
{
}

void CaptureSourceListModel::setLoadState(CaptureSourceLoadState state)
{
    m_loadState = std::move(state);
    emit loadStateChanged();
}

void CaptureSourceListModel::setSelection(std::optional<CaptureSource> selection)
{
    const auto previous = std::exchange(m_selection, std::move(selection));
    m_selectionIsFallback = false;
    emit selectionChanged();
    if (m_selection && (!previous || *previous != *m_selection))
        m_selectionStore.save(*m_selection);
}

bool CaptureSourceListModel::isStillAvailable(const CaptureSource& source) const
{
    return std::visit(
        [&](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, DisplaySource>)
                return std::ranges::find(m_displays, value) != m_displays.end();
            else if constexpr (std::is_same_v<T, WindowSource>)
                return std::ranges::find(m_windows, value) != m_windows.end();
            else if constexpr (std::is_same_v<T, AreaSource>)
                return isAreaAvailable(value, m_displays, m_displayBounds);
            else
                return std::ranges::find(m_iosDevices, value) != m_iosDevices.end();
        },
        source.value);
}

QCoro::Task<> CaptureSourceListModel::refresh()
{
    setLoadState({CaptureSourceLoadState::Kind::loading, {}});
    m_iosDevices = m_discovery.discoverDevices();
    emit iosDevicesChanged();

    // The screen that owns the list may go while the listing runs; nothing is touched then.
    const QPointer<CaptureSourceListModel> self(this);
    QFuture<LoadResult> loading = loadOnThreadPool(m_provider);
    const LoadResult loaded = co_await loading;
    if (!self)
        co_return;
    if (!loaded) {
        AppLog::error(LogCategory::capture, "Failed to enumerate capture sources: %{public}s",
                      {"screen recording permission denied"});
        setLoadState({CaptureSourceLoadState::Kind::failed, QString::fromUtf8(failureMessage)});
        co_return;
    }
    m_displays = loaded->displays;
    m_displayBounds = loaded->displayBounds;
    emit displaysChanged();
    m_windows = loaded->windows;
    emit windowsChanged();
    setLoadState({CaptureSourceLoadState::Kind::loaded, {}});

    if (m_selection && isStillAvailable(*m_selection))
        co_return;
    auto next = m_selectionStore.restore(m_displays, m_windows, m_displayBounds);
    const bool fallback = !next && !m_displays.empty();
    if (fallback)
        next = CaptureSource{m_displays.front()};
    setSelection(std::move(next));
    m_selectionIsFallback = fallback;
}

} // namespace pal
