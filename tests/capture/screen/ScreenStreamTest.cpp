// The screen stream on its own: when it takes pictures, and what it refuses to start.
#include "capture/screen/ScreenTestSupport.h"
#include "platform/capture/FrameTicker.h"
#include "platform/capture/ScreenStream.h"
#include "support/EventLoopWait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

namespace pal {
namespace {

using namespace std::chrono_literals;

// A picture shows the screen as it was at some moment between when it was asked for and when it
// was handed over; the checks below hold whatever a busy machine does to either.
struct Taken {
    std::int64_t requestedNs;
    std::int64_t answeredNs;
    int luma; // at the middle of the picture
};

int middleLuma(const MediaTrackWriterPayload& payload)
{
    const auto& frame = std::get<MediaTrackWriterYuvFrame>(payload);
    return frame.planes[std::size_t(frame.height / 2) * std::size_t(frame.lumaStride) + std::size_t(frame.width / 2)];
}

constexpr int greyLuma = 126; // 0x808080 in limited-range luma
constexpr int whiteLuma = 235;

// A stream of one still window's area, and what it handed over.
class WatchedStream {
public:
    WatchedStream(const PixelRect& area, bool onChangeOnly, double keepAliveSeconds)
    {
        ScreenStreamConfiguration configuration;
        configuration.target = ScreenRegionTarget{area};
        configuration.outputWidth = area.width;
        configuration.outputHeight = area.height;
        configuration.frameRate = 30;
        configuration.picturesOnlyOnChange = onChangeOnly;
        configuration.keepAliveSeconds = keepAliveSeconds;
        auto opened = openScreenStream(configuration);
        if (!opened)
            throw std::runtime_error(opened.error().description);
        stream = std::move(*opened);
        const auto started = stream->start(
            [this](ScreenStreamFrame frame) {
                const std::scoped_lock guard(m_lock);
                m_taken.push_back({frame.requestedNs, frame.timestampNs, middleLuma(*frame.picture)});
            },
            [](const ScreenStreamError& error) { ADD_FAILURE() << error.description; });
        if (!started)
            throw std::runtime_error(started.error().description);
    }

    std::vector<Taken> taken() const
    {
        const std::scoped_lock guard(m_lock);
        return m_taken;
    }
    // Waits, with a generous limit, for a picture asked for at or after `ns`.
    bool waitForPictureAskedAfter(std::int64_t ns) const
    {
        return testing::waitFor([&] { return std::ranges::any_of(taken(), [&](const Taken& t) { return t.requestedNs >= ns; }); },
                                60s);
    }
    bool waitForPictures(std::size_t count) const
    {
        return testing::waitFor([&] { return taken().size() >= count; }, 60s);
    }

