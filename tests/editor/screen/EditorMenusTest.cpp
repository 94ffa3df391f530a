// Every menu the editor shows, opened as a person opens it, over a project with a block of every kind:
// the menus of the timeline's blocks and gaps, the ruler's flags, each
// inspector's menus with and without an overlay of each kind selected, and the crop window's. Every
// title shows as written: an "&" in a title is shown, never taken for the mark of a mnemonic.
#include "editor/screen/EveryRowEditor.h"
#include "editor/timeline/view/TimelineViewFixtures.h"

#include "editor/context/EditorSelection.h"
#include "editor/screen/EditorPlugInRegistry.h"
#include "editor/screen/InspectorSwitcher.h"
#include "editor/timeline/TimelineLanesView.h"
#include "editor/timeline/TimelineRulerView.h"
#include "project/Scheduler.h"
#include "support/EventLoopWait.h"
#include "support/MenuTitles.h"
#include "ui/controls/GlassMenu.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>

#include <gtest/gtest.h>

namespace pal {
namespace {

using namespace std::chrono_literals;
using pal::testing::EditorScreenFixture;

// Catches every menu as it shows, keeps its titles (its submenus' too) and closes it.
class MenuCatcher : public QObject {
public:
    MenuCatcher() { qApp->installEventFilter(this); }
    ~MenuCatcher() override { qApp->removeEventFilter(this); }

    // Where the next menus come from, for the report.
    QString opening;
    // Every title seen, as shown, and the titles whose text would show otherwise, with their menu.
    QStringList shown;
    QStringList stray;
    int menus = 0;

