#include "platform/capture/X11OwnWindowFilter.h"

#include <xcb/composite.h>
#include <xcb/shape.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <cstring>
#include <set>

namespace pal {
std::unique_ptr<X11OwnWindowFilter> X11OwnWindowFilter::create(const X11Connection& x, int processID,
                                                                std::vector<std::uint32_t> keptWindows)
{
    xcb_connection_t* c = x.get();
    if (!x.hasExtension("Composite") || !x.hasExtension("RENDER") || !x.hasExtension("XFIXES"))
        return nullptr;
    const XcbReply<xcb_composite_query_version_reply_t> composite(
        xcb_composite_query_version_reply(c, xcb_composite_query_version(c, 0, 4), nullptr));
    const XcbReply<xcb_render_query_version_reply_t> render(
        xcb_render_query_version_reply(c, xcb_render_query_version(c, 0, 11), nullptr));
    const XcbReply<xcb_xfixes_query_version_reply_t> fixes(
        xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr));
    if (!composite || !render || !fixes || fixes->major_version < 2
        || (composite->major_version == 0 && composite->minor_version < 2))
        return nullptr;
    const XcbReply<xcb_render_query_pict_formats_reply_t> formats(
        xcb_render_query_pict_formats_reply(c, xcb_render_query_pict_formats(c), nullptr));
    if (!formats)
        return nullptr;

    std::unique_ptr<X11OwnWindowFilter> filter(new X11OwnWindowFilter(x, processID, std::move(keptWindows)));
    for (auto screens = xcb_render_query_pict_formats_screens_iterator(formats.get()); screens.rem > 0;
         xcb_render_pictscreen_next(&screens))
        for (auto depths = xcb_render_pictscreen_depths_iterator(screens.data); depths.rem > 0; xcb_render_pictdepth_next(&depths))
            for (auto visuals = xcb_render_pictdepth_visuals_iterator(depths.data); visuals.rem > 0;
                 xcb_render_pictvisual_next(&visuals))
                filter->m_formats.emplace(visuals.data->visual, visuals.data->format);
    const auto root = filter->m_formats.find(x.screen()->root_visual);
    if (root == filter->m_formats.end())
        return nullptr;
    filter->m_rootFormat = root->second;
    filter->m_pidAtom = x.atom("_NET_WM_PID", true);

    // The desktop's wallpaper, tiled as the desktop tiles it, is what shows where no window is.
    for (const char* name : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"}) {
        const xcb_atom_t atom = x.atom(name, true);
        if (atom == XCB_ATOM_NONE)
            continue;
        const XcbReply<xcb_get_property_reply_t> property(
            xcb_get_property_reply(c, xcb_get_property(c, 0, x.root(), atom, XCB_ATOM_PIXMAP, 0, 1), nullptr));
        if (!property || xcb_get_property_value_length(property.get()) < 4)
            continue;
        const xcb_pixmap_t pixmap = *static_cast<const xcb_pixmap_t*>(xcb_get_property_value(property.get()));
        const std::uint32_t repeat = XCB_RENDER_REPEAT_NORMAL;
        const xcb_render_picture_t picture = xcb_generate_id(c);
        const XcbReply<xcb_generic_error_t> error(xcb_request_check(
            c, xcb_render_create_picture_checked(c, picture, pixmap, filter->m_rootFormat, XCB_RENDER_CP_REPEAT, &repeat)));
        if (!error) {
            filter->m_wallpaper = picture;
            break;
        }
    }
    return filter;
}

X11OwnWindowFilter::X11OwnWindowFilter(const X11Connection& x, int processID, std::vector<std::uint32_t> keptWindows)
    : m_x(x)
    , m_processID(processID)
    , m_keptWindows(std::move(keptWindows))
    , m_patchReader(x)
{
}

