#pragma once
// Shared plumbing of the writers that make files of their own (movies, GIFs, joins): libav's error
// text and the owner of an output context with its open file. Only .cpp files of this folder include it.

#include <string>

struct AVFormatContext;

namespace pal::media_detail {

std::string libavErrorText(int code);

// Closes the file and frees the context; null is fine, and close() may come early.
struct OutputContext {
    AVFormatContext* format = nullptr;

    OutputContext() = default;
    OutputContext(const OutputContext&) = delete;
    OutputContext& operator=(const OutputContext&) = delete;
    ~OutputContext() { close(); }
    void close();
};

} // namespace pal::media_detail
