#include "render/compositor/RepeatedFrameCheck.h"

namespace pal {
namespace {

void takePicture(std::optional<QImage>& picture, std::vector<qint64>& keys)
{
    if (!picture) {
        keys.push_back(-1);
        return;
    }
    keys.push_back(picture->isNull() ? 0 : picture->cacheKey());
    *picture = QImage();
}

} // namespace

RepeatedFrameCheck::Seen RepeatedFrameCheck::seen(const FrameInputs& inputs)
{
    Seen result{inputs, {}};
    result.pictures.reserve(2 + inputs.overlays.size());
    takePicture(result.values.screenImage, result.pictures);
    takePicture(result.values.cameraImage, result.pictures);
    for (OverlayFrame& overlay : result.values.overlays)
        takePicture(overlay.image, result.pictures);
    return result;
}

bool RepeatedFrameCheck::repeatsLast(const FrameInputs& inputs)
{
    Seen next = seen(inputs);
    const bool repeats = m_last && *m_last == next;
    m_last = std::move(next);
    return repeats;
}

} // namespace pal
