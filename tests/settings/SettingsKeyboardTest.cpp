// The settings screen used with the keyboard alone: on every page every control is a Tab stop with
// the focus ring that answers its keys, what opens closes on Escape, and no two controls share a name.
#include "settings/SettingsHarness.h"

#include "support/KeyboardWalk.h"
#include "ui/tokens/DarkLook.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace pal {
namespace {

struct SettingsOnItsOwn {
    test::SettingsHarness harness;
    std::unique_ptr<SettingsView> view;
};

std::shared_ptr<SettingsOnItsOwn> makeSettings(SettingsCategory category)
{
    applyDarkLook(*qApp);
    auto screen = std::make_shared<SettingsOnItsOwn>();
    screen->view = screen->harness.openView(category);
    return screen;
}

TEST(SettingsKeyboard, EveryPageIsUsableFromTheKeyboardAlone)
{
    for (const SettingsCategory category : {SettingsCategory::general, SettingsCategory::recording, SettingsCategory::editor,
                                            SettingsCategory::exportSettings, SettingsCategory::shortcuts}) {
        SCOPED_TRACE(int(category));
        const test::WalkFindings found = test::walkScreen([category] {
            auto screen = makeSettings(category);
            QWidget* window = screen->view.get();
            return test::OpenScreen{screen, window};
        });
        EXPECT_EQ(test::walkProblems(found), "");
        const QStringList rows{"General", "Recording", "Editor", "Export", "Shortcuts"};
        for (const QString& page : rows)
            EXPECT_TRUE(found.stops.contains(page)) << page.toStdString() << " in " << found.stops.join(", ").toStdString();
        // The category rows one after another, as they show, whichever page is open (Tab goes round).
        const qsizetype first = found.stops.indexOf(rows.front());
        QStringList run;
        for (qsizetype i = 0; first >= 0 && i < rows.size() && !found.stops.isEmpty(); ++i)
            run << found.stops[(first + i) % found.stops.size()];
        EXPECT_EQ(run.join(", ").toStdString(), rows.join(", ").toStdString()) << found.stops.join(", ").toStdString();
    }
}

} // namespace
} // namespace pal
