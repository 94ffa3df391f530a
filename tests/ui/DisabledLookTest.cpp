#include <gtest/gtest.h>

#include <QMenu>

#include <functional>

#include "UiTestSupport.h"
#include "ui/controls/ControlStates.h"
#include "ui/controls/GlassMenu.h"
#include "ui/controls/OptionPickers.h"
#include "ui/controls/ToggleRows.h"

namespace pal {
namespace {

std::vector<SegmentOption> twoOptions()
{
    return {{1, "One", QString("star.fill")}, {2, "Two", std::nullopt}};
}

TEST(DisabledLook, RowsTilesSegmentsAndMenusDimToFortyPercent)
{
    struct Case {
        const char* name;
        std::function<QWidget*()> make;
    };
    const Case cases[] = {
        {"row", [] { return new SelectableRow("display", "Built-in Display", QString("2560 × 1600"), false); }},
        {"selected row", [] { return new SelectableRow("display", "Built-in Display", std::nullopt, true); }},
        {"tile grid", [] { return new OptionTileGrid(twoOptions(), 2, 1); }},
        {"segmented control", [] { return new SegmentedGlass(twoOptions(), 1); }},
        {"glass menu", [] { return new GlassMenu("Quality", QString("gearshape"), [](QMenu&) {}); }},
        {"setting toggle", [] { return new SettingToggle("Show clicks", true, QString("star.fill")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QWidget> widget(c.make());
        widget->resize(std::max(widget->sizeHint().width(), 260), widget->sizeHint().height());
        const double enabled = test::meanAlpha(test::renderAlone(*widget));
        widget->setEnabled(false);
        const double disabled = test::meanAlpha(test::renderAlone(*widget));
        ASSERT_GT(enabled, 5.0);
        EXPECT_NEAR(disabled / enabled, disabledControlOpacity, 0.08);
    }
}

}  // namespace
}  // namespace pal
