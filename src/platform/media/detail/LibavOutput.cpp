#include "platform/media/detail/LibavOutput.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/error.h>
}

namespace pal::media_detail {

std::string libavErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

void OutputContext::close()
{
    if (!format)
        return;
    if (format->pb)
        avio_closep(&format->pb);
    avformat_free_context(format);
    format = nullptr;
}

} // namespace pal::media_detail
