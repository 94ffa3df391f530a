#pragma once
// The pointer as a screen stream reports it beside its pictures (a Wayland desktop's portal), for a
// pointer tracker that samples it like any other: the stream gives fractions of the recorded picture,
// and the sampler places them on the rectangle the tracker was told the picture covers. The desktop
// tells nothing of the buttons or the cursor's shape this way: no button is ever down and the
// cursor has no name.

#include "capture/sources/CaptureSource.h"
#include "platform/capture/ScreenCursorFeed.h"
#include "platform/input/PointerSampler.h"

#include <memory>

namespace pal {

class StreamPointerSampler final : public PointerSampler {
public:
    StreamPointerSampler(std::shared_ptr<const ScreenCursorFeed> feed, SourceRect pictureArea);
    // None until the stream has reported the pointer.
    std::optional<PointerSample> sample() override;

private:
    std::shared_ptr<const ScreenCursorFeed> m_feed;
    SourceRect m_area;
};

} // namespace pal
