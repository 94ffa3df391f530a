#include "platform/input/KeyMonitor.h"

#include "platform/capture/X11Connection.h"

#include <xcb/xinput.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <set>
#include <thread>

namespace pal {

namespace {

// Modifier and lock keys change what other keys do; pressed alone they are not key presses.
bool isModifierSymbol(xkb_keysym_t sym)
{
    return (sym >= XKB_KEY_Shift_L && sym <= XKB_KEY_Hyper_R) || (sym >= XKB_KEY_ISO_Lock && sym <= XKB_KEY_ISO_Last_Group_Lock) ||
           sym == XKB_KEY_Mode_switch || sym == XKB_KEY_Num_Lock;
}

struct KeymapFree {
    void operator()(xkb_keymap* keymap) const { xkb_keymap_unref(keymap); }
};
struct StateFree {
    void operator()(xkb_state* state) const { xkb_state_unref(state); }
};
struct ContextFree {
    void operator()(xkb_context* context) const { xkb_context_unref(context); }
};

class X11KeyMonitor final : public KeyMonitor {
public:
    X11KeyMonitor(X11Connection x, std::function<void(const KeyPress&)> onKeyPress)
        : m_x(std::move(x))
        , m_onKeyPress(std::move(onKeyPress))
        , m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    {
    }

    ~X11KeyMonitor() override
    {
        if (m_thread.joinable()) {
            m_stopping = true;
            const std::uint64_t one = 1;
            [[maybe_unused]] auto written = ::write(m_wake, &one, sizeof one);
            m_thread.join();
        }
        if (m_wake >= 0)
            ::close(m_wake);
    }

