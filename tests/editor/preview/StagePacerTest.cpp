// The stage's playing pace keeps to its slots: a call that comes late neither shifts the slots after
// it nor is made up for, and a call a hair early still waits for the next slot.

#include "editor/preview/StagePacer.h"

#include <gtest/gtest.h>

namespace pal {
namespace {

using namespace std::chrono;

TEST(StagePacerTest, TheNextCallWaitsForTheNextSlotOfTheSteadyPace)
{
    const nanoseconds period = nanoseconds(1'000'000'000 / 60); // 16.666 ms
    struct Case {
        const char* name;
        nanoseconds elapsed;
        std::int64_t lastSlot;
        milliseconds wait;
        std::int64_t slot;
    };
    const Case cases[] = {
        {"at the start", 0ns, 0, 17ms, 1},
        {"on time at slot 1", period, 1, 17ms, 2},
        // Rounded up: slot 3 is at 50 ms, 16.67 ms on from 33.33.
        {"on time at slot 2", 2 * period, 2, 17ms, 3},
        {"a little late at slot 1", period + 5ms, 1, 12ms, 2},
        // Two slots passed during a long call: the next is slot 4, not 2.
        {"late by two slots", 3 * period + 1ms, 1, 16ms, 4},
        // The timer came back a hair before its slot: the slot after the one just called.
        {"a hair early", 2 * period - 100us, 2, 17ms, 3},
        // 600 slots in (ten seconds), the pace has not drifted.
        {"ten seconds on", 600 * period, 600, 17ms, 601},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StagePacer::Next next = StagePacer::nextSlot(c.elapsed, period, c.lastSlot);
        EXPECT_EQ(next.slot, c.slot);
        EXPECT_EQ(next.wait, c.wait);
    }
}

} // namespace
} // namespace pal
