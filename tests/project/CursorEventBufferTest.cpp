#include "project/CursorEventBuffer.h"

#include <gtest/gtest.h>

#include <limits>

namespace pal {
namespace {

CursorEvent sample(double x, CursorEventKind kind = CursorEventKind::move)
{
    return {999, x, 0.5, CursorType::iBeam, kind}; // the carried timestamp must never be used
}

std::vector<double> times(const CursorEventBuffer& b)
{
    std::vector<double> out;
    for (const auto& e : b.finalized)
        out.push_back(e.timestamp);
    return out;
}

TEST(CursorEventBuffer, PendingSamplesAreTimedFromTheOrigin)
{
    CursorEventBuffer buffer;
    buffer.append(sample(0.1), 1.0);
    buffer.append(sample(0.2), 2.0);
    buffer.append(sample(0.3), 3.0);
    EXPECT_TRUE(buffer.finalized.empty());
    EXPECT_EQ(buffer.pending.size(), 3u);

    buffer.setOrigin(2.0);
    EXPECT_EQ(times(buffer), (std::vector<double>{0, 1}));
    EXPECT_EQ(buffer.finalized[0], (CursorEvent{0, 0.2, 0.5, CursorType::iBeam, CursorEventKind::move}));
    EXPECT_TRUE(buffer.pending.empty());

    buffer.setOrigin(0.5); // only the first origin counts
    EXPECT_EQ(buffer.origin, 2.0);
    EXPECT_EQ(times(buffer), (std::vector<double>{0, 1}));
}

TEST(CursorEventBuffer, AfterTheOriginEarlySamplesAreDropped)
{
    CursorEventBuffer buffer;
    buffer.setOrigin(10);
    EXPECT_TRUE(buffer.pending.empty() && buffer.finalized.empty());
    buffer.append(sample(0.1), 9.999);
    buffer.append(sample(0.2), 10);
    buffer.append(sample(0.2, CursorEventKind::leftClick), 10);
    buffer.append(sample(0.3), 10.5);
    EXPECT_EQ(times(buffer), (std::vector<double>{0, 0, 0.5}));
    EXPECT_EQ(buffer.finalized[1].event, CursorEventKind::leftClick);
}

TEST(CursorEventBuffer, NonFiniteTimesAreIgnored)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    CursorEventBuffer buffer;
    buffer.append(sample(0.1), nan);
    buffer.append(sample(0.2), 3);
    buffer.setOrigin(nan); // still waiting for a real origin
    EXPECT_FALSE(buffer.origin.has_value());
    buffer.setOrigin(1);
    buffer.append(sample(0.3), std::numeric_limits<double>::infinity());
    EXPECT_EQ(times(buffer), (std::vector<double>{2}));
}

TEST(CursorEventBuffer, WithoutAnOriginNothingIsFinalized)
{
    CursorEventBuffer buffer;
    for (int i = 0; i < 5; ++i)
        buffer.append(sample(0.1), i);
    EXPECT_TRUE(buffer.finalized.empty());
}

} // namespace
} // namespace pal
