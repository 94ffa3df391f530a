#pragma once
// Owners for libav objects, usable without the FFmpeg headers. Each deleter calls the library's own
// free function; null is fine.

#include <memory>

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct AVDictionary;
struct SwsContext;
struct SwrContext;

namespace pal::media_detail {

struct LibavDeleter {
    void operator()(AVFormatContext* context) const;
    void operator()(AVCodecContext* context) const;
    void operator()(AVFrame* frame) const;
    void operator()(AVPacket* packet) const;
    void operator()(AVDictionary* dictionary) const;
    void operator()(SwsContext* context) const;
    void operator()(SwrContext* context) const;
};

using FormatContextPtr = std::unique_ptr<AVFormatContext, LibavDeleter>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, LibavDeleter>;
using FramePtr = std::unique_ptr<AVFrame, LibavDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, LibavDeleter>;
using DictionaryPtr = std::unique_ptr<AVDictionary, LibavDeleter>;
using SwsContextPtr = std::unique_ptr<SwsContext, LibavDeleter>;
using SwrContextPtr = std::unique_ptr<SwrContext, LibavDeleter>;

} // namespace pal::media_detail
