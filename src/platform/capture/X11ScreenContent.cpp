#include "platform/capture/X11ScreenContent.h"

#include "platform/capture/X11Connection.h"
#include "platform/system/ProcessIdentity.h"

#include <xcb/randr.h>

#include <QString>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>

namespace pal {

namespace {

class PropertyReader {
public:
    explicit PropertyReader(const X11Connection& x) : m_x(x) {}

    xcb_atom_t atom(std::string_view name)
    {
        const std::string key(name);
        if (auto found = m_atoms.find(key); found != m_atoms.end())
            return found->second;
        return m_atoms[key] = m_x.atom(name, true);
    }

    // The raw bytes of a property, or none when the window does not have it with that type.
    std::optional<std::string> bytes(xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
    {
        if (property == XCB_ATOM_NONE)
            return std::nullopt;
        const XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            m_x.get(), xcb_get_property(m_x.get(), 0, window, property, type, 0, 1 << 16), nullptr));
        if (!reply || reply->type == XCB_ATOM_NONE || (type != XCB_ATOM_ANY && reply->type != type))
            return std::nullopt;
        const auto length = xcb_get_property_value_length(reply.get());
        return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())), std::size_t(std::max(length, 0)));
    }

    std::vector<std::uint32_t> cardinals(xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
    {
        std::vector<std::uint32_t> values;
        if (const auto raw = bytes(window, property, type); raw && raw->size() >= 4) {
            values.resize(raw->size() / 4);
            std::memcpy(values.data(), raw->data(), values.size() * 4);
        }
        return values;
    }

    std::string atomName(xcb_atom_t atom)
    {
        const XcbReply<xcb_get_atom_name_reply_t> reply(
            xcb_get_atom_name_reply(m_x.get(), xcb_get_atom_name(m_x.get(), atom), nullptr));
        if (!reply)
            return {};
        return std::string(xcb_get_atom_name_name(reply.get()), std::size_t(xcb_get_atom_name_name_length(reply.get())));
    }

private:
    const X11Connection& m_x;
    std::map<std::string, xcb_atom_t> m_atoms;
};

std::vector<MonitorSnapshot> readMonitors(const X11Connection& x)
{
    std::vector<MonitorSnapshot> monitors;
    if (x.hasExtension("RANDR")) {
        const XcbReply<xcb_randr_get_monitors_reply_t> reply(
            xcb_randr_get_monitors_reply(x.get(), xcb_randr_get_monitors(x.get(), x.root(), 1), nullptr));
        if (reply) {
            PropertyReader names(x);
            for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem > 0;
                 xcb_randr_monitor_info_next(&it)) {
                const auto* info = it.data;
                MonitorSnapshot monitor{names.atomName(info->name), info->primary != 0,
                                        {info->x, info->y, info->width, info->height}};
                if (monitor.bounds.width > 0 && monitor.bounds.height > 0)
                    monitors.push_back(std::move(monitor));
            }
        }
    }
    if (monitors.empty())
        monitors.push_back({"screen", true, {0, 0, x.screen()->width_in_pixels, x.screen()->height_in_pixels}});
    std::ranges::stable_partition(monitors, &MonitorSnapshot::primary);
    return monitors;
}

std::vector<xcb_window_t> topLevelWindows(const X11Connection& x, PropertyReader& properties)
{
    auto stacking = properties.cardinals(x.root(), properties.atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW);
    if (stacking.empty())
        stacking = properties.cardinals(x.root(), properties.atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
    if (stacking.empty()) {
        // No window manager: the root's children are the top-level windows, bottom-most first.
        const XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(x.get(), xcb_query_tree(x.get(), x.root()), nullptr));
        if (tree) {
            const auto* children = xcb_query_tree_children(tree.get());
            stacking.assign(children, children + xcb_query_tree_children_length(tree.get()));
        }
    }
    std::ranges::reverse(stacking);
    return {stacking.begin(), stacking.end()};
}

std::optional<std::string> firstNonEmpty(std::optional<std::string> value)
{
    if (value && !value->empty())
        return value;
    return std::nullopt;
}

} // namespace

std::uint32_t displayIdentifier(std::string_view monitorName)
{
    std::uint32_t hash = 2166136261u;
    for (const unsigned char c : monitorName) {
        hash ^= c;
        hash *= 16777619u;
    }
    return hash;
}

std::expected<ScreenContentSnapshot, std::string> readScreenContent(const char* display, double devicePixelRatio)
{
    auto connection = X11Connection::open(display);
    if (!connection)
        return std::unexpected(connection.error());
    const auto& x = *connection;
    PropertyReader properties(x);

    ScreenContentSnapshot snapshot;
    snapshot.devicePixelRatio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    snapshot.monitors = readMonitors(x);

    const auto utf8 = properties.atom("UTF8_STRING");
    const auto netName = properties.atom("_NET_WM_NAME");
    const auto netPid = properties.atom("_NET_WM_PID");
    const auto netType = properties.atom("_NET_WM_WINDOW_TYPE");
    const auto netState = properties.atom("_NET_WM_STATE");
    const auto hiddenState = properties.atom("_NET_WM_STATE_HIDDEN");
    constexpr std::string_view typePrefix = "_NET_WM_WINDOW_TYPE_";

    for (const auto window : topLevelWindows(x, properties)) {
        const XcbReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(x.get(), xcb_get_window_attributes(x.get(), window), nullptr));
        const XcbReply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(x.get(), xcb_get_geometry(x.get(), window), nullptr));
        if (!attributes || !geometry || attributes->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT)
            continue; // gone meanwhile, or an input-only window
        const XcbReply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
            x.get(), xcb_translate_coordinates(x.get(), window, x.root(), 0, 0), nullptr));

        WindowSnapshot w;
        w.id = window;
        w.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        w.overrideRedirect = attributes->override_redirect != 0;
        w.frame = {origin ? origin->dst_x : geometry->x, origin ? origin->dst_y : geometry->y, geometry->width,
                   geometry->height};
        w.title = firstNonEmpty(properties.bytes(window, netName, utf8));
        if (!w.title) {
            if (auto latin1 = firstNonEmpty(properties.bytes(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING)))
                w.title = QString::fromLatin1(latin1->data(), qsizetype(latin1->size())).toStdString();
        }
        if (const auto wmClass = properties.bytes(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING)) {
            // "instance\0class\0"
            const auto split = wmClass->find('\0');
            if (split != std::string::npos) {
                auto className = wmClass->substr(split + 1);
                if (const auto end = className.find('\0'); end != std::string::npos)
                    className.resize(end);
                w.className = firstNonEmpty(className);
            }
        }
        if (const auto pid = properties.cardinals(window, netPid, XCB_ATOM_CARDINAL); !pid.empty() && pid[0] > 0) {
            w.processID = int(pid[0]);
            w.executableName = executableName(*w.processID);
        }
        for (const auto type : properties.cardinals(window, netType, XCB_ATOM_ATOM)) {
            auto name = properties.atomName(type);
            if (name.starts_with(typePrefix))
                name.erase(0, typePrefix.size());
            w.types.push_back(std::move(name));
        }
        const auto states = properties.cardinals(window, netState, XCB_ATOM_ATOM);
        w.hidden = hiddenState != XCB_ATOM_NONE && std::ranges::find(states, hiddenState) != states.end();
        snapshot.windows.push_back(std::move(w));
    }
    if (xcb_connection_has_error(x.get()) != 0)
        return std::unexpected(std::string("The connection to the X display was lost."));
    return snapshot;
}

} // namespace pal