X11OwnWindowFilter::~X11OwnWindowFilter()
{
    xcb_connection_t* c = m_x.get();
    if (xcb_connection_has_error(c) != 0)
        return;
    for (const auto& [window, picture] : m_pictures)
        xcb_render_free_picture(c, picture);
    if (m_wallpaper != XCB_NONE)
        xcb_render_free_picture(c, m_wallpaper);
    if (m_redirected)
        xcb_composite_unredirect_subwindows(c, m_x.root(), XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    xcb_flush(c);
}

void X11OwnWindowFilter::notePlaces(const PixelRect& area)
{
    m_placesBefore.clear();
    const std::vector<xcb_window_t> windows = stackedTopLevels();
    if (std::ranges::any_of(windows, [&](xcb_window_t window) { return isOwn(window); }))
        m_placesBefore = ownPlaces(describe(windows), area);
}

void X11OwnWindowFilter::apply(const X11Picture& picture, const PixelRect& area)
{
    const std::vector<xcb_window_t> windows = stackedTopLevels();
    const std::set<xcb_window_t> present(windows.begin(), windows.end());
    std::erase_if(m_ownership, [&](const auto& entry) { return !present.contains(entry.first); });
    for (auto it = m_pictures.begin(); it != m_pictures.end();) {
        if (present.contains(it->first)) {
            ++it;
            continue;
        }
        xcb_render_free_picture(m_x.get(), it->second);
        it = m_pictures.erase(it);
    }

    // A window is painted out over both places it had, before the picture was read and now: the
    // picture shows it somewhere between the two, and a window that shrank or went meanwhile would
    // otherwise stay in it where it no longer is.
    std::map<xcb_window_t, PixelRect> places = std::move(m_placesBefore);
    m_placesBefore.clear();
    const bool anyOwn = std::ranges::any_of(windows, [&](xcb_window_t window) { return isOwn(window); });
    if (!anyOwn && places.empty())
        return;
    const std::vector<TopLevel> stack = describe(windows);
    for (const auto& [window, place] : ownPlaces(stack, area)) {
        const auto before = places.find(window);
        places[window] = before == places.end() ? place : bounding(before->second, place);
    }
    if (places.empty())
        return;

    redirect();
    for (const auto& [window, patch] : places)
        paintBeneath(patch, stack, picture, area);
}

std::map<xcb_window_t, PixelRect> X11OwnWindowFilter::ownPlaces(const std::vector<TopLevel>& stack, const PixelRect& area)
{
    std::map<xcb_window_t, PixelRect> places;
    for (const auto& window : stack)
        if (window.viewable && isOwn(window.window) && intersects(window.outer, area))
            places[window.window] = intersection(window.outer, area);
    return places;
}

std::vector<xcb_window_t> X11OwnWindowFilter::stackedTopLevels()
{
    xcb_connection_t* c = m_x.get();
    const XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, m_x.root()), nullptr));
    if (!tree)
        return {};
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    return {children, children + xcb_query_tree_children_length(tree.get())}; // bottom-most first
}

std::optional<std::uint32_t> X11OwnWindowFilter::processOf(xcb_window_t window)
{
    if (m_pidAtom == XCB_ATOM_NONE)
        return std::nullopt;
    xcb_connection_t* c = m_x.get();
    const XcbReply<xcb_get_property_reply_t> property(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, m_pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    if (!property || xcb_get_property_value_length(property.get()) < 4)
        return std::nullopt;
    return *static_cast<const std::uint32_t*>(xcb_get_property_value(property.get()));
}

// A top-level window is the process's when it, or the client window a window manager framed in it,
// names the process; the kept windows never count.
bool X11OwnWindowFilter::isOwn(xcb_window_t topLevel)
{
    if (const auto known = m_ownership.find(topLevel); known != m_ownership.end())
        return known->second;
    std::vector<xcb_window_t> candidates{topLevel};
    xcb_connection_t* c = m_x.get();
    const XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, topLevel), nullptr));
    if (tree) {
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        candidates.insert(candidates.end(), children, children + xcb_query_tree_children_length(tree.get()));
    }
    bool own = false;
    for (const auto window : candidates) {
        if (std::ranges::find(m_keptWindows, window) != m_keptWindows.end()) {
            own = false;
            break;
        }
        own = own || processOf(window) == std::uint32_t(m_processID);
    }
    m_ownership[topLevel] = own;
    return own;
}