    void keep(const QMenu& menu)
    {
        for (const QAction* action : menu.actions()) {
            if (action->isSeparator())
                continue;
            const QString text = action->text();
            if (QString(text).remove(QStringLiteral("&&")).contains(QLatin1Char('&')))
                stray << QStringLiteral("%1: \"%2\" shows as \"%3\"").arg(opening, text, pal::testing::shownTitle(text));
            shown << pal::testing::shownTitle(text);
            if (const QMenu* sub = action->menu())
                keep(*sub);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* menu = qobject_cast<QMenu*>(watched);
        if (menu && event->type() == QEvent::Show && !qobject_cast<QMenu*>(menu->parentWidget())) {
            ++menus;
            keep(*menu);
            QTimer::singleShot(0, menu, &QMenu::close);
        }
        return false;
    }
};

void openContextMenu(QWidget& widget, QPoint at, QContextMenuEvent::Reason reason = QContextMenuEvent::Mouse)
{
    QContextMenuEvent event(reason, at, widget.mapToGlobal(at));
    QApplication::sendEvent(&widget, &event);
    pal::testing::waitFor([] { return QApplication::activePopupWidget() == nullptr; }, 10s);
}

// The timeline's shown blocks as a screen reader finds them: their names and where they are.
std::vector<std::pair<QString, QRect>> shownBlocks(timeline::TimelineLanesView& lanes)
{
    std::vector<std::pair<QString, QRect>> blocks;
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(&lanes);
    for (int i = 0; view && i < view->childCount(); ++i)
        if (QAccessibleInterface* child = view->child(i); child && !child->object())
            blocks.emplace_back(child->text(QAccessible::Name), child->rect());
    return blocks;
}

TEST(EditorMenus, EveryMenuTheEditorShowsShowsItsTitlesAsWritten)
{
    EditorScreenFixture fixture;
    RecordingProject project = timeline::testing::everyRowProject();
    // A detached track named with an "&", as a user may name one.
    std::vector<AudioTrack> tracks(project.audioTracks.begin(), project.audioTracks.end());
    tracks[1].name = "Rock & Roll";
    project.audioTracks = tracks;
    auto view = pal::testing::openEveryRowEditor(fixture, project, "Menus");
    ASSERT_GT(view->session().viewModel().duration(), 11);
    auto* panel = dynamic_cast<timeline::TimelinePanel*>(view->timelinePanel());
    ASSERT_NE(panel, nullptr);
    timeline::TimelineLanesView& lanes = panel->lanes();
    MenuCatcher menus;

    // Each shown block's menu and the gap's between the first two Clip pieces.
    const auto blocks = shownBlocks(lanes);
    ASSERT_GE(blocks.size(), 10u);
    for (const auto& [name, rect] : blocks) {
        menus.opening = name;
        openContextMenu(lanes, lanes.mapFromGlobal(rect.center()));
    }
    const auto clip = [&](int n) {
        const QString prefix = QStringLiteral("Clip piece %1,").arg(n);
        const auto found = std::ranges::find_if(blocks, [&](const auto& block) { return block.first.startsWith(prefix); });
        return found != blocks.end() ? found->second : QRect();
    };
    ASSERT_FALSE(clip(1).isNull());
    ASSERT_FALSE(clip(2).isNull());
    menus.opening = QStringLiteral("the gap");
    const int before = menus.menus;
    openContextMenu(lanes, lanes.mapFromGlobal(QPoint((clip(1).right() + clip(2).left()) / 2, clip(1).center().y())));
    EXPECT_EQ(menus.menus, before + 1) << "no menu on the gap";

    timeline::TimelineRulerView& ruler = panel->ruler();
    for (const double flag : {3.0, 8.25}) {
        menus.opening = QStringLiteral("the flag at %1 s").arg(flag);
        openContextMenu(ruler, ruler.flagRect({Uuid(), flag}).center().toPoint());
    }

    // Each inspector's menus, with nothing selected and with each overlay.
    InspectorPanel& inspectors = view->inspectorPanel();
    std::vector<SelectedID> overlays{std::nullopt};
    for (const MediaOverlay& overlay : project.mediaOverlays)
        overlays.push_back(overlay.id);
    for (const SelectedID& overlay : overlays) {
        view->session().selection().setSelected(EditorSelection::Slot::overlay, overlay);
        for (const InspectorTab tab : inspectors.offeredTabs()) {
            view->session().selection().setInspectorTab(tab);
            QCoreApplication::processEvents();
            QWidget* inspector = inspectors.inspector(tab);
            ASSERT_NE(inspector, nullptr);
            menus.opening = inspectorTabTitle(tab);
            for (GlassMenu* menu : inspector->findChildren<GlassMenu*>()) {
                menu->openMenu(GlassMenu::Opening::pointer);
                pal::testing::waitFor([] { return QApplication::activePopupWidget() == nullptr; }, 10s);
            }
            // Menus made ahead, shown from a button of their own.
            for (const QMenu* made : inspector->findChildren<QMenu*>())
                if (!qobject_cast<GlassMenu*>(made->parentWidget()))
                    menus.keep(*made);
        }
    }

    view->showCropWindow();
    ASSERT_TRUE(pal::testing::waitFor([&] { return view->cropWindow() && view->cropWindow()->isVisible(); }, 20s));
    menus.opening = QStringLiteral("the crop window");
    const auto cropMenus = view->cropWindow()->findChildren<GlassMenu*>();
    EXPECT_FALSE(cropMenus.isEmpty());
    for (GlassMenu* menu : cropMenus) {
        menu->openMenu(GlassMenu::Opening::pointer);
        pal::testing::waitFor([] { return QApplication::activePopupWidget() == nullptr; }, 10s);
    }
    view->cropWindow()->close();

    EXPECT_TRUE(menus.stray.isEmpty()) << menus.stray.join(QLatin1Char('\n')).toStdString();
    // The title with an "&" of its own was among them, whole.
    EXPECT_TRUE(menus.shown.contains(QStringLiteral("Reset All Cuts & Trims")));
    EXPECT_GE(menus.menus, 20);
}

} // namespace
} // namespace pal
