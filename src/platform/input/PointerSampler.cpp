#include "platform/input/PointerSampler.h"

#include "platform/capture/FrameTicker.h"
#include "platform/capture/X11Connection.h"
#include "platform/input/ServerTime.h"

#include <xcb/xcbext.h>
#include <xcb/xfixes.h>
#include <xcb/xinput.h>

#include <algorithm>
#include <deque>
#include <map>

namespace pal {

namespace {

// A window's size in pixels.
struct WindowSize {
    double width = 0;
    double height = 0;
};

// Where a place inside a window of size `now` shows in its recording, as a share of the picture: the
// window is fitted whole and centred into `box`, the size it had as the recording began.
std::pair<double, double> shareOfFittedPicture(double x, double y, WindowSize now, WindowSize box)
{
    const double scale = std::min(box.width / now.width, box.height / now.height);
    return {((box.width - now.width * scale) / 2 + x * scale) / box.width,
            ((box.height - now.height * scale) / 2 + y * scale) / box.height};
}

// The window followed, with its size as the recording began and now.
struct Followed {
    FollowedWindow window;
    WindowSize box;
    WindowSize now;
};

class X11PointerSampler final : public PointerSampler {
public:
    X11PointerSampler(X11Connection x, double ratio, bool hasCursorNames, std::optional<Followed> followed)
        : m_x(std::move(x))
        , m_ratio(ratio)
        , m_hasCursorNames(hasCursorNames)
        , m_followed(std::move(followed))
    {
        if (m_hasCursorNames) {
            const auto* ext = xcb_get_extension_data(m_x.get(), &xcb_xfixes_id);
            m_cursorNotify = ext ? ext->first_event + XCB_XFIXES_CURSOR_NOTIFY : -1;
            xcb_xfixes_select_cursor_input(m_x.get(), m_x.root(), XCB_XFIXES_CURSOR_NOTIFY_MASK_DISPLAY_CURSOR);
            const XcbReply<xcb_xfixes_get_cursor_image_and_name_reply_t> current(xcb_xfixes_get_cursor_image_and_name_reply(
                m_x.get(), xcb_xfixes_get_cursor_image_and_name(m_x.get()), nullptr));
            if (current)
                m_cursorName = nameOf(current->cursor_atom);
        }
        watchButtonPresses();
    }

    std::optional<PointerSample> sample() override
    {
        readEvents();
        const xcb_query_pointer_cookie_t asked = xcb_query_pointer(m_x.get(), askedAbout());
        const XcbReply<xcb_query_pointer_reply_t> pointer(xcb_query_pointer_reply(m_x.get(), asked, nullptr));
        return answered(pointer.get(), asked.sequence);
    }

    void ask() override
    {
        m_asked.push_back(xcb_query_pointer(m_x.get(), askedAbout()));
        xcb_flush(m_x.get());
    }

    std::vector<std::optional<PointerSample>> answers(bool wait) override
    {
        std::vector<std::optional<PointerSample>> answers;
        while (!m_asked.empty()) {
            xcb_query_pointer_reply_t* reply = nullptr;
            xcb_generic_error_t* error = nullptr;
            if (wait) {
                reply = xcb_query_pointer_reply(m_x.get(), m_asked.front(), &error);
            } else if (xcb_poll_for_reply(m_x.get(), m_asked.front().sequence, reinterpret_cast<void**>(&reply), &error) == 0) {
                break; // not in yet
            }
            const unsigned int sequence = m_asked.front().sequence;
            m_asked.pop_front();
            std::free(error);
            // Reading the answer may have read events that came after it as well: each press
            // tells which of our questions the server had answered before it.
            readEvents();
            const XcbReply<xcb_query_pointer_reply_t> pointer(reply);
            answers.push_back(answered(pointer.get(), sequence));
        }
        readEvents();
        return answers;
    }

    bool reportsButtonPresses() const override { return m_watchesPresses; }

    // A press takes the position of the first answer the server gave after it; with no question
    // in flight, the pointer is asked for where it is now. An answer given before the press is
    // never taken, though it may be read after it.
    std::vector<PointerButtonPress> takeButtonPresses() override
    {
        readEvents();
        if (m_asked.empty() && !m_presses.empty() && !m_presses.back().at)
            sample();
        std::vector<PointerButtonPress> presses;
        while (!m_presses.empty() && m_presses.front().at) {
            presses.push_back({m_presses.front().timeNs, *m_presses.front().at});
            m_presses.pop_front();
        }
        return presses;
    }

private:
    // The pointer is asked for relative to the followed window, else to the root.
    xcb_window_t askedAbout() const { return m_followed ? m_followed->window.id : m_x.root(); }

    void watchButtonPresses()
    {
        if (!m_x.hasExtension("XInputExtension"))
            return;
        const XcbReply<xcb_input_xi_query_version_reply_t> version(
            xcb_input_xi_query_version_reply(m_x.get(), xcb_input_xi_query_version(m_x.get(), 2, 2), nullptr));
        if (!version || version->major_version < 2 || (version->major_version == 2 && version->minor_version < 1))
            return; // raw events reach the root window whatever grabs are active only from 2.1 on
        const auto* ext = xcb_get_extension_data(m_x.get(), &xcb_input_id);
        m_xinputOpcode = ext ? ext->major_opcode : 0;
        struct {
            xcb_input_event_mask_t head;
            std::uint32_t mask;
        } selection{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS};
        const auto cookie = xcb_input_xi_select_events_checked(m_x.get(), m_x.root(), 1, &selection.head);
        const XcbReply<xcb_generic_error_t> error(xcb_request_check(m_x.get(), cookie));
        m_watchesPresses = !error;
    }

