#pragma once
// Pieces shared by the X11 screen and window streams: reading pixels of a drawable through shared
// memory, and the checks that those pixels are 32-bit blue-green-red-unused words.
// Everything here belongs to the one thread that owns the connection.

#include "platform/capture/X11Connection.h"
#include "platform/capture/X11ScreenContent.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace pal {

// A System V shared-memory segment that the X server writes images into. The segment is marked for
// removal as soon as the server has attached it, so a crash leaves nothing behind.
class X11SharedMemory {
public:
    static std::expected<X11SharedMemory, std::string> attach(xcb_connection_t* connection, std::size_t bytes);

    X11SharedMemory(X11SharedMemory&& other) noexcept;
    X11SharedMemory& operator=(X11SharedMemory&& other) noexcept;
    ~X11SharedMemory();

    std::uint8_t* data() const { return m_data; }
    std::size_t size() const { return m_size; }
    std::uint32_t segment() const { return m_segment; }

private:
    X11SharedMemory() = default;
    void release();

    xcb_connection_t* m_connection = nullptr;
    std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
    std::uint32_t m_segment = 0;
};

// Pixels read from the server, in memory of the reader: valid (and free to change) until the next read.
struct X11Picture {
    std::uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int bytesPerRow = 0;
};

// Why a read failed: the drawable is gone (or the rectangle left it), or the connection broke.
struct X11ReadError {
    bool drawableGone = false;
    std::string description;
};

// Reads rectangles of drawables, through shared memory when the server offers it (one copy, made by
// the server), else through the socket. A picture lands in one of `slotCount` buffers and stays there
// until the next read into that slot, so one thread can read the next picture while another still
// converts the last one.
class X11ImageReader {
public:
    explicit X11ImageReader(const X11Connection& x, int slotCount = 1);

    // slot: from 0 to slotCount - 1.
    std::expected<X11Picture, X11ReadError> read(xcb_drawable_t drawable, const PixelRect& rect, int slot = 0);
    bool usesSharedMemory() const { return m_useSharedMemory; }

private:
    struct Slot {
        std::optional<X11SharedMemory> memory;
        XcbReply<xcb_get_image_reply_t> socketImage;
    };

    const X11Connection& m_x;
    bool m_useSharedMemory = false;
    std::vector<Slot> m_slots;
    std::uint8_t m_goodDepth = 0; // the last depth found to be 32-bit colour

    bool isBgrx(std::uint8_t depth);
};

// Whether images of this depth arrive as little-endian 32-bit words with red, green and blue in the
// usual masks: bytes in blue, green, red, unused order.
bool hasBgrxLayout(const X11Connection& x, std::uint8_t depth);

} // namespace pal
