// The readouts keep each rounding rule as it is: truncation for 0…1 sliders, nearest for the
// percent label, degrees and decibels, printf for the scale, signed percent and seconds.
#include "editor/inspectors/support/ReadoutFormats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pal {
namespace {

struct ReadoutCase {
    const char* name;
    QString (*format)(double);
    double value;
    const char* expected;
};

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TEST(ReadoutFormats, ReadAsTheInspectorsShowThem)
{
    const ReadoutCase cases[] = {
        {"trunc", truncatingPercentLabel, 0.999, "99%"},
        {"trunc", truncatingPercentLabel, 0.57, "56%"}, // 56.99999…, cut
        {"trunc", truncatingPercentLabel, 1.0, "100%"},
        {"trunc", truncatingPercentLabel, -0.005, "0%"},
        {"percent", percentLabel, 0.6, "60%"},
        {"percent", percentLabel, 2.2, "220%"},
        {"percent", percentLabel, 0.57, "57%"},
        {"scale", scaleLabel, 1.0, "1.00×"},
        {"scale", scaleLabel, 0.999, "1.00×"},
        {"degrees", degreesLabel, -0.4, "0°"}, // never "-0°"
        {"degrees", degreesLabel, 0.5, "1°"},
        {"degrees", degreesLabel, -12.5, "-13°"},
        {"signed", signedPercentLabel, 0.0, "+0%"},
        {"signed", signedPercentLabel, -0.16, "-16%"},
        {"signed", signedPercentLabel, 0.25, "+25%"},
        {"dB", decibelLabel, -12.5, "-13 dB"},
        {"dB", decibelLabel, 0.0, "0 dB"},
        {"seconds", secondsLabel, 1.5, "1.5s"},
        {"seconds", secondsLabel, 0.04, "0.0s"},
        {"time", playbackTimeLabel, 75.9, "1:15"},
        {"time", playbackTimeLabel, 0.0, "0:00"},
        {"time", playbackTimeLabel, 59.999, "0:59"},
        {"time", playbackTimeLabel, 6000.0, "100:00"}, // past 99 minutes: every minute
        {"time", playbackTimeLabel, nan, "0:00"},
        {"time", playbackTimeLabel, -1.0, "0:00"},
        {"time", playbackTimeLabel, inf, "0:00"}};
    for (const ReadoutCase& c : cases)
        EXPECT_EQ(c.format(c.value).toStdString(), c.expected) << c.name << "(" << c.value << ")";
}

} // namespace
} // namespace pal