    std::expected<void, std::string> begin()
    {
        if (m_wake < 0)
            return std::unexpected(std::string("Couldn't create a wake-up descriptor for the key monitor."));
        if (!m_x.hasExtension("XInputExtension"))
            return std::unexpected(std::string("The X display has no input extension."));
        const XcbReply<xcb_input_xi_query_version_reply_t> version(
            xcb_input_xi_query_version_reply(m_x.get(), xcb_input_xi_query_version(m_x.get(), 2, 2), nullptr));
        if (!version || version->major_version < 2 || (version->major_version == 2 && version->minor_version < 1))
            return std::unexpected(std::string("The X display's input extension is older than version 2.1."));
        if (auto keymap = loadKeymap(); !keymap)
            return keymap;

        const auto* ext = xcb_get_extension_data(m_x.get(), &xcb_input_id);
        m_xinputOpcode = ext ? ext->major_opcode : 0;
        struct {
            xcb_input_event_mask_t head;
            std::uint32_t mask;
        } selection{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
                    XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE};
        const auto cookie = xcb_input_xi_select_events_checked(m_x.get(), m_x.root(), 1, &selection.head);
        if (XcbReply<xcb_generic_error_t> error(xcb_request_check(m_x.get(), cookie)); error)
            return std::unexpected(std::string("The X display refused to report key presses."));
        xcb_flush(m_x.get());
        m_thread = std::thread([this] { run(); });
        return {};
    }

private:
    std::expected<void, std::string> loadKeymap()
    {
        if (!m_context) {
            if (!xkb_x11_setup_xkb_extension(m_x.get(), XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                             XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr))
                return std::unexpected(std::string("The X display has no keyboard extension (XKB)."));
            m_context.reset(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
            if (!m_context)
                return std::unexpected(std::string("Couldn't read the keyboard layout."));
        }
        const auto device = xkb_x11_get_core_keyboard_device_id(m_x.get());
        std::unique_ptr<xkb_keymap, KeymapFree> keymap(
            xkb_x11_keymap_new_from_device(m_context.get(), m_x.get(), device, XKB_KEYMAP_COMPILE_NO_FLAGS));
        if (!keymap)
            return std::unexpected(std::string("Couldn't read the keyboard layout."));
        m_state.reset(xkb_state_new(keymap.get()));
        m_keymap = std::move(keymap);
        m_held.clear();
        return {};
    }

    std::int64_t modifiers() const
    {
        const auto active = [&](const char* name) {
            return xkb_state_mod_name_is_active(m_state.get(), name, XKB_STATE_MODS_EFFECTIVE) > 0;
        };
        return (active(XKB_MOD_NAME_LOGO) ? 1 : 0) | (active(XKB_MOD_NAME_ALT) ? 2 : 0) |
               (active(XKB_MOD_NAME_CTRL) ? 4 : 0) | (active(XKB_MOD_NAME_SHIFT) ? 8 : 0);
    }

    KeyPress describe(std::uint32_t keycode, bool repeat) const
    {
        KeyPress press;
        press.keycode = keycode;
        press.keysym = xkb_state_key_get_one_sym(m_plainState.get(), keycode);
        press.modifiers = modifiers();
        press.isRepeat = repeat;
        // The text with Shift alone, whatever else is held: Ctrl+Shift+4 reads "$".
        const auto layout = xkb_state_key_get_layout(m_state.get(), keycode);
        std::unique_ptr<xkb_state, StateFree> shifted(xkb_state_new(m_keymap.get()));
        const auto shiftMask = xkb_state_mod_name_is_active(m_state.get(), XKB_MOD_NAME_SHIFT, XKB_STATE_MODS_EFFECTIVE) > 0
                                   ? (1u << xkb_keymap_mod_get_index(m_keymap.get(), XKB_MOD_NAME_SHIFT))
                                   : 0u;
        xkb_state_update_mask(shifted.get(), shiftMask, 0, 0, 0, 0, layout == XKB_LAYOUT_INVALID ? 0 : layout);
        char text[64] = {};
        xkb_state_key_get_utf8(shifted.get(), keycode, text, sizeof text);
        for (const char* c = text; *c; ++c) {
            const auto byte = static_cast<unsigned char>(*c);
            if (byte < 0x20 || byte == 0x7F)
                return press; // control characters type nothing one can show
        }
        press.text = text;
        return press;
    }

    void handle(xcb_generic_event_t* event)
    {
        const auto type = event->response_type & 0x7F;
        if (type == XCB_GE_GENERIC) {
            const auto* ge = reinterpret_cast<xcb_ge_generic_event_t*>(event);
            if (ge->extension != m_xinputOpcode)
                return;
            const auto* raw = reinterpret_cast<xcb_input_raw_key_press_event_t*>(event);
            const auto keycode = raw->detail;
            if (ge->event_type == XCB_INPUT_RAW_KEY_PRESS) {
                const bool repeat = !m_held.insert(keycode).second;
                const auto press = describe(keycode, repeat);
                xkb_state_update_key(m_state.get(), keycode, XKB_KEY_DOWN);
                if (m_onKeyPress && !isModifierSymbol(press.keysym))
                    m_onKeyPress(press);
            } else if (ge->event_type == XCB_INPUT_RAW_KEY_RELEASE) {
                m_held.erase(keycode);
                xkb_state_update_key(m_state.get(), keycode, XKB_KEY_UP);
            }
        }
    }

    void run()
    {
        m_plainState.reset(xkb_state_new(m_keymap.get()));
        pollfd fds[2] = {{xcb_get_file_descriptor(m_x.get()), POLLIN, 0}, {m_wake, POLLIN, 0}};
        while (!m_stopping && xcb_connection_has_error(m_x.get()) == 0) {
            while (auto* event = xcb_poll_for_event(m_x.get())) {
                handle(event);
                std::free(event);
            }
            if (::poll(fds, 2, -1) < 0 && errno != EINTR)
                break;
        }
    }

    X11Connection m_x;
    std::function<void(const KeyPress&)> m_onKeyPress;
    int m_wake = -1;
    std::atomic<bool> m_stopping = false;
    std::thread m_thread;
    std::uint8_t m_xinputOpcode = 0;
    std::unique_ptr<xkb_context, ContextFree> m_context;
    std::unique_ptr<xkb_keymap, KeymapFree> m_keymap;
    std::unique_ptr<xkb_state, StateFree> m_state; // follows the presses and releases
    std::unique_ptr<xkb_state, StateFree> m_plainState; // no modifiers: the key's own symbol
    std::set<std::uint32_t> m_held;
};

} // namespace

std::expected<std::unique_ptr<KeyMonitor>, std::string> startX11KeyMonitor(std::function<void(const KeyPress&)> onKeyPress,
                                                                             const char* display)
{
    auto x = X11Connection::open(display);
    if (!x)
        return std::unexpected(x.error());
    auto monitor = std::make_unique<X11KeyMonitor>(std::move(*x), std::move(onKeyPress));
    if (auto started = monitor->begin(); !started)
        return std::unexpected(started.error());
    return monitor;
}

} // namespace pal
