#include "platform/capture/X11DesktopCover.h"

#include <xcb/shape.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace pal {
namespace {

// How long a window manager gets to put the cover on screen.
constexpr std::chrono::milliseconds mapTimeout{1000};

std::optional<xcb_pixmap_t> publishedWallpaper(const X11Connection& x)
{
    for (const char* name : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"}) {
        const xcb_atom_t atom = x.atom(name, true);
        if (atom == XCB_ATOM_NONE)
            continue;
        const XcbReply<xcb_get_property_reply_t> property(
            xcb_get_property_reply(x.get(), xcb_get_property(x.get(), 0, x.root(), atom, XCB_ATOM_PIXMAP, 0, 1), nullptr));
        if (property && xcb_get_property_value_length(property.get()) >= 4)
            return *static_cast<const xcb_pixmap_t*>(xcb_get_property_value(property.get()));
    }
    return std::nullopt;
}

std::vector<xcb_atom_t> atomsOf(const X11Connection& x, xcb_window_t window, xcb_atom_t property)
{
    const XcbReply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(x.get(), xcb_get_property(x.get(), 0, window, property, XCB_ATOM_ATOM, 0, 32), nullptr));
    if (!reply)
        return {};
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    return {atoms, atoms + xcb_get_property_value_length(reply.get()) / 4};
}

std::vector<xcb_window_t> childrenOf(const X11Connection& x, xcb_window_t window)
{
    const XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(x.get(), xcb_query_tree(x.get(), window), nullptr));
    if (!tree)
        return {};
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    return {children, children + xcb_query_tree_children_length(tree.get())};
}

// The top-most root child that is, or frames, a window typed as the desktop.
std::optional<xcb_window_t> desktopTopLevel(const X11Connection& x)
{
    const xcb_atom_t type = x.atom("_NET_WM_WINDOW_TYPE", true);
    const xcb_atom_t desktop = x.atom("_NET_WM_WINDOW_TYPE_DESKTOP", true);
    if (type == XCB_ATOM_NONE || desktop == XCB_ATOM_NONE)
        return std::nullopt;
    const auto isDesktop = [&](xcb_window_t window) {
        const auto types = atomsOf(x, window, type);
        return std::ranges::find(types, desktop) != types.end();
    };
    auto topLevels = childrenOf(x, x.root());
    for (auto it = topLevels.rbegin(); it != topLevels.rend(); ++it) {
        if (isDesktop(*it))
            return *it;
        for (const auto child : childrenOf(x, *it))
            if (isDesktop(child))
                return *it;
    }
    return std::nullopt;
}

bool hasWindowManager(const X11Connection& x)
{
    const xcb_atom_t check = x.atom("_NET_SUPPORTING_WM_CHECK", true);
    if (check == XCB_ATOM_NONE)
        return false;
    const XcbReply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(x.get(), xcb_get_property(x.get(), 0, x.root(), check, XCB_ATOM_WINDOW, 0, 1), nullptr));
    return reply && xcb_get_property_value_length(reply.get()) >= 4;
}

void setAtoms(const X11Connection& x, xcb_window_t window, const char* property, std::initializer_list<const char*> names)
{
    std::vector<xcb_atom_t> atoms;
    for (const char* name : names)
        atoms.push_back(x.atom(name));
    xcb_change_property(x.get(), XCB_PROP_MODE_REPLACE, window, x.atom(property), XCB_ATOM_ATOM, 32, std::uint32_t(atoms.size()),
                        atoms.data());
}

void setCardinal(const X11Connection& x, xcb_window_t window, const char* property, std::uint32_t value)
{
    xcb_change_property(x.get(), XCB_PROP_MODE_REPLACE, window, x.atom(property), XCB_ATOM_CARDINAL, 32, 1, &value);
}

bool waitForMap(const X11Connection& x, xcb_window_t window)
{
    const auto deadline = std::chrono::steady_clock::now() + mapTimeout;
    pollfd descriptor{xcb_get_file_descriptor(x.get()), POLLIN, 0};
    for (;;) {
        while (auto* event = xcb_poll_for_event(x.get())) {
            const XcbReply<xcb_generic_event_t> owned(event);
            if ((event->response_type & 0x7F) == XCB_MAP_NOTIFY
                && reinterpret_cast<const xcb_map_notify_event_t*>(event)->window == window)
                return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || xcb_connection_has_error(x.get()) != 0)
            return false;
        ::poll(&descriptor, 1, int(left.count()));
    }
}

} // namespace

