#include "platform/capture/X11ScreenStream.h"

#include "platform/capture/FrameTicker.h"

#include <xcb/damage.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace pal {
namespace {

ScreenStreamError failure(std::string description)
{
    return {ScreenStreamError::Kind::failed, std::move(description)};
}

class X11ScreenStream final : public ScreenStream {
public:
    X11ScreenStream(std::unique_ptr<X11Connection> x, std::unique_ptr<X11PictureSource> source,
                    const ScreenStreamConfiguration& configuration)
        : m_x(std::move(x))
        , m_source(std::move(source))
        , m_converter(configuration.outputWidth, configuration.outputHeight, m_source->fit())
        , m_periodNs(std::max<std::int64_t>(1, std::llround(1e9 / configuration.frameRate)))
        , m_onChangeOnly(configuration.picturesOnlyOnChange)
        , m_keepAliveNs(std::llround(configuration.keepAliveSeconds * 1e9))
    {
    }

    ~X11ScreenStream() override { stop(); }

    // Pictures taken and thrown away: the first ones pay for the shared memory, the converter's set-up
    // and the first touch of every buffer, which would otherwise make the first deadlines late.
    std::expected<void, ScreenStreamError> warmUp()
    {
        for (int slot = 0; slot < x11PictureSlots; ++slot) {
            const auto picture = m_source->take(slot);
            if (!picture)
                return std::unexpected(picture.error());
            if (slot > 0)
                continue;
            if (auto frame = m_converter.convert(picture->pixels, picture->width, picture->height, picture->bytesPerRow); !frame)
                return std::unexpected(failure(frame.error()));
        }
        return {};
    }

    std::expected<void, ScreenStreamError> start(FrameHandler onFrame, StopHandler onStop) override
    {
        if (m_grabbing.joinable())
            return std::unexpected(failure("The screen stream is already running."));
        if (m_onChangeOnly)
            watchChanges();
        auto ticker = FrameTicker::create(m_periodNs);
        if (!ticker)
            return std::unexpected(failure(ticker.error()));
        m_ticker.emplace(std::move(*ticker));
        m_onFrame = std::move(onFrame);
        m_onStop = std::move(onStop);
        m_converting = std::thread([this] { convert(); });
        m_grabbing = std::thread([this] {
            grab();
            const std::scoped_lock guard(m_lock);
            m_grabbingDone = true;
            m_wake.notify_all();
        });
        return {};
    }

    void stop() override
    {
        if (!m_grabbing.joinable())
            return;
        m_stopRequested = true;
        m_ticker->requestStop();
        m_grabbing.join();
        m_converting.join(); // after converting what was taken
    }

    ScreenStreamStatistics statistics() const override
    {
        return {m_deadlines.load(), m_delivered.load(), m_lateSkipped.load(), m_unchangedSkipped.load(), m_longestWait.load()};
    }

private:
    // Change notices for the captured drawable: one notice when its damage first grows, cleared at
    // every deadline that had one.
    void watchChanges()
    {
        xcb_connection_t* c = m_x->get();
        if (!m_x->hasExtension("DAMAGE"))
            return; // pictures at every deadline instead
        const XcbReply<xcb_damage_query_version_reply_t> version(
            xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr));
        if (!version)
            return;
        m_damage = xcb_generate_id(c);
        xcb_damage_create(c, m_damage, m_source->watchedDrawable(), XCB_DAMAGE_REPORT_LEVEL_BOUNDING_BOX);
        m_damageEvent = xcb_get_extension_data(c, &xcb_damage_id)->first_event + XCB_DAMAGE_NOTIFY;
        xcb_flush(c);
    }

    // The grabbing thread: only the timing-critical part, so it sleeps most of the time and the
    // scheduler wakes it on time even when the encoder keeps the cores busy.
    void grab()
    {
        xcb_connection_t* c = m_x->get();
        const int descriptor = xcb_get_file_descriptor(c);
        bool changed = true; // the first picture is always taken
        bool damageToClear = false;
        std::int64_t lastTakenNs = 0;
        bool taken = false;
        for (;;) {
            const FrameTicker::Wake wake = m_ticker->wait(descriptor);
            while (auto* event = xcb_poll_for_event(c)) {
                const XcbReply<xcb_generic_event_t> owned(event);
                if (m_damage && (event->response_type & 0x7F) == m_damageEvent) {
                    const auto* notice = reinterpret_cast<const xcb_damage_notify_event_t*>(event);
                    const PixelRect area{notice->area.x, notice->area.y, notice->area.width, notice->area.height};
                    changed = changed || intersects(area, m_source->watchedRect());
                    damageToClear = true;
                } else if (auto handled = m_source->handleEvent(*event); !handled) {
                    return end(handled.error());
                }
            }
            if (xcb_connection_has_error(c) != 0)
                return end(failure("The connection to the X display was lost."));
            if (m_stopRequested) {
                // The movie reaches the moment of the stop, however long the screen stood still.
                if (m_damage && (!taken || monotonicNanoseconds() - lastTakenNs > m_periodNs / 2))
                    takePicture();
                break;
            }
            if (wake.deadlinesPassed == 0)
                continue;
            m_deadlines += wake.deadlinesPassed;
            if (m_damage) {
                if (damageToClear) {
                    // Cleared before the picture is asked for, so a change made after this point is
                    // noticed again rather than lost.
                    xcb_damage_subtract(c, m_damage, XCB_NONE, XCB_NONE);
                    xcb_flush(c); // also when no picture follows to carry it
                    damageToClear = false;
                }
                if (!changed && taken && monotonicNanoseconds() - lastTakenNs < m_keepAliveNs) {
                    m_unchangedSkipped += wake.deadlinesPassed; // late or not, nothing was missed
                    continue;
                }
                changed = false;
            }
            // Deadlines that passed while the thread was late get no picture of their own.
            m_lateSkipped += wake.deadlinesPassed - 1;
            if (const auto took = takePicture(); !took)
                return end(took.error());
            lastTakenNs = monotonicNanoseconds();
            taken = true;
        }
    }

