#include "platform/capture/X11CaptureSupport.h"

#include <xcb/shm.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <utility>

namespace pal {
namespace {

constexpr std::uint8_t badWindow = 3;
constexpr std::uint8_t badPixmap = 4;
constexpr std::uint8_t badMatch = 8;
constexpr std::uint8_t badDrawable = 9;

X11ReadError readError(xcb_connection_t* connection, const xcb_generic_error_t* error)
{
    if (xcb_connection_has_error(connection) != 0)
        return {false, "The connection to the X display was lost."};
    if (error) {
        const auto code = error->error_code;
        if (code == badWindow || code == badPixmap || code == badMatch || code == badDrawable)
            return {true, "The captured window or display is no longer there."};
        return {false, "The X display refused to hand over the picture (error " + std::to_string(code) + ")."};
    }
    return {false, "The X display didn't hand over the picture."};
}

} // namespace

std::expected<X11SharedMemory, std::string> X11SharedMemory::attach(xcb_connection_t* connection, std::size_t bytes)
{
    X11SharedMemory memory;
    const int id = ::shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0)
        return std::unexpected(std::string("Couldn't create shared memory for screen pictures."));
    void* address = ::shmat(id, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
        ::shmctl(id, IPC_RMID, nullptr);
        return std::unexpected(std::string("Couldn't map shared memory for screen pictures."));
    }
    memory.m_connection = connection;
    memory.m_data = static_cast<std::uint8_t*>(address);
    memory.m_size = bytes;
    memory.m_segment = xcb_generate_id(connection);
    const XcbReply<xcb_generic_error_t> error(
        xcb_request_check(connection, xcb_shm_attach_checked(connection, memory.m_segment, std::uint32_t(id), 0)));
    // Attached (or refused) either way: the segment now lives only as long as its users.
    ::shmctl(id, IPC_RMID, nullptr);
    if (error) {
        memory.m_connection = nullptr; // nothing to detach on the server
        return std::unexpected(std::string("The X display can't share memory with this program."));
    }
    return memory;
}

X11SharedMemory::X11SharedMemory(X11SharedMemory&& other) noexcept
    : m_connection(std::exchange(other.m_connection, nullptr))
    , m_data(std::exchange(other.m_data, nullptr))
    , m_size(std::exchange(other.m_size, 0))
    , m_segment(std::exchange(other.m_segment, 0))
{
}

X11SharedMemory& X11SharedMemory::operator=(X11SharedMemory&& other) noexcept
{
    if (this != &other) {
        release();
        m_connection = std::exchange(other.m_connection, nullptr);
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_segment = std::exchange(other.m_segment, 0);
    }
    return *this;
}

X11SharedMemory::~X11SharedMemory()
{
    release();
}

void X11SharedMemory::release()
{
    if (m_connection && xcb_connection_has_error(m_connection) == 0) {
        xcb_shm_detach(m_connection, m_segment);
        xcb_flush(m_connection);
    }
    if (m_data)
        ::shmdt(m_data);
    m_connection = nullptr;
    m_data = nullptr;
}

X11ImageReader::X11ImageReader(const X11Connection& x, int slotCount)
    : m_x(x)
    , m_slots(std::size_t(std::max(1, slotCount)))
{
    if (!x.hasExtension("MIT-SHM"))
        return;
    const XcbReply<xcb_shm_query_version_reply_t> version(
        xcb_shm_query_version_reply(x.get(), xcb_shm_query_version(x.get()), nullptr));
    m_useSharedMemory = version != nullptr;
}

std::expected<X11Picture, X11ReadError> X11ImageReader::read(xcb_drawable_t drawable, const PixelRect& rect, int slot)
{
    if (rect.width <= 0 || rect.height <= 0 || rect.width > 0x7FFF || rect.height > 0x7FFF)
        return std::unexpected(X11ReadError{true, "The captured rectangle is empty."});
    Slot& into = m_slots.at(std::size_t(slot));
    const std::size_t bytes = std::size_t(rect.width) * std::size_t(rect.height) * 4;
    if (m_useSharedMemory && (!into.memory || into.memory->size() < bytes)) {
        into.memory.reset();
        auto attached = X11SharedMemory::attach(m_x.get(), bytes);
        if (attached)
            into.memory = std::move(*attached);
        else
            m_useSharedMemory = false; // a remote display, or no rights: go through the socket
    }
    xcb_generic_error_t* rawError = nullptr;
    if (m_useSharedMemory) {
        const XcbReply<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(
            m_x.get(),
            xcb_shm_get_image(m_x.get(), drawable, std::int16_t(rect.x), std::int16_t(rect.y), std::uint16_t(rect.width),
                              std::uint16_t(rect.height), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, into.memory->segment(), 0),
            &rawError));
        const XcbReply<xcb_generic_error_t> error(rawError);
        if (!reply)
            return std::unexpected(readError(m_x.get(), error.get()));
        if (!isBgrx(reply->depth))
            return std::unexpected(X11ReadError{false, "The display's pixels are not 32-bit colour."});
        return X11Picture{into.memory->data(), rect.width, rect.height, rect.width * 4};
    }
    into.socketImage.reset(xcb_get_image_reply(
        m_x.get(),
        xcb_get_image(m_x.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, std::int16_t(rect.x), std::int16_t(rect.y),
                      std::uint16_t(rect.width), std::uint16_t(rect.height), ~0u),
        &rawError));
    const XcbReply<xcb_generic_error_t> error(rawError);
    if (!into.socketImage)
        return std::unexpected(readError(m_x.get(), error.get()));
    if (!isBgrx(into.socketImage->depth) || std::size_t(xcb_get_image_data_length(into.socketImage.get())) < bytes)
        return std::unexpected(X11ReadError{false, "The display's pixels are not 32-bit colour."});
    return X11Picture{xcb_get_image_data(into.socketImage.get()), rect.width, rect.height, rect.width * 4};
}

bool X11ImageReader::isBgrx(std::uint8_t depth)
{
    if (depth != m_goodDepth && hasBgrxLayout(m_x, depth))
        m_goodDepth = depth;
    return depth == m_goodDepth;
}

bool hasBgrxLayout(const X11Connection& x, std::uint8_t depth)
{
    const xcb_setup_t* setup = xcb_get_setup(x.get());
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST || (depth != 24 && depth != 32))
        return false;
    bool thirtyTwoBits = false;
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem > 0; xcb_format_next(&formats))
        if (formats.data->depth == depth)
            thirtyTwoBits = formats.data->bits_per_pixel == 32;
    if (!thirtyTwoBits)
        return false;
    for (auto depths = xcb_screen_allowed_depths_iterator(x.screen()); depths.rem > 0; xcb_depth_next(&depths)) {
        if (depths.data->depth != depth)
            continue;
        for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem > 0; xcb_visualtype_next(&visuals)) {
            const auto* visual = visuals.data;
            if (visual->_class == XCB_VISUAL_CLASS_TRUE_COLOR && visual->red_mask == 0xFF0000 && visual->green_mask == 0xFF00
                && visual->blue_mask == 0xFF)
                return true;
        }
    }
    return false;
}

} // namespace pal
