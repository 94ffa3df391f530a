#include "platform/input/GlobalKeyGrabs.h"

#include "platform/capture/X11Connection.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>

namespace pal {

namespace {

constexpr std::array<std::uint16_t, 4> lockVariants{0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

} // namespace

std::optional<std::uint8_t> keycodeForSymbol(const X11Connection& x, std::uint32_t keysym, int levels)
{
    const auto* setup = xcb_get_setup(x.get());
    const auto count = std::uint8_t(setup->max_keycode - setup->min_keycode + 1);
    const XcbReply<xcb_get_keyboard_mapping_reply_t> map(
        xcb_get_keyboard_mapping_reply(x.get(), xcb_get_keyboard_mapping(x.get(), setup->min_keycode, count), nullptr));
    if (!map)
        return std::nullopt;
    const auto* syms = xcb_get_keyboard_mapping_keysyms(map.get());
    const int perKey = map->keysyms_per_keycode;
    for (int key = 0; key < count; ++key)
        for (int level = 0; level < std::min(perKey, levels); ++level)
            if (syms[key * perKey + level] == keysym)
                return std::uint8_t(setup->min_keycode + key);
    return std::nullopt;
}

GlobalKeyGrabs::GlobalKeyGrabs() = default;

GlobalKeyGrabs::~GlobalKeyGrabs()
{
    while (!m_grabs.empty())
        release(m_grabs.begin()->first);
}

std::expected<std::unique_ptr<GlobalKeyGrabs>, std::string> GlobalKeyGrabs::open(const char* display)
{
    auto x = X11Connection::open(display);
    if (!x)
        return std::unexpected(x.error());
    std::unique_ptr<GlobalKeyGrabs> grabs(new GlobalKeyGrabs);
    grabs->m_x = std::make_unique<X11Connection>(std::move(*x));
    return grabs;
}

int GlobalKeyGrabs::fd() const
{
    return xcb_get_file_descriptor(m_x->get());
}

std::expected<void, KeyGrabError> GlobalKeyGrabs::grab(int id, std::uint32_t keysym, std::uint16_t modifiers)
{
    release(id);
    const auto keycode = keycodeForSymbol(*m_x, keysym);
    if (!keycode)
        return std::unexpected(KeyGrabError::noSuchKey);
    std::vector<xcb_void_cookie_t> cookies;
    for (const auto locks : lockVariants)
        cookies.push_back(xcb_grab_key_checked(m_x->get(), 1, m_x->root(), std::uint16_t(modifiers | locks), *keycode,
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    bool taken = false;
    for (const auto cookie : cookies)
        if (XcbReply<xcb_generic_error_t> error(xcb_request_check(m_x->get(), cookie)); error)
            taken = true;
    if (taken) {
        // Undo the variants that did succeed; the other client's grabs are not ours to release.
        for (const auto locks : lockVariants)
            xcb_ungrab_key(m_x->get(), *keycode, m_x->root(), std::uint16_t(modifiers | locks));
        waitForServer();
        return std::unexpected(KeyGrabError::taken);
    }
    m_grabs[id] = Grab{*keycode, modifiers};
    return {};
}

void GlobalKeyGrabs::release(int id)
{
    const auto found = m_grabs.find(id);
    if (found == m_grabs.end())
        return;
    for (const auto locks : lockVariants)
        xcb_ungrab_key(m_x->get(), found->second.keycode, m_x->root(), std::uint16_t(found->second.modifiers | locks));
    waitForServer();
    m_grabs.erase(found);
}

// Ungrabs sent are only on their way: the server may still handle another client's grab of the same
// keys first, and refuse it. A round trip returns once the server has handled them.
void GlobalKeyGrabs::waitForServer()
{
    std::free(xcb_get_input_focus_reply(m_x->get(), xcb_get_input_focus(m_x->get()), nullptr));
}

std::vector<int> GlobalKeyGrabs::takePressed()
{
    constexpr std::uint16_t relevant = KeyGrabModifiers::shift | KeyGrabModifiers::control | KeyGrabModifiers::alt |
                                       KeyGrabModifiers::super;
    std::vector<int> pressed;
    while (auto* event = xcb_poll_for_event(m_x->get())) {
        const auto type = event->response_type & 0x7F;
        if (type == XCB_KEY_RELEASE) {
            const auto* release = reinterpret_cast<xcb_key_release_event_t*>(event);
            m_lastRelease[release->detail] = release->time;
        } else if (type == XCB_KEY_PRESS) {
            const auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
            // Auto-repeat arrives as a release and a press with the same time.
            const auto last = m_lastRelease.find(press->detail);
            const bool repeat = last != m_lastRelease.end() && last->second == press->time;
            if (!repeat)
                for (const auto& [id, grab] : m_grabs)
                    if (grab.keycode == press->detail && grab.modifiers == (press->state & relevant))
                        pressed.push_back(id);
        }
        std::free(event);
    }
    return pressed;
}

} // namespace pal