    void readEvents()
    {
        while (auto* event = xcb_poll_for_event(m_x.get())) {
            const int type = event->response_type & 0x7F;
            if (type == XCB_CONFIGURE_NOTIFY && m_followed) {
                const auto* configure = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
                if (configure->window == m_followed->window.id && configure->width > 0 && configure->height > 0)
                    m_followed->now = {double(configure->width), double(configure->height)};
            } else if (type == m_cursorNotify) {
                m_cursorName = nameOf(reinterpret_cast<xcb_xfixes_cursor_notify_event_t*>(event)->name);
            } else if (type == XCB_GE_GENERIC && m_watchesPresses) {
                const auto* generic = reinterpret_cast<xcb_ge_generic_event_t*>(event);
                if (generic->extension == m_xinputOpcode && generic->event_type == XCB_INPUT_RAW_BUTTON_PRESS) {
                    const auto* press = reinterpret_cast<xcb_input_raw_button_press_event_t*>(event);
                    if (press->detail == 1)
                        m_presses.push_back({monotonicTimeOfServerStamp(press->time, monotonicNanoseconds()),
                                             press->full_sequence, std::nullopt});
                }
            }
            std::free(event);
        }
    }

    // The answer to the question of the given request number places the presses the server saw
    // before it took that question: an event carries the number of the last request it had taken.
    std::optional<PointerSample> answered(const xcb_query_pointer_reply_t* pointer, unsigned int request)
    {
        if (!pointer || (m_followed && !pointer->same_screen))
            return std::nullopt;
        PointerSample sample{pointer->root_x / m_ratio, pointer->root_y / m_ratio, (pointer->mask & XCB_BUTTON_MASK_1) != 0,
                             m_cursorName};
        if (m_followed) {
            const FollowedWindow& window = m_followed->window;
            const auto [x, y] = shareOfFittedPicture(pointer->win_x, pointer->win_y, m_followed->now, m_followed->box);
            sample.x = window.x + x * window.width;
            sample.y = window.y + y * window.height;
        }
        for (auto& press : m_presses)
            if (!press.at && std::int32_t(press.lastRequest - std::uint32_t(request)) < 0)
                press.at = sample;
        return sample;
    }

    std::optional<std::string> nameOf(xcb_atom_t atom)
    {
        if (atom == XCB_ATOM_NONE)
            return std::nullopt;
        if (const auto known = m_names.find(atom); known != m_names.end())
            return known->second;
        const XcbReply<xcb_get_atom_name_reply_t> reply(
            xcb_get_atom_name_reply(m_x.get(), xcb_get_atom_name(m_x.get(), atom), nullptr));
        if (!reply)
            return std::nullopt;
        std::string name(xcb_get_atom_name_name(reply.get()), std::size_t(xcb_get_atom_name_name_length(reply.get())));
        m_names[atom] = name;
        return name;
    }

    X11Connection m_x;
    double m_ratio;
    bool m_hasCursorNames;
    std::optional<Followed> m_followed;
    int m_cursorNotify = -1;
    bool m_watchesPresses = false;
    std::uint8_t m_xinputOpcode = 0;
    std::optional<std::string> m_cursorName;
    std::map<xcb_atom_t, std::string> m_names;
    std::deque<xcb_query_pointer_cookie_t> m_asked;
    struct Press {
        std::int64_t timeNs = 0;
        std::uint32_t lastRequest = 0; // of ours, the last the server had taken when it saw the press
        std::optional<PointerSample> at;
    };
    std::deque<Press> m_presses;
};

} // namespace

std::expected<std::unique_ptr<PointerSampler>, std::string> openX11PointerSampler(double devicePixelRatio, const char* display,
                                                                                    std::optional<FollowedWindow> window)
{
    auto x = X11Connection::open(display);
    if (!x)
        return std::unexpected(x.error());
    std::optional<Followed> followed;
    if (window) {
        // Told of every change of the window's size; where it is comes with each answer.
        const std::uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(x->get(), window->id, XCB_CW_EVENT_MASK, &events);
        const XcbReply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(x->get(), xcb_get_geometry(x->get(), window->id), nullptr));
        if (!geometry || geometry->width == 0 || geometry->height == 0)
            return std::unexpected(std::string("The window is no longer there."));
        const WindowSize size{double(geometry->width), double(geometry->height)};
        followed = Followed{*window, size, size};
    }
    bool names = false;
    if (x->hasExtension("XFIXES")) {
        const XcbReply<xcb_xfixes_query_version_reply_t> version(
            xcb_xfixes_query_version_reply(x->get(), xcb_xfixes_query_version(x->get(), 4, 0), nullptr));
        names = version && version->major_version >= 2;
    }
    return std::make_unique<X11PointerSampler>(std::move(*x), devicePixelRatio > 0 ? devicePixelRatio : 1.0, names,
                                               std::move(followed));
}

} // namespace pal
