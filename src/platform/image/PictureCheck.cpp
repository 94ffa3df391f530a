#include "platform/image/PictureCheck.h"

namespace pal {

std::expected<QSize, ImageError> checkImageDecodes(const QString& path)
{
    const auto image = decodeImage(path);
    if (!image)
        return std::unexpected(image.error());
    if (image->isNull())
        return std::unexpected(ImageError::damaged);
    return image->size();
}

} // namespace pal