std::expected<X11WallpaperSnapshot, std::string> X11WallpaperSnapshot::take(const PixelRect& rect, const char* display)
{
    auto opened = X11Connection::open(display);
    if (!opened)
        return std::unexpected(opened.error());
    X11WallpaperSnapshot snapshot;
    snapshot.m_x = std::make_unique<X11Connection>(std::move(*opened));
    snapshot.m_rect = rect;
    const X11Connection& x = *snapshot.m_x;
    xcb_connection_t* c = x.get();
    if (rect.width <= 0 || rect.height <= 0)
        return std::unexpected(std::string("The display has no area."));
    const auto wallpaper = publishedWallpaper(x);
    if (!wallpaper)
        return std::unexpected(std::string("The desktop publishes no wallpaper picture."));
    const XcbReply<xcb_get_geometry_reply_t> source(xcb_get_geometry_reply(c, xcb_get_geometry(c, *wallpaper), nullptr));
    if (!source || source->depth != x.screen()->root_depth)
        return std::unexpected(std::string("The desktop's wallpaper picture can't be read."));

    snapshot.m_pixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, x.screen()->root_depth, snapshot.m_pixmap, x.root(), std::uint16_t(rect.width), std::uint16_t(rect.height));
    // Tiled from the root's origin, the way the server paints a root background.
    const xcb_gcontext_t gc = xcb_generate_id(c);
    const std::uint32_t values[] = {XCB_FILL_STYLE_TILED, *wallpaper, std::uint32_t(-rect.x), std::uint32_t(-rect.y)};
    xcb_create_gc(c, gc, snapshot.m_pixmap, XCB_GC_FILL_STYLE | XCB_GC_TILE | XCB_GC_TILE_STIPPLE_ORIGIN_X | XCB_GC_TILE_STIPPLE_ORIGIN_Y,
                  values);
    const xcb_rectangle_t all{0, 0, std::uint16_t(rect.width), std::uint16_t(rect.height)};
    const XcbReply<xcb_generic_error_t> error(xcb_request_check(c, xcb_poly_fill_rectangle_checked(c, snapshot.m_pixmap, gc, 1, &all)));
    xcb_free_gc(c, gc);
    if (error)
        return std::unexpected(std::string("The desktop's wallpaper picture can't be copied."));
    return snapshot;
}

X11WallpaperSnapshot::X11WallpaperSnapshot(X11WallpaperSnapshot&& other) noexcept
    : m_x(std::move(other.m_x))
    , m_pixmap(std::exchange(other.m_pixmap, XCB_NONE))
    , m_rect(other.m_rect)
{
}

X11WallpaperSnapshot& X11WallpaperSnapshot::operator=(X11WallpaperSnapshot&& other) noexcept
{
    if (this != &other) {
        release();
        m_x = std::move(other.m_x);
        m_pixmap = std::exchange(other.m_pixmap, XCB_NONE);
        m_rect = other.m_rect;
    }
    return *this;
}

X11WallpaperSnapshot::~X11WallpaperSnapshot()
{
    release();
}

void X11WallpaperSnapshot::release()
{
    if (m_x && m_pixmap != XCB_NONE && xcb_connection_has_error(m_x->get()) == 0) {
        xcb_free_pixmap(m_x->get(), m_pixmap);
        xcb_flush(m_x->get());
    }
    m_pixmap = XCB_NONE;
}

X11DesktopCoverWindow::X11DesktopCoverWindow(X11WallpaperSnapshot snapshot)
    : m_snapshot(std::move(snapshot))
{
}

