#include "platform/input/KeyMonitor.h"

#include "platform/capture/FrameTicker.h"
#include "platform/capture/X11Connection.h"
#include "platform/input/ServerTime.h"

#include <xcb/xinput.h>
#define explicit explicit_ // a field of the keyboard extension's header has this C++ name
#include <xcb/xkb.h>
#undef explicit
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
        if (auto followed = followLayoutChanges(); !followed)
            return followed;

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
    // The keymap and the keyboard's state (layout in use, locked modifiers) as the server has them.
    std::expected<void, std::string> loadKeymap()
    {
        if (!m_context) {
            if (!xkb_x11_setup_xkb_extension(m_x.get(), XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                             XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &m_xkbEvent, nullptr))
                return std::unexpected(std::string("The X display has no keyboard extension (XKB)."));
            m_context.reset(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
            if (!m_context)
                return std::unexpected(std::string("Couldn't read the keyboard layout."));
        }
        const auto device = xkb_x11_get_core_keyboard_device_id(m_x.get());
        if (device < 0)
            return std::unexpected(std::string("Couldn't read the keyboard layout."));
        std::unique_ptr<xkb_keymap, KeymapFree> keymap(
            xkb_x11_keymap_new_from_device(m_context.get(), m_x.get(), device, XKB_KEYMAP_COMPILE_NO_FLAGS));
        std::unique_ptr<xkb_state, StateFree> state(
            keymap ? xkb_x11_state_new_from_device(keymap.get(), m_x.get(), device) : nullptr);
        std::unique_ptr<xkb_state, StateFree> plain(keymap ? xkb_state_new(keymap.get()) : nullptr);
        if (!state || !plain)
            return std::unexpected(std::string("Couldn't read the keyboard layout."));
        m_device = device;
        m_keymap = std::move(keymap);
        m_state = std::move(state);
        m_plainState = std::move(plain);
        followLayout();
        return {};
    }

    // A layout chosen by the desktop's switcher or by keys, and a keymap put in place of this one,
    // are reported by the server; keys are named in the layout in use when they are pressed.
    std::expected<void, std::string> followLayoutChanges()
    {
        constexpr std::uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY |
                                         XCB_XKB_EVENT_TYPE_STATE_NOTIFY;
        constexpr std::uint16_t mapParts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS |
                                           XCB_XKB_MAP_PART_MODIFIER_MAP | XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS |
                                           XCB_XKB_MAP_PART_KEY_ACTIONS | XCB_XKB_MAP_PART_VIRTUAL_MODS |
                                           XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
        constexpr std::uint16_t stateParts = XCB_XKB_STATE_PART_MODIFIER_BASE | XCB_XKB_STATE_PART_MODIFIER_LATCH |
                                             XCB_XKB_STATE_PART_MODIFIER_LOCK | XCB_XKB_STATE_PART_GROUP_BASE |
                                             XCB_XKB_STATE_PART_GROUP_LATCH | XCB_XKB_STATE_PART_GROUP_LOCK;
        xcb_xkb_select_events_details_t details{};
        details.affectNewKeyboard = XCB_XKB_NKN_DETAIL_KEYCODES;
        details.newKeyboardDetails = XCB_XKB_NKN_DETAIL_KEYCODES;
        details.affectState = stateParts;
        details.stateDetails = stateParts;
        const auto cookie = xcb_xkb_select_events_aux_checked(m_x.get(), xcb_xkb_device_spec_t(m_device), events, 0, 0,
                                                              mapParts, mapParts, &details);
        if (XcbReply<xcb_generic_error_t> error(xcb_request_check(m_x.get(), cookie)); error)
            return std::unexpected(std::string("The X display refused to report keyboard layout changes."));
        return {};
    }

    // The plain state names a key by its own symbol in the layout in use.
    void followLayout()
    {
        const auto layout = xkb_state_serialize_layout(m_state.get(), XKB_STATE_LAYOUT_EFFECTIVE);
        xkb_state_update_mask(m_plainState.get(), 0, 0, 0, 0, 0, layout);
    }

    void handleKeyboardNotice(const xcb_generic_event_t* event)
    {
        // Every notice of the extension starts alike: its kind, then the device it is about.
        const auto* notice = reinterpret_cast<const xcb_xkb_state_notify_event_t*>(event);
        if (notice->deviceID != m_device)
            return;
        if (notice->xkbType == XCB_XKB_STATE_NOTIFY) {
            xkb_state_update_mask(m_state.get(), notice->baseMods, notice->latchedMods, notice->lockedMods,
                                  xkb_layout_index_t(notice->baseGroup), xkb_layout_index_t(notice->latchedGroup),
                                  xkb_layout_index_t(notice->lockedGroup));
            followLayout();
        } else if (notice->xkbType == XCB_XKB_NEW_KEYBOARD_NOTIFY || notice->xkbType == XCB_XKB_MAP_NOTIFY) {
            (void)loadKeymap(); // a keymap that can't be read leaves the last one in use
        }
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
        if (type == m_xkbEvent) {
            handleKeyboardNotice(event);
        } else if (type == XCB_GE_GENERIC) {
            const auto* ge = reinterpret_cast<xcb_ge_generic_event_t*>(event);
            if (ge->extension != m_xinputOpcode)
                return;
            const auto* raw = reinterpret_cast<xcb_input_raw_key_press_event_t*>(event);
            const auto keycode = raw->detail;
            if (ge->event_type == XCB_INPUT_RAW_KEY_PRESS) {
                const bool repeat = !m_held.insert(keycode).second;
                // The state this press leads to comes in a notice after it: the key is named with
                // what was held before it.
                auto press = describe(keycode, repeat);
                press.timeNs = monotonicTimeOfServerStamp(raw->time, monotonicNanoseconds());
                if (m_onKeyPress && !isModifierSymbol(press.keysym))
                    m_onKeyPress(press);
            } else if (ge->event_type == XCB_INPUT_RAW_KEY_RELEASE) {
                m_held.erase(keycode);
            }
        }
    }

    void run()
    {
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
    std::uint8_t m_xkbEvent = 0; // the keyboard extension's first event code
    std::int32_t m_device = -1;  // the core keyboard
    std::unique_ptr<xkb_state, StateFree> m_state; // the server's, as its notices tell
    std::unique_ptr<xkb_state, StateFree> m_plainState; // no modifiers, the layout in use: the key's own symbol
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