std::vector<X11OwnWindowFilter::TopLevel> X11OwnWindowFilter::describe(const std::vector<xcb_window_t>& windows)
{
    xcb_connection_t* c = m_x.get();
    // All questions first, then all answers: one round trip however many windows there are.
    std::vector<std::pair<xcb_get_window_attributes_cookie_t, xcb_get_geometry_cookie_t>> cookies;
    cookies.reserve(windows.size());
    for (const auto window : windows)
        cookies.emplace_back(xcb_get_window_attributes(c, window), xcb_get_geometry(c, window));
    std::vector<TopLevel> described;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const XcbReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, cookies[i].first, nullptr));
        const XcbReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, cookies[i].second, nullptr));
        if (!attributes || !geometry || attributes->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT)
            continue;
        const int border = geometry->border_width;
        described.push_back({windows[i], attributes->visual,
                             {geometry->x, geometry->y, geometry->width + 2 * border, geometry->height + 2 * border}, border,
                             attributes->map_state == XCB_MAP_STATE_VIEWABLE});
    }
    return described;
}

void X11OwnWindowFilter::redirect()
{
    if (m_redirected)
        return;
    // Automatic: the server keeps showing the windows itself, and keeps a full copy of each.
    xcb_composite_redirect_subwindows(m_x.get(), m_x.root(), XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    m_redirected = true;
}

xcb_render_picture_t X11OwnWindowFilter::pictureOf(const TopLevel& window)
{
    if (const auto known = m_pictures.find(window.window); known != m_pictures.end())
        return known->second;
    const auto format = m_formats.find(window.visual);
    if (format == m_formats.end())
        return XCB_NONE;
    xcb_connection_t* c = m_x.get();
    const xcb_render_picture_t picture = xcb_generate_id(c);
    const std::uint32_t inferiors = XCB_SUBWINDOW_MODE_INCLUDE_INFERIORS;
    xcb_render_create_picture(c, picture, window.window, format->second, XCB_RENDER_CP_SUBWINDOW_MODE, &inferiors);
    m_pictures[window.window] = picture;
    return picture;
}

// X has no request that reads a window's background, so the root's own (a plain colour, or a tile,
// as xsetroot leaves it) is had from a window of ours over the patch whose background is its
// parent's: redirected by hand before it is mapped, the server paints that background into the
// window's off-screen copy and never onto the screen. It lives for one painting only, takes no
// input meanwhile, and is never shown where a compositing manager has the windows redirected
// already: the redirection is refused there, and none is tried again.
X11OwnWindowFilter::DesktopSource::~DesktopSource()
{
    if (m_window == XCB_NONE)
        return;
    xcb_render_free_picture(m_connection, m_picture);
    xcb_destroy_window(m_connection, m_window);
}

X11OwnWindowFilter::DesktopSource X11OwnWindowFilter::desktopUnder(const PixelRect& patch)
{
    if (m_wallpaper != XCB_NONE)
        return {m_x.get(), m_wallpaper, XCB_NONE};
    if (m_desktopCopyRefused)
        return {};
    xcb_connection_t* c = m_x.get();
    const xcb_window_t window = xcb_generate_id(c);
    const std::uint32_t values[] = {XCB_BACK_PIXMAP_PARENT_RELATIVE, 1};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, m_x.root(), std::int16_t(patch.x), std::int16_t(patch.y),
                      std::uint16_t(patch.width), std::uint16_t(patch.height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      m_x.screen()->root_visual, XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT, values);
    const XcbReply<xcb_generic_error_t> refused(
        xcb_request_check(c, xcb_composite_redirect_window_checked(c, window, XCB_COMPOSITE_REDIRECT_MANUAL)));
    if (refused) {
        xcb_destroy_window(c, window);
        m_desktopCopyRefused = true;
        return {};
    }
    const xcb_xfixes_region_t nothing = xcb_generate_id(c);
    xcb_xfixes_create_region(c, nothing, 0, nullptr);
    xcb_xfixes_set_window_shape_region(c, window, XCB_SHAPE_SK_INPUT, 0, 0, nothing);
    xcb_xfixes_destroy_region(c, nothing);
    const std::uint32_t bottom = XCB_STACK_MODE_BELOW;
    xcb_configure_window(c, window, XCB_CONFIG_WINDOW_STACK_MODE, &bottom);
    xcb_map_window(c, window);
    const xcb_render_picture_t picture = xcb_generate_id(c);
    xcb_render_create_picture(c, picture, window, m_rootFormat, 0, nullptr);
    return {c, picture, window};
}

void X11OwnWindowFilter::paintBeneath(const PixelRect& patch, const std::vector<TopLevel>& stack, const X11Picture& picture,
                                      const PixelRect& area)
{
    xcb_connection_t* c = m_x.get();
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, m_x.screen()->root_depth, pixmap, m_x.root(), std::uint16_t(patch.width), std::uint16_t(patch.height));
    const xcb_render_picture_t canvas = xcb_generate_id(c);
    xcb_render_create_picture(c, canvas, pixmap, m_rootFormat, 0, nullptr);
    const std::uint16_t width = std::uint16_t(patch.width);
    const std::uint16_t height = std::uint16_t(patch.height);
    if (const DesktopSource desktop = desktopUnder(patch); desktop.picture() != XCB_NONE) {
        const bool atPatch = desktop.atPatchOrigin();
        xcb_render_composite(c, XCB_RENDER_PICT_OP_SRC, desktop.picture(), XCB_NONE, canvas,
                             std::int16_t(atPatch ? 0 : patch.x), std::int16_t(atPatch ? 0 : patch.y), 0, 0, 0, 0, width,
                             height);
    } else {
        const xcb_render_color_t black{0, 0, 0, 0xFFFF};
        const xcb_rectangle_t all{0, 0, width, height};
        xcb_render_fill_rectangles(c, XCB_RENDER_PICT_OP_SRC, canvas, black, 1, &all);
    }
    for (const auto& window : stack) {
        if (!window.viewable || !intersects(window.outer, patch) || isOwn(window.window))
            continue;
        const xcb_render_picture_t source = pictureOf(window);
        if (source == XCB_NONE)
            continue;
        // Only the window's own shape is painted (rounded or cut-out windows).
        const int originX = window.outer.x + window.border;
        const int originY = window.outer.y + window.border;
        const xcb_xfixes_region_t shape = xcb_generate_id(c);
        xcb_xfixes_create_region_from_window(c, shape, window.window, XCB_SHAPE_SK_BOUNDING);
        xcb_xfixes_set_picture_clip_region(c, canvas, shape, std::int16_t(originX - patch.x), std::int16_t(originY - patch.y));
        xcb_render_composite(c, XCB_RENDER_PICT_OP_OVER, source, XCB_NONE, canvas, std::int16_t(patch.x - originX),
                             std::int16_t(patch.y - originY), 0, 0, 0, 0, width, height);
        xcb_xfixes_destroy_region(c, shape);
    }
    xcb_render_free_picture(c, canvas);
    const auto painted = m_patchReader.read(pixmap, {0, 0, patch.width, patch.height});
    xcb_free_pixmap(c, pixmap);
    if (!painted)
        return; // the window stays in this picture
    for (int row = 0; row < patch.height; ++row)
        std::memcpy(picture.pixels + std::size_t(patch.y - area.y + row) * std::size_t(picture.bytesPerRow)
                        + std::size_t(patch.x - area.x) * 4,
                    painted->pixels + std::size_t(row) * std::size_t(painted->bytesPerRow), std::size_t(patch.width) * 4);
}

} // namespace pal