    std::unique_ptr<ScreenStream> stream;

private:
    mutable std::mutex m_lock;
    std::vector<Taken> m_taken;
};

// Changes the window's colour and says when: before the change was sent and once it was on screen.
std::pair<std::int64_t, std::int64_t> paint(test::ServerWindows& windows, xcb_window_t window, std::uint32_t rgb)
{
    const std::int64_t sent = monotonicNanoseconds();
    windows.setColour(window, rgb);
    return {sent, monotonicNanoseconds()};
}

// Each picture shows the colour the window had while it was taken: handed over before the change was
// sent, the old one; asked for after it was on screen, the new one.
void expectColoursAroundChange(const std::vector<Taken>& taken, std::pair<std::int64_t, std::int64_t> change, int before,
                               int after)
{
    for (const Taken& t : taken) {
        if (t.answeredNs < change.first) {
            EXPECT_NEAR(t.luma, before, 3) << "a picture handed over before the change";
        } else if (t.requestedNs >= change.second) {
            EXPECT_NEAR(t.luma, after, 3) << "a picture asked for after the change";
        }
    }
}

TEST(ScreenStream, AStillScreenIsTakenOnlyWhenItChangesAndOnceASecond)
{
    constexpr PixelRect area{1500, 800, 200, 150};
    for (const bool onChangeOnly : {true, false}) {
        SCOPED_TRACE(onChangeOnly);
        test::ServerWindows windows;
        const auto still = windows.make(area, 0x808080);
        WatchedStream watched(area, onChangeOnly, ScreenStreamConfiguration::defaultKeepAliveSeconds);
        // Still: deadlines passed over without a picture, and the picture that keeps a still screen in
        // the movie, asked for a second after the one before (or a second of pictures at every
        // deadline). The display is shared, so a stray change elsewhere may add a picture: nothing
        // here counts them.
        if (onChangeOnly) {
            ASSERT_TRUE(testing::waitFor(
                [&] {
                    const auto taken = watched.taken();
                    const bool keptAlive = std::ranges::adjacent_find(taken, [](const Taken& a, const Taken& b) {
                                               return b.requestedNs - a.answeredNs >= 1'000'000'000;
                                           }) != taken.end();
                    return keptAlive && watched.stream->statistics().unchangedSkipped >= 20;
                },
                60s));
        } else {
            ASSERT_TRUE(watched.waitForPictures(30));
        }
        const auto change = paint(windows, still, 0xFFFFFF);
        ASSERT_TRUE(watched.waitForPictureAskedAfter(change.second));
        watched.stream->stop();
        const auto statistics = watched.stream->statistics();
        const auto taken = watched.taken();

        EXPECT_NEAR(taken.front().luma, greyLuma, 3);
        EXPECT_NEAR(taken.back().luma, whiteLuma, 3);
        expectColoursAroundChange(taken, change, greyLuma, whiteLuma);
        EXPECT_EQ(statistics.framesDelivered, std::int64_t(taken.size()));
        for (const Taken& t : taken) {
            EXPECT_LE(t.requestedNs, t.answeredNs);
            EXPECT_LE(t.answeredNs - t.requestedNs, statistics.longestWaitNs);
        }
        if (!onChangeOnly) {
            EXPECT_EQ(statistics.unchangedSkipped, 0);
            EXPECT_GE(statistics.framesDelivered + statistics.lateSkipped, statistics.deadlines);
        }
    }
}

// Without the keep-alive's help (a still screen taken again only after an hour), each change is taken
// on its own, the second and third as well as the first.
TEST(ScreenStream, EveryChangeIsTakenWithoutWaitingForTheKeepAlive)
{
    constexpr PixelRect area{1500, 800, 200, 150};
    test::ServerWindows windows;
    const auto window = windows.make(area, 0x808080);
    WatchedStream watched(area, true, 3600);
    ASSERT_TRUE(watched.waitForPictures(1));
    ASSERT_TRUE(testing::waitFor([&] { return watched.stream->statistics().unchangedSkipped >= 20; }, 60s))
        << "a still screen is taken again at every deadline";
    int shown = greyLuma;
    std::int64_t shownSince = 0;
    for (const auto& [rgb, luma] : {std::pair{0xFFFFFFu, whiteLuma}, {0x808080u, greyLuma}, {0xFFFFFFu, whiteLuma}}) {
        const auto change = paint(windows, window, rgb);
        ASSERT_TRUE(watched.waitForPictureAskedAfter(change.second)) << "a change was not taken";
        auto taken = watched.taken();
        std::erase_if(taken, [&](const Taken& t) { return t.requestedNs < shownSince; }); // from before the last change
        expectColoursAroundChange(taken, change, shown, luma);
        shown = luma;
        shownSince = change.second;
    }
    watched.stream->stop();
    EXPECT_NEAR(watched.taken().back().luma, whiteLuma, 3);
}

TEST(ScreenStream, RefusesWhatItCannotCapture)
{
    test::ServerWindows windows;
    const auto hidden = windows.make({600, 300, 100, 100}, 0x00FF00);
    xcb_unmap_window(windows.x().get(), hidden);
    windows.sync();
    using Kind = ScreenStreamError::Kind;
    struct Case {
        const char* name;
        ScreenStreamConfiguration configuration;
        Kind expected;
    };
    const auto region = [](PixelRect rect, int width, int height, int rate) {
        ScreenStreamConfiguration c;
        c.target = ScreenRegionTarget{rect};
        c.outputWidth = width;
        c.outputHeight = height;
        c.frameRate = rate;
        return c;
    };
    auto hiddenWindow = region({}, 100, 100, 30);
    hiddenWindow.target = ScreenWindowTarget{hidden};
    auto neverAgain = region({0, 0, 100, 100}, 100, 100, 30);
    neverAgain.keepAliveSeconds = 0;
    auto missingDisplay = region({0, 0, 100, 100}, 100, 100, 30);
    missingDisplay.display = ":31999";
    const Case cases[] = {
        {"no frame rate", region({0, 0, 100, 100}, 100, 100, 0), Kind::failed},
        {"odd size", region({0, 0, 100, 100}, 101, 100, 30), Kind::failed},
        {"a still screen never taken again", neverAgain, Kind::failed},
        {"off the screen", region({1900, 0, 100, 100}, 100, 100, 30), Kind::sourceGone},
        {"hidden window", hiddenWindow, Kind::sourceGone},
        {"no display", missingDisplay, Kind::unavailable},
    };
    for (const auto& c : cases) {
        const auto stream = openScreenStream(c.configuration);
        ASSERT_FALSE(stream.has_value()) << c.name;
        EXPECT_EQ(stream.error().kind, c.expected) << c.name;
        EXPECT_FALSE(stream.error().description.empty()) << c.name;
    }
}

} // namespace
} // namespace pal
