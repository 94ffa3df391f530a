#include "capture/engines/PortalScreenStreamSource.h"

#include "capture/engines/ThreadPoolWork.h"

#include <QCoroFuture>
#include "platform/capture/PipeWireScreenStream.h"
#include "platform/log/AppLog.h"
#include "platform/system/SettingsStore.h"

#include <unistd.h>

#include <algorithm>

namespace pal {
namespace {

using Kind = ScreenCaptureError::Kind;

ScreenCaptureError fromPortal(const ScreenCastPortalError& error)
{
    switch (error.kind) {
    case ScreenCastPortalError::Kind::missing: return {Kind::captureUnavailable, error.description};
    case ScreenCastPortalError::Kind::denied: return {Kind::notAllowed, error.description};
    case ScreenCastPortalError::Kind::cancelled: return {Kind::cancelled, {}};
    case ScreenCastPortalError::Kind::failed: break;
    }
    return {Kind::streamFailedToStart, error.description};
}

ScreenCaptureError fromStream(const ScreenStreamError& error)
{
    return {error.kind == ScreenStreamError::Kind::sourceGone ? Kind::sourceNoLongerAvailable : Kind::streamFailedToStart,
            error.description};
}

// Wrapped: GCC 12's std::expected compares itself with anything its value converts from (here nullptr),
// which breaks inside a task of an expected holding a pointer.
struct OpenedPipeWireStream {
    std::expected<std::unique_ptr<PipeWireScreenStream>, ScreenStreamError> result;
};

} // namespace

ScreenCastTokenStore::ScreenCastTokenStore(const std::filesystem::path& settingsFile)
    : m_defaults(std::make_unique<SettingsStore>(settingsFile))
{
}

ScreenCastTokenStore::~ScreenCastTokenStore() = default;

std::string ScreenCastTokenStore::displayKey(std::uint32_t displayID)
{
    return "captureSource.portal.display." + std::to_string(displayID);
}

std::string ScreenCastTokenStore::windowKey()
{
    return "captureSource.portal.window";
}

std::optional<std::string> ScreenCastTokenStore::token(const std::string& key) const
{
    auto value = m_defaults->string(key);
    if (value && value->empty())
        return std::nullopt;
    return value;
}

void ScreenCastTokenStore::remember(const std::string& key, const std::optional<std::string>& token)
{
    const auto written = token ? m_defaults->setString(key, *token) : m_defaults->remove(key);
    if (!written)
        AppLog::error(LogCategory::capture, "Couldn't keep the screen-sharing choice: %{public}s",
                      {describe(written.error()).toStdString()});
}

std::optional<MonitorSnapshot> monitorOfStream(const ScreenCastStreamInfo& stream, const std::vector<MonitorSnapshot>& monitors)
{
    if (stream.x && stream.y && stream.width && stream.height) {
        const PixelRect bounds{*stream.x, *stream.y, *stream.width, *stream.height};
        const auto found = std::ranges::find(monitors, bounds, &MonitorSnapshot::bounds);
        if (found != monitors.end())
            return *found;
        return std::nullopt;
    }
    // A portal that doesn't place its streams: only a lone monitor can be told.
    if (monitors.size() == 1)
        return monitors.front();
    return std::nullopt;
}

PortalScreenStreamSource::PortalScreenStreamSource(std::shared_ptr<ScreenCastTokenStore> tokens, ScreenLayoutReader layout,
                                                   std::shared_ptr<ScreenCursorFeed> cursorFeed, bool picturesOnlyOnChange,
                                                   std::string portalService)
    : m_tokens(std::move(tokens)), m_layout(std::move(layout)), m_cursorFeed(std::move(cursorFeed)),
      m_picturesOnlyOnChange(picturesOnlyOnChange), m_portal(std::move(portalService))
{
}

void PortalScreenStreamSource::cancelPending()
{
    m_portal.cancelPending();
}

QCoro::Task<std::expected<OpenedScreenStream, ScreenCaptureError>> PortalScreenStreamSource::open(const CaptureConfiguration& configuration)
{
    const CaptureSource source = configuration.source;
    const auto* display = std::get_if<DisplaySource>(&source.value);
    const auto* window = std::get_if<WindowSource>(&source.value);
    const auto* area = std::get_if<AreaSource>(&source.value);
    if (!display && !window && !area)
        co_return std::unexpected(ScreenCaptureError{Kind::unsupportedSource, {}});

    const auto capabilities = m_portal.capabilities();
    if (!capabilities)
        co_return std::unexpected(fromPortal(capabilities.error()));
    ScreenCastRequest request;
    request.sourceType = window ? ScreenCastSourceType::window : ScreenCastSourceType::monitor;
    if (!capabilities->offers(request.sourceType))
        co_return std::unexpected(ScreenCaptureError{
            Kind::captureUnavailable, window ? "This desktop doesn't share single windows; record the display or an area instead."
                                             : "This desktop doesn't share its screens."});
    // The pointer is recorded apart from the pictures where the desktop reports it; else it stays in them.
    m_reportsPointer = capabilities->offers(ScreenCastCursorMode::metadata);
    request.cursorMode = m_reportsPointer ? ScreenCastCursorMode::metadata
                         : capabilities->offers(ScreenCastCursorMode::embedded) ? ScreenCastCursorMode::embedded
                                                                                : ScreenCastCursorMode::hidden;
    const std::uint32_t askedDisplay = display ? display->id : area ? area->displayID : 0;
    const std::string askedKey = window ? ScreenCastTokenStore::windowKey() : ScreenCastTokenStore::displayKey(askedDisplay);
    request.remember = capabilities->remembersSelection();
    if (m_tokens && request.remember)
        request.restoreToken = m_tokens->token(askedKey);

    auto starting = m_portal.start(request);
    auto grant = co_await starting;
    if (!grant)
        co_return std::unexpected(fromPortal(grant.error()));
    const ScreenCastStreamInfo stream = grant->streams.front();

    // Which display the user shared (the dialog may pick another than the one asked for).
    const std::vector<MonitorSnapshot> monitors = m_layout ? m_layout() : std::vector<MonitorSnapshot>{};
    std::optional<MonitorSnapshot> shown;
    if (!window)
        shown = monitorOfStream(stream, monitors);
    std::string key = askedKey;
    if (shown)
        key = ScreenCastTokenStore::displayKey(displayIdentifier(shown->name));
    if (m_tokens && request.remember)
        m_tokens->remember(key, grant->restoreToken);
    if (display && shown && displayIdentifier(shown->name) != display->id)
        AppLog::info(LogCategory::capture, "The desktop shared %{public}s instead of the display chosen in the recorder",
                     {shown->name});
    if (area && shown && displayIdentifier(shown->name) != area->displayID) {
        ::close(grant->pipeWireFd);
        co_return std::unexpected(ScreenCaptureError{Kind::otherSourceShared, otherScreenSharedMessage});
    }

    PipeWireScreenStreamConfiguration streamConfiguration;
    streamConfiguration.pipeWireFd = grant->pipeWireFd;
    streamConfiguration.nodeID = stream.nodeID;
    streamConfiguration.frameRate = int(configuration.frameRate);
    streamConfiguration.picturesOnlyOnChange = m_picturesOnlyOnChange;
    streamConfiguration.session = grant->session;
    streamConfiguration.cursorFeed = m_reportsPointer ? m_cursorFeed : nullptr;
    auto opening = openSharedPictures(source, stream, shown, streamConfiguration);
    co_return co_await opening;
}

QCoro::Task<std::expected<OpenedScreenStream, ScreenCaptureError>>
openSharedPictures(CaptureSource source, ScreenCastStreamInfo stream, std::optional<MonitorSnapshot> monitor,
                   PipeWireScreenStreamConfiguration configuration)
{
    const auto* area = std::get_if<AreaSource>(&source.value);
    const bool window = source.kind() == CaptureSourceKind::window;
    // Connecting waits for PipeWire to agree on the picture's format: away from the main thread.
    auto opening = onThreadPool([configuration] { return OpenedPipeWireStream{PipeWireScreenStream::open(configuration)}; });
    co_await opening.done;
    auto opened = opening.take();
    if (!opened.result)
        co_return std::unexpected(fromStream(opened.result.error()));
    std::unique_ptr<PipeWireScreenStream> pictures = std::move(*opened.result);

    const PictureSize size = pictures->pictureSize();
    std::optional<PixelRect> crop;
    const PictureSize shown = pictures->shownSize();
    OutputSize output = outputSizeFor(shown.width, shown.height);
    if (area) {
        // The area's rectangle in the stream's own logical units, from the monitor's place in the layout.
        const double originX = stream.x ? *stream.x : monitor ? monitor->bounds.x : 0;
        const double originY = stream.y ? *stream.y : monitor ? monitor->bounds.y : 0;
        const double logicalWidth = stream.width ? *stream.width : monitor ? monitor->bounds.width : size.width;
        const double logicalHeight = stream.height ? *stream.height : monitor ? monitor->bounds.height : size.height;
        crop = pictureCrop(area->rect.x - originX, area->rect.y - originY, area->rect.width, area->rect.height, logicalWidth,
                           logicalHeight, size);
        if (!crop)
            co_return std::unexpected(ScreenCaptureError{Kind::sourceNoLongerAvailable, "The area isn't on the shared screen."});
        output = outputSizeFor(crop->width, crop->height);
    }
    if (auto set = pictures->setOutput(crop, output.width, output.height, window ? PictureFit::letterbox : PictureFit::stretch);
        !set)
        co_return std::unexpected(fromStream(set.error()));
    co_return OpenedScreenStream{std::move(pictures), output};
}

} // namespace pal
