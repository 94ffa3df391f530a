#include "platform/media/detail/LibavOwners.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace pal::media_detail {

void LibavDeleter::operator()(AVFormatContext* context) const { avformat_close_input(&context); }
void LibavDeleter::operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
void LibavDeleter::operator()(AVFrame* frame) const { av_frame_free(&frame); }
void LibavDeleter::operator()(AVPacket* packet) const { av_packet_free(&packet); }
void LibavDeleter::operator()(AVDictionary* dictionary) const { av_dict_free(&dictionary); }
void LibavDeleter::operator()(SwsContext* context) const { sws_freeContext(context); }
void LibavDeleter::operator()(SwrContext* context) const { swr_free(&context); }

} // namespace pal::media_detail
