#pragma once
// The pointer as a screen stream reports it beside its pictures (a Wayland desktop's portal), for a
// pointer tracker: every place the stream reported, at the time of the buffer that brought it, and
// the latest place for the samples while the pointer rests. The stream gives fractions of the
// recorded picture, and the sampler places them on the rectangle the tracker was told the picture
// covers. The desktop tells nothing of the buttons or the cursor's shape this way: no button is ever
// down and the cursor has no name.

#include "capture/sources/CaptureSource.h"
#include "platform/capture/ScreenCursorFeed.h"
#include "platform/input/PointerSampler.h"

#include <memory>

namespace pal {

class StreamPointerSampler final : public PointerSampler {
public:
    StreamPointerSampler(std::shared_ptr<ScreenCursorFeed> feed, SourceRect pictureArea);
    // None until the stream has reported the pointer.
    std::optional<PointerSample> sample() override;
    bool reportsMoves() const override { return true; }
    std::vector<PointerMove> takeMoves() override;

private:
    PointerSample placed(ScreenCursorPosition position) const;

    std::shared_ptr<ScreenCursorFeed> m_feed;
    SourceRect m_area;
};

} // namespace pal