    // Stamped with the moment the display handed the picture over, the latest its content can be
    // from: a starved machine may answer long after asking, and a stamp from the asking would put
    // the pictures ahead of the sound.
    std::expected<void, ScreenStreamError> takePicture()
    {
        const std::int64_t requestedNs = monotonicNanoseconds();
        int slot = -1;
        {
            const std::scoped_lock guard(m_lock);
            for (int i = 0; i < x11PictureSlots && slot < 0; ++i)
                if (!m_slotBusy[std::size_t(i)])
                    slot = i;
            if (slot >= 0)
                m_slotBusy[std::size_t(slot)] = true;
        }
        if (slot < 0) {
            ++m_lateSkipped; // every buffer still waits for the converter
            return {};
        }
        const auto picture = m_source->take(slot);
        const std::int64_t answeredNs = monotonicNanoseconds();
        if (answeredNs - requestedNs > m_longestWait.load())
            m_longestWait = answeredNs - requestedNs;
        const std::scoped_lock guard(m_lock);
        if (!picture) {
            m_slotBusy[std::size_t(slot)] = false;
            return std::unexpected(picture.error());
        }
        m_toConvert.push_back({slot, requestedNs, answeredNs, *picture});
        m_wake.notify_all();
        return {};
    }

    // The converting thread: each picture into the movie's form, in the order taken.
    void convert()
    {
        for (;;) {
            Taken next;
            {
                std::unique_lock lock(m_lock);
                m_wake.wait(lock, [&] { return !m_toConvert.empty() || m_grabbingDone; });
                if (m_toConvert.empty())
                    return;
                next = m_toConvert.front();
                m_toConvert.pop_front();
            }
            const X11Picture& picture = next.picture;
            auto frame = m_converter.convert(picture.pixels, picture.width, picture.height, picture.bytesPerRow);
            {
                const std::scoped_lock guard(m_lock);
                m_slotBusy[std::size_t(next.slot)] = false;
            }
            if (!frame)
                continue; // only a picture of no size fails, which a source never hands out
            ++m_delivered;
            if (m_onFrame)
                m_onFrame(ScreenStreamFrame{next.answeredNs, std::move(*frame), next.requestedNs});
        }
    }

    struct Taken {
        int slot = 0;
        std::int64_t requestedNs = 0;
        std::int64_t answeredNs = 0;
        X11Picture picture;
    };

    void end(const ScreenStreamError& error)
    {
        if (!m_stopRequested && m_onStop)
            m_onStop(error);
    }

    std::unique_ptr<X11Connection> m_x;
    std::unique_ptr<X11PictureSource> m_source; // released before the connection it uses
    VideoPictureConverter m_converter;
    std::int64_t m_periodNs;
    bool m_onChangeOnly;
    std::int64_t m_keepAliveNs;
    xcb_damage_damage_t m_damage = XCB_NONE;
    std::uint8_t m_damageEvent = 0;
    std::optional<FrameTicker> m_ticker;
    FrameHandler m_onFrame;
    StopHandler m_onStop;
    std::atomic<bool> m_stopRequested = false;
    std::atomic<std::int64_t> m_deadlines = 0;
    std::atomic<std::int64_t> m_delivered = 0;
    std::atomic<std::int64_t> m_lateSkipped = 0;
    std::atomic<std::int64_t> m_unchangedSkipped = 0;
    std::atomic<std::int64_t> m_longestWait = 0; // written by the grabbing thread only
    std::mutex m_lock; // the three below
    std::condition_variable m_wake;
    std::deque<Taken> m_toConvert;
    std::vector<bool> m_slotBusy = std::vector<bool>(x11PictureSlots, false);
    bool m_grabbingDone = false;
    std::thread m_converting;
    std::thread m_grabbing;
};

} // namespace

std::expected<std::unique_ptr<ScreenStream>, ScreenStreamError> openX11ScreenStream(const ScreenStreamConfiguration& configuration)
{
    auto opened = X11Connection::open(configuration.display.empty() ? nullptr : configuration.display.c_str());
    if (!opened)
        return std::unexpected(ScreenStreamError{ScreenStreamError::Kind::unavailable, opened.error()});
    auto x = std::make_unique<X11Connection>(std::move(*opened));
    if (!hasBgrxLayout(*x, x->screen()->root_depth))
        return std::unexpected(ScreenStreamError{ScreenStreamError::Kind::unavailable,
                                                 "The X display's pixels are not 32-bit colour, which capture needs."});
    auto source = std::visit(
        [&](const auto& target) -> std::expected<std::unique_ptr<X11PictureSource>, ScreenStreamError> {
            using T = std::decay_t<decltype(target)>;
            if constexpr (std::is_same_v<T, ScreenRegionTarget>)
                return makeX11RegionSource(*x, target.rect, configuration.excludedProcessID, configuration.keptWindows);
            else
                return makeX11WindowSource(*x, target.window);
        },
        configuration.target);
    if (!source)
        return std::unexpected(source.error());
    auto stream = std::make_unique<X11ScreenStream>(std::move(x), std::move(*source), configuration);
    if (auto warm = stream->warmUp(); !warm)
        return std::unexpected(warm.error());
    return stream;
}

} // namespace pal
