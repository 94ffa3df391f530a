// The choice of backend, apart from the interface, which knows none of its backends.

#include "platform/capture/ScreenStream.h"

#include "platform/capture/PermissionProbes.h"
#include "platform/capture/X11ScreenStream.h"

namespace pal {

std::expected<std::unique_ptr<ScreenStream>, ScreenStreamError> openScreenStream(const ScreenStreamConfiguration& configuration)
{
    using Kind = ScreenStreamError::Kind;
    if (configuration.frameRate <= 0 || configuration.frameRate > maximumFrameRate)
        return std::unexpected(ScreenStreamError{Kind::failed, "The frame rate " + std::to_string(configuration.frameRate)
                                                                   + " can't be recorded."});
    if (configuration.outputWidth < 2 || configuration.outputHeight < 2 || configuration.outputWidth % 2
        || configuration.outputHeight % 2)
        return std::unexpected(ScreenStreamError{Kind::failed, "The picture size must be even and at least 2×2."});
    if (!(configuration.keepAliveSeconds > 0) || configuration.keepAliveSeconds > 86400)
        return std::unexpected(ScreenStreamError{Kind::failed, "A still screen must be taken again within a day."});
    if (isWaylandSession())
        return std::unexpected(ScreenStreamError{Kind::unavailable, waylandSessionExplanation});
    return openX11ScreenStream(configuration);
}

} // namespace pal
