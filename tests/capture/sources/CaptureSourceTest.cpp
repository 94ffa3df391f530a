#include "capture/sources/CaptureSource.h"

#include <gtest/gtest.h>

namespace pal {
namespace {

TEST(CaptureSource, IdentityOfEachKind)
{
    const IOSDevice phone{"00008030-001A2B3C4D5E802E", "Ann's iPhone", DeviceClass::iPhone, std::nullopt, std::nullopt, std::nullopt};
    struct Case {
        CaptureSource source;
        const char* identity;
    };
    const Case cases[] = {
        {{DisplaySource{2, 1920, 1080, "Display 1"}}, "display-2"},
        {{WindowSource{123, "Notes", "Editor", std::nullopt, {}}}, "window-123"},
        {{AreaSource{2, {10.7, 20.2, 300.9, 200.5}, "Area"}}, "area-2-10-20-300-200"},
        {{AreaSource{3, {-144.5, 0, 800, 600}, "Area"}}, "area-3--144-0-800-600"},
        {{AreaSource{1, {-0.9, -20.99, 1e300, 5}, "Area"}}, "area-1-0--20-9200000000000000000-5"},
        {{phone}, "ios-00008030-001A2B3C4D5E802E"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.source.id(), c.identity);
}

TEST(CaptureSource, EqualityCoversEveryField)
{
    const WindowSource window{7, "Notes", "Editor", "editor", {10, 20, 300, 200}};
    WindowSource moved = window;
    moved.frame.x = 11;
    WindowSource noBundle = window;
    noBundle.applicationBundleIdentifier.reset();
    EXPECT_EQ(CaptureSource{window}, CaptureSource{window});
    EXPECT_NE(CaptureSource{window}, CaptureSource{moved});
    EXPECT_NE(CaptureSource{window}, CaptureSource{noBundle});

    const DisplaySource display{1, 1920, 1080, "Display 1 (1920×1080)"};
    DisplaySource renamed = display;
    renamed.displayName = "Display 2 (1920×1080)";
    EXPECT_NE(CaptureSource{display}, CaptureSource{renamed});
    // A display and an area on it are different sources whatever their fields.
    EXPECT_NE(CaptureSource{display}, (CaptureSource{AreaSource{1, {0, 0, 1920, 1080}, "Display 1 (1920×1080)"}}));

    const AreaSource area{1, {0, 0, 100, 100}, "Area"};
    AreaSource relabelled = area;
    relabelled.displayName = "100 × 100 on Display 1";
    EXPECT_NE(CaptureSource{area}, CaptureSource{relabelled});
}

TEST(CaptureSourceKind, RawValuesRoundTripAndNothingElseParses)
{
    const auto kinds = allCases<CaptureSourceKind>();
    ASSERT_EQ(kinds.size(), 4u);
    const char* expected[] = {"display", "window", "area", "iosDevice"};
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        EXPECT_EQ(rawValue(kinds[i]), expected[i]);
        EXPECT_EQ(enumFromRawValue<CaptureSourceKind>(expected[i]), kinds[i]);
    }
    for (const char* other : {"Display", "", "ios", "display "})
        EXPECT_EQ(enumFromRawValue<CaptureSourceKind>(other), std::nullopt) << other;
    EXPECT_EQ((CaptureSource{AreaSource{}}).kind(), CaptureSourceKind::area);
}

} // namespace
} // namespace pal