std::expected<X11DesktopCoverWindow, std::string> X11DesktopCoverWindow::show(X11WallpaperSnapshot snapshot)
{
    if (!snapshot.m_x || snapshot.m_pixmap == XCB_NONE)
        return std::unexpected(std::string("There is no wallpaper picture to show."));
    X11DesktopCoverWindow cover(std::move(snapshot));
    const X11Connection& x = *cover.m_snapshot.m_x;
    xcb_connection_t* c = x.get();
    const PixelRect& rect = cover.m_snapshot.rect();

    // Looked for before the cover exists: the cover is typed as a desktop too.
    const auto desktop = desktopTopLevel(x);
    const bool managed = hasWindowManager(x);

    const xcb_window_t window = xcb_generate_id(c);
    // The server paints the picture as the window's background: nothing to draw, no expose to answer.
    const std::uint32_t values[] = {cover.m_snapshot.m_pixmap, 0, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    const XcbReply<xcb_generic_error_t> created(xcb_request_check(
        c, xcb_create_window_checked(c, XCB_COPY_FROM_PARENT, window, x.root(), std::int16_t(rect.x), std::int16_t(rect.y),
                                     std::uint16_t(rect.width), std::uint16_t(rect.height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                                     x.screen()->root_visual,
                                     XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values)));
    if (created)
        return std::unexpected(std::string("The X display refused the cover window."));
    cover.m_window = window;

    setAtoms(x, window, "_NET_WM_WINDOW_TYPE", {"_NET_WM_WINDOW_TYPE_DESKTOP"});
    setAtoms(x, window, "_NET_WM_STATE",
             {"_NET_WM_STATE_BELOW", "_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"});
    setCardinal(x, window, "_NET_WM_DESKTOP", 0xFFFFFFFF); // on every workspace
    setCardinal(x, window, "_NET_WM_PID", std::uint32_t(::getpid()));
    constexpr char name[] = "Desktop icon cover";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, x.atom("_NET_WM_NAME"), x.atom("UTF8_STRING"), 8, sizeof name - 1, name);
    constexpr char windowClass[] = "pallastrome\0Pallastrome";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof windowClass, windowClass);
    // No decorations (motif hints: flags = decorations, decorations = none).
    const std::uint32_t motif[] = {2, 0, 0, 0, 0};
    const xcb_atom_t motifAtom = x.atom("_MOTIF_WM_HINTS");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, motifAtom, motifAtom, 32, 5, motif);
    // An empty input shape: clicks go through to the desktop beneath.
    if (x.hasExtension("SHAPE"))
        xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, window, 0, 0, 0, nullptr);

    if (!managed) {
        // Just above the desktop window, else below everything.
        if (desktop) {
            const std::uint32_t stacking[] = {*desktop, XCB_STACK_MODE_ABOVE};
            xcb_configure_window(c, window, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, stacking);
        } else {
            const std::uint32_t below = XCB_STACK_MODE_BELOW;
            xcb_configure_window(c, window, XCB_CONFIG_WINDOW_STACK_MODE, &below);
        }
    }
    xcb_map_window(c, window);
    xcb_flush(c);
    if (!waitForMap(x, window))
        return std::unexpected(std::string("The cover window didn't come on screen."));
    if (managed && desktop) {
        // A window manager stacks its windows itself; ask it to put the cover above the desktop.
        xcb_client_message_event_t restack{};
        restack.response_type = XCB_CLIENT_MESSAGE;
        restack.format = 32;
        restack.window = window;
        restack.type = x.atom("_NET_RESTACK_WINDOW");
        restack.data.data32[0] = 2; // from a pager-like tool, which window managers obey
        restack.data.data32[1] = *desktop;
        restack.data.data32[2] = XCB_STACK_MODE_ABOVE;
        xcb_send_event(c, 0, x.root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&restack));
    }
    // One round trip: the server has painted the window before anyone takes a picture.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    return cover;
}

X11DesktopCoverWindow::X11DesktopCoverWindow(X11DesktopCoverWindow&& other) noexcept
    : m_snapshot(std::move(other.m_snapshot))
    , m_window(std::exchange(other.m_window, XCB_NONE))
{
}

X11DesktopCoverWindow& X11DesktopCoverWindow::operator=(X11DesktopCoverWindow&& other) noexcept
{
    if (this != &other) {
        destroy();
        m_snapshot = std::move(other.m_snapshot);
        m_window = std::exchange(other.m_window, XCB_NONE);
    }
    return *this;
}

X11DesktopCoverWindow::~X11DesktopCoverWindow()
{
    destroy();
}

void X11DesktopCoverWindow::destroy()
{
    if (m_window == XCB_NONE || !m_snapshot.m_x)
        return;
    xcb_connection_t* c = m_snapshot.m_x->get();
    if (xcb_connection_has_error(c) == 0) {
        xcb_destroy_window(c, m_window);
        // Gone from the screen before this returns.
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
    m_window = XCB_NONE;
}

} // namespace pal
