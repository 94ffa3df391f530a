// The timeline panel with the keyboard alone and through a screen reader: the transport bar's
// controls are Tab stops in the bar's order with the focus ring, each answering Space and Return
// (the zoom slider its arrows) while the editor's keys keep working; the lanes are one Tab stop
// whose arrows move the selection, whose menu opens from the keyboard, and whose blocks a screen
// reader hears by name, place and role.
#include "editor/timeline/view/TimelineViewFixtures.h"

#include "appstate/AppSettingsStore.h"
#include "editor/timeline/TimelineEditor.h"
#include "editor/timeline/TypingPopover.h"
#include "support/KeyboardWalk.h"
#include "ui/controls/FocusRing.h"
#include "ui/controls/GlassSlider.h"
#include "ui/tokens/DarkLook.h"

#include <QAccessible>

#include <gtest/gtest.h>

namespace pal::timeline::testing {
namespace {

// Three pieces, a zoom and a trim: with an edit undone, every one of the bar's controls is enabled.
RecordingProject barProject()
{
    RecordingProject project = EditorScreenFixture::recordingProject(12);
    project.trimRange = {0.5, 12};
    project.clipSegments = std::vector<ClipSegment>{piece(0, 4, 0), piece(4, 8, 4), piece(8, 12, 8)};
    project.zoomEvents = std::vector<ZoomEvent>{zoom(1, 1.5, 3, 2.0)};
    return project;
}

struct OpenBar {
    std::unique_ptr<OpenPanel> panel;
    Uuid zoomID;
};

std::shared_ptr<OpenBar> openBar()
{
    applyDarkLook(*qApp);
    auto bar = std::make_shared<OpenBar>();
    const RecordingProject project = barProject();
    bar->zoomID = project.zoomEvents.front().id;
    bar->panel = std::make_unique<OpenPanel>(project, 12);
    OpenPanel& p = *bar->panel;
    // Two edits, one undone: Undo and Redo both have something to do.
    p.document().modify([](RecordingProject& edited) { edited.recordingFlags = std::vector<RecordingFlag>{{Uuid::random(), 2}}; });
    p.document().commitCheckpoint();
    p.document().modify([](RecordingProject& edited) { edited.recordingFlags = std::vector<RecordingFlag>{}; });
    p.document().commitCheckpoint();
    p.document().undo();
    p.selection().setSelected(EditorSelection::Slot::zoom, bar->zoomID);
    p.panel->zoom().setZoomLevel(2.0);
    p.model().seek(6);
    EXPECT_TRUE(p.waitUntil([&] { return p.model().currentTime() == 6; }));
    p.settle();
    return bar;
}

const QStringList barOrder{"Undo",
                           "Redo",
                           "Delete",
                           "Clear Trim",
                           "Cut",
                           "Back 5 seconds",
                           "Jump to start",
                           "Play",
                           "Jump to end",
                           "Forward 5 seconds",
                           "Zoom timeline out",
                           "Timeline zoom",
                           "Zoom timeline in",
                           "Fit the full timeline"};

TEST(TransportKeyboard, TheBarsControlsAreTabStopsInTheirOrderEachWithTheRing)
{
    auto bar = openBar();
    QWidget& window = *bar->panel->window;
    test::startWithoutFocus(window);
    QStringList stops;
    QStringList withoutRing;
    test::walkTabStops(window, [&](QWidget* stop, const QImage& before, const QImage& after) {
        stops << test::controlName(stop);
        if (test::newRingPixels(window, stop, before, after) < test::minimumRingPixels)
            withoutRing << test::controlName(stop);
    });
    ASSERT_GE(stops.size(), barOrder.size()) << stops.join(", ").toStdString();
    EXPECT_EQ(stops.mid(0, barOrder.size()), barOrder) << stops.join(", ").toStdString();
    EXPECT_TRUE(stops.contains("Timeline")) << "the lanes are one Tab stop: " << stops.join(", ").toStdString();
    EXPECT_EQ(stops.count("Timeline"), 1);
    EXPECT_TRUE(withoutRing.isEmpty()) << withoutRing.join(", ").toStdString();
}

TEST(TransportKeyboard, SpaceAndReturnSetOffEveryControlAndTheSliderMovesWithTheArrows)
{
    struct Case {
        const char* stop;
        std::vector<Qt::Key> keys;
        std::function<bool(OpenBar&)> acted;
    };
    const auto time = [](OpenBar& b) { return b.panel->model().currentTime(); };
    const auto level = [](OpenBar& b) { return b.panel->panel->zoom().zoomLevel(); };
    const Case cases[] = {
        {"Undo", {Qt::Key_Space, Qt::Key_Return}, [](OpenBar& b) { return !b.panel->document().canUndo(); }},
        {"Redo", {Qt::Key_Space, Qt::Key_Return}, [](OpenBar& b) { return !b.panel->document().canRedo(); }},
        {"Delete", {Qt::Key_Space, Qt::Key_Return}, [](OpenBar& b) { return b.panel->project().zoomEvents.empty(); }},
        {"Clear Trim", {Qt::Key_Space, Qt::Key_Return}, [](OpenBar& b) { return b.panel->project().trimRange.start == 0; }},
        {"Cut", {Qt::Key_Space, Qt::Key_Return}, [](OpenBar& b) { return b.panel->panel->isCutToolActive(); }},
        {"Back 5 seconds", {Qt::Key_Space, Qt::Key_Return}, [time](OpenBar& b) { return time(b) < 1.5; }},
        {"Jump to start", {Qt::Key_Space, Qt::Key_Return}, [time](OpenBar& b) { return time(b) == 0; }},
        {"Play", {Qt::Key_Space, Qt::Key_Return}, [](OpenBar& b) { return b.panel->model().isPlaying(); }},
        {"Jump to end", {Qt::Key_Space, Qt::Key_Return}, [time](OpenBar& b) { return time(b) > 10; }},
        {"Forward 5 seconds", {Qt::Key_Space, Qt::Key_Return}, [time](OpenBar& b) { return time(b) > 10; }},
        {"Zoom timeline out", {Qt::Key_Space, Qt::Key_Return}, [level](OpenBar& b) { return level(b) < 2.0; }},
        {"Timeline zoom", {Qt::Key_Right}, [level](OpenBar& b) { return level(b) > 2.0; }},
        {"Timeline zoom", {Qt::Key_Left}, [level](OpenBar& b) { return level(b) < 2.0; }},
        {"Zoom timeline in", {Qt::Key_Space, Qt::Key_Return}, [level](OpenBar& b) { return level(b) > 2.0; }},
        {"Fit the full timeline", {Qt::Key_Space, Qt::Key_Return}, [level](OpenBar& b) { return level(b) == 1.0; }},
    };
    for (const Case& c : cases) {
        for (const Qt::Key key : c.keys) {
            SCOPED_TRACE(std::string(c.stop) + ": " + QTest::toString(key));
            auto bar = openBar();
            QWidget& window = *bar->panel->window;
            test::startWithoutFocus(window);
            const int index = barOrder.indexOf(QString::fromLatin1(c.stop));
            for (int tab = 0; tab <= index; ++tab)
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_Tab);
            QWidget* focused = QApplication::focusWidget();
            ASSERT_EQ(test::controlName(focused), QString::fromLatin1(c.stop));
            EXPECT_FALSE(c.acted(*bar)) << "acted before the key";
            QTest::keyClick(focused, key);
            EXPECT_TRUE(bar->panel->waitUntil([&] { return c.acted(*bar); }, 10s));
        }
    }
}

TEST(TransportKeyboard, TheEditorsKeysKeepWorkingWhileABarControlHasTheFocus)
{
    auto bar = openBar();
    OpenPanel& p = *bar->panel;
    TimelineTransportBar& transport = p.panel->transportBar();
    transport.jumpToStartButton().setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(showsFocusRing(transport.jumpToStartButton()) || QApplication::focusWidget() == &transport.jumpToStartButton());

    // Cut at the playhead (C), then its undo (Ctrl+Z), with the focus on a button.
    QTest::keyClick(&transport.jumpToStartButton(), Qt::Key_C);
    EXPECT_EQ(p.project().clipSegments.size(), 4u) << "C cut the piece under the playhead";
    // One second on (Shift+Right) and back (Shift+Left).
    QTest::keyClick(&transport.jumpToStartButton(), Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_TRUE(p.waitUntil([&] { return std::abs(p.model().currentTime() - 7) < 1e-9; }));
    QTest::keyClick(&transport.jumpToStartButton(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(p.project().clipSegments.size(), 3u) << "Ctrl+Z undid the cut";
    EXPECT_EQ(QApplication::focusWidget(), &transport.jumpToStartButton()) << "the keys left the focus where it was";
    EXPECT_EQ(p.model().currentTime(), 7) << "the button's own Space and Return were not pressed";
}

// --- The lanes ------------------------------------------------------------------------------------

struct OpenLanes {
    std::unique_ptr<OpenPanel> panel;
    RecordingProject project;
};

// Every row but Typing, whose block opens a popover when selected: the Clip row is the top one.
std::unique_ptr<OpenLanes> openLanes()
{
    applyDarkLook(*qApp);
    auto lanes = std::make_unique<OpenLanes>();
    lanes->project = everyRowProject();
    lanes->project.typingSuggestions = std::vector<TypingSuggestion>{};
    // The camera's own pieces, written out as a first edit of the row would.
    lanes->project.cameraSegments = std::vector<ClipSegment>{piece(0, 4, 0), piece(5, 8, 6), piece(8, 12, 9, 2.0)};
    lanes->panel = std::make_unique<OpenPanel>(lanes->project, 12, withKeys(EditorScreenFixture::loaded(lanes->project), {1, 5, 9}), 900);
    return lanes;
}

// Tab from the start of the window until the lanes have the focus.
bool tabToLanes(OpenPanel& p)
{
    test::startWithoutFocus(*p.window);
    for (int i = 0; i < 60; ++i) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : p.window.get(), Qt::Key_Tab);
        QCoreApplication::processEvents();
        if (QApplication::focusWidget() == &p.lanes())
            return true;
    }
    return false;
}

void press(OpenPanel& p, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(&p.lanes(), key, modifiers);
    p.settle();
}

std::optional<Uuid> selected(OpenPanel& p, EditorSelection::Slot slot) { return p.selection().selected(slot); }

// The accent pixels round the selected block in a picture of the window.
int ringPixelsRoundSelection(OpenPanel& p)
{
    const auto selection = p.lanes().keyboardSelection();
    if (!selection)
        return 0;
    const QImage shot = p.window->grab().toImage();
    const QRect block = selection->rect.toAlignedRect().translated(p.lanes().mapTo(p.window.get(), QPoint(0, 0)));
    int ring = 0;
    const qreal ratio = shot.devicePixelRatio();
    for (const QRect edge : {QRect(block.left() - 6, block.top() - 6, block.width() + 12, 6),
                             QRect(block.left() - 6, block.bottom(), block.width() + 12, 6)}) {
        for (int y = edge.top(); y <= edge.bottom(); ++y)
            for (int x = edge.left(); x <= edge.right(); ++x) {
                const QPoint pixel = (QPointF(x, y) * ratio).toPoint();
                if (shot.rect().contains(pixel) && test::isRingColour(shot.pixel(pixel)))
                    ++ring;
            }
    }
    return ring;
}

TEST(TimelineKeyboard, TheArrowsMoveTheSelectionAlongARowAndBetweenRowsWithTheRingRoundIt)
{
    auto open = openLanes();
    OpenPanel& p = *open->panel;
    const std::vector<ClipSegment> pieces(open->project.clipSegments.begin(), open->project.clipSegments.end());
    ASSERT_TRUE(tabToLanes(p));
    EXPECT_TRUE(showsFocusRing(p.lanes()));

    // Down with nothing selected: the top row's piece under the playhead (at 0).
    press(p, Qt::Key_Down);
    EXPECT_EQ(selected(p, EditorSelection::Slot::clipPiece), pieces[0].id);
    EXPECT_GT(ringPixelsRoundSelection(p), 40) << "the ring goes round the selected piece";
    press(p, Qt::Key_Right);
    EXPECT_EQ(selected(p, EditorSelection::Slot::clipPiece), pieces[1].id);
    press(p, Qt::Key_Right);
    press(p, Qt::Key_Right);
    EXPECT_EQ(selected(p, EditorSelection::Slot::clipPiece), pieces[2].id) << "the last piece stays selected";
    EXPECT_GT(ringPixelsRoundSelection(p), 40);
    press(p, Qt::Key_Left);
    EXPECT_EQ(selected(p, EditorSelection::Slot::clipPiece), pieces[1].id);

    // Down leaves the Clip row for the next row's block under the same place; Up comes back to the
    // piece it left.
    const std::size_t clipRow = p.lanes().keyboardSelection()->row;
    press(p, Qt::Key_Down);
    EXPECT_FALSE(selected(p, EditorSelection::Slot::clipPiece).has_value());
    ASSERT_TRUE(p.lanes().keyboardSelection().has_value());
    EXPECT_GT(p.lanes().keyboardSelection()->row, clipRow);
    press(p, Qt::Key_Up);
    EXPECT_EQ(selected(p, EditorSelection::Slot::clipPiece), pieces[1].id);
    // On down, row after row, to a zoom.
    for (int i = 0; i < 8 && !selected(p, EditorSelection::Slot::zoom); ++i)
        press(p, Qt::Key_Down);
    ASSERT_TRUE(selected(p, EditorSelection::Slot::zoom).has_value());
    EXPECT_GT(ringPixelsRoundSelection(p), 40);
    const auto zoomSelected = selected(p, EditorSelection::Slot::zoom);

    // Shift and Ctrl with the arrows still move the playhead; the selection stays.
    const double before = p.model().currentTime();
    press(p, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_TRUE(p.waitUntil([&] { return p.model().currentTime() == before + 1; }));
    EXPECT_EQ(selected(p, EditorSelection::Slot::zoom), zoomSelected);
}

// Opens the selected block's menu with `key` and walks it with the keyboard: `keys` are pressed on
// whichever menu is open; the titles of the first menu come back.
QStringList walkMenu(OpenPanel& p, Qt::Key key, Qt::KeyboardModifiers modifiers, std::vector<Qt::Key> keys)
{
    QStringList titles;
    bool opened = false;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        opened = true;
        for (QAction* action : menu->actions())
            titles << (action->isSeparator() ? QStringLiteral("---") : action->text());
        for (const Qt::Key each : keys) {
            auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (each == keys.back() && open && open->activeAction())
                titles << QStringLiteral("chosen: ") + open->activeAction()->text();
            QTest::keyClick(QApplication::activePopupWidget(), each);
            QCoreApplication::processEvents();
        }
        // Whatever is still open closes.
        while (QWidget* open = QApplication::activePopupWidget())
            open->close();
    });
    QTest::keyClick(&p.lanes(), key, modifiers);
    p.settle();
    EXPECT_TRUE(opened) << "no menu opened";
    return titles;
}

TEST(TimelineKeyboard, AnEditByKeysAloneSplitSelectTwiceAsFastFromTheMenuAndUndo)
{
    for (const auto& [name, key, modifiers] :
         std::vector<std::tuple<const char*, Qt::Key, Qt::KeyboardModifiers>>{{"Shift+F10", Qt::Key_F10, Qt::ShiftModifier},
                                                                              {"Menu key", Qt::Key_Menu, Qt::NoModifier}}) {
        SCOPED_TRACE(name);
        auto open = openLanes();
        OpenPanel& p = *open->panel;
        p.model().seek(2);
        ASSERT_TRUE(p.waitUntil([&] { return p.model().currentTime() == 2; }));
        ASSERT_TRUE(tabToLanes(p));
        press(p, Qt::Key_C); // cut at the playhead: the first piece in two
        ASSERT_EQ(p.project().clipSegments.size(), 4u);
        // The cut's undo step closes after its pause.
        p.clock.advance(1s);
        p.settle();
        // The cut selected the left half; Right goes to the second piece.
        press(p, Qt::Key_Right);
        const auto second = selected(p, EditorSelection::Slot::clipPiece);
        ASSERT_TRUE(second.has_value());
        EXPECT_EQ(p.project().clipSegments[1].id, *second);

        // Down to Speed ▸, Right into it (its first item ready), down to 2× and Return.
        const QStringList titles = walkMenu(p, key, modifiers,
                                            {Qt::Key_Down, Qt::Key_Right, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down,
                                             Qt::Key_Down, Qt::Key_Return});
        EXPECT_EQ(titles.value(0), "Speed") << titles.join(", ").toStdString();
        EXPECT_TRUE(titles.contains("Ripple Delete"));
        EXPECT_EQ(titles.back(), QStringLiteral("chosen: 2\u00d7")) << titles.join(", ").toStdString();
        const auto piece = std::ranges::find(p.project().clipSegments, *second, &ClipSegment::id);
        ASSERT_NE(piece, p.project().clipSegments.end());
        EXPECT_EQ(piece->speed, 2.0);

        QTest::keyClick(&p.lanes(), Qt::Key_Z, Qt::ControlModifier);
        p.settle();
        const auto undone = std::ranges::find(p.project().clipSegments, *second, &ClipSegment::id);
        ASSERT_NE(undone, p.project().clipSegments.end());
        EXPECT_EQ(undone->speed, 1.0) << "Ctrl+Z took the speed back";
        EXPECT_EQ(QApplication::focusWidget(), &p.lanes()) << "the lanes keep the focus through the menu";
    }
}

TEST(TimelineKeyboard, DeleteTakesTheSelectedBlockAwayAsItsMenuSays)
{
    struct Case {
        const char* name;
        int downs; // from the top row with nothing selected
        std::function<std::size_t(const RecordingProject&)> count;
    };
    const Case cases[] = {
        {"a Clip piece (ripple, the bar's delete)", 1, [](const RecordingProject& r) { return r.clipSegments.size(); }},
        {"a Camera piece (its menu's Delete This Piece)", 2, [](const RecordingProject& r) { return r.cameraSegments.size(); }},
    };
    for (const Case& c : cases) {
        for (const Qt::Key key : {Qt::Key_Delete, Qt::Key_Backspace}) {
            SCOPED_TRACE(std::string(c.name) + ": " + QTest::toString(key));
            auto open = openLanes();
            OpenPanel& p = *open->panel;
            ASSERT_TRUE(tabToLanes(p));
            for (int i = 0; i < c.downs; ++i)
                press(p, Qt::Key_Down);
            // The camera row's pieces are written out at the first edit: count what the row showed.
            press(p, Qt::Key_Right);
            const std::size_t shown = p.lanes().accessibleItems().size();
            const std::size_t before = std::max<std::size_t>(c.count(p.project()), 0);
            press(p, key);
            EXPECT_LT(p.lanes().accessibleItems().size(), shown) << "a block went";
            if (before > 0)
                EXPECT_LT(c.count(p.project()), before);
        }
    }
}

// A typing block opens its popover when the arrows reach it, and the popover takes the keys; once
// Escape has dismissed it (which clears the selection) the arrows go on from that block, along its
// row and down to the Clip row, instead of landing on it again.
TEST(TimelineKeyboard, TheArrowsGoOnPastATypingBlockWhosePopoverWasDismissed)
{
    applyDarkLook(*qApp);
    RecordingProject project = everyRowProject();
    TypingSuggestion later;
    later.id = Uuid::random();
    later.start = 6.2;
    later.end = 7.4;
    std::vector<TypingSuggestion> typing(project.typingSuggestions.begin(), project.typingSuggestions.end());
    const Uuid first = typing.front().id;
    typing.push_back(later);
    project.typingSuggestions = typing;
    // With the program's own editing, which owns the popover.
    OpenPanel p(project, 12, withKeys(EditorScreenFixture::loaded(project), {1, 5, 9}), 900, makeTimelineEditing);
    auto* found = p.panel->findChild<TimelineEditor*>();
    ASSERT_NE(found, nullptr);
    TimelineEditor& editor = *found;
    ASSERT_EQ(p.rowOf(RowKind::typing), 0u) << "the Typing row is the top one";
    ASSERT_TRUE(tabToLanes(p));

    const auto dismiss = [&] {
        TypingPopover* popover = editor.typingPopover();
        if (!popover || !popover->isVisible())
            return false;
        QTest::keyClick(popover, Qt::Key_Escape);
        p.settle();
        return !popover->isVisible() && QApplication::focusWidget() == &p.lanes();
    };
    const auto showsPopoverFor = [&](const Uuid& id) {
        return editor.selectedTypingSuggestionID() == id && editor.typingPopover() && editor.typingPopover()->isVisible();
    };

    press(p, Qt::Key_Down);
    EXPECT_TRUE(showsPopoverFor(first));
    ASSERT_TRUE(dismiss());
    EXPECT_FALSE(editor.selectedTypingSuggestionID().has_value());

    // Along the row: the next typing block, then back to the first.
    press(p, Qt::Key_Right);
    EXPECT_TRUE(showsPopoverFor(later.id));
    ASSERT_TRUE(dismiss());
    press(p, Qt::Key_Left);
    EXPECT_TRUE(showsPopoverFor(first));
    ASSERT_TRUE(dismiss());

    // Down: the Clip piece under the first typing block, with no popover open.
    press(p, Qt::Key_Down);
    EXPECT_EQ(selected(p, EditorSelection::Slot::clipPiece), p.project().clipSegments.begin()->id);
    EXPECT_FALSE(editor.typingPopover() && editor.typingPopover()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), &p.lanes());
}

// --- What a screen reader hears -------------------------------------------------------------------

struct Heard {
    QString name;
    QAccessible::Role role;
};

std::vector<Heard> heardItems(TimelineLanesView& lanes)
{
    std::vector<Heard> heard;
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(&lanes);
    for (int i = 0; view && i < view->childCount(); ++i)
        if (QAccessibleInterface* child = view->child(i); child && !child->object())
            heard.push_back({child->text(QAccessible::Name), child->role()});
    return heard;
}

bool hears(const std::vector<Heard>& heard, const QString& name, QAccessible::Role role)
{
    return std::ranges::any_of(heard, [&](const Heard& h) { return h.name == name && h.role == role; });
}

QString names(const std::vector<Heard>& heard)
{
    QStringList all;
    for (const Heard& h : heard)
        all << h.name;
    return all.join(QStringLiteral(" | "));
}

TEST(TimelineScreenReader, EachShownBlockIsAnItemNamedWhatAndWhereAndThePlayheadReadsItsTime)
{
    auto open = openLanes();
    OpenPanel& p = *open->panel;
    p.model().seek(4.25);
    ASSERT_TRUE(p.waitUntil([&] { return p.model().currentTime() == 4.25; }));
    p.settle();
    const std::vector<Heard> heard = heardItems(p.lanes());
    struct Expected {
        const char* name;
        QAccessible::Role role;
    };
    const Expected expected[] = {
        {"Clip piece 1, 0:00 to 0:04, 1\u00d7", QAccessible::ListItem},
        {"Clip piece 2, 0:06 to 0:09, 1\u00d7", QAccessible::ListItem},
        {"Clip piece 3, 0:09 to 0:11, 2\u00d7", QAccessible::ListItem},
        {"Zoom 2.0\u00d7, 0:01 to 0:03", QAccessible::ListItem},
        {"Zoom 1.5\u00d7, 0:07 to 0:09", QAccessible::ListItem},
        {"Soft Piano piece 1, 0:00 to 0:05", QAccessible::ListItem},
        {"Overlay shot.png, 0:00 to 0:03", QAccessible::ListItem},
        {"Overlay Welcome aboard, 0:02 to 0:05", QAccessible::ListItem},
        {"Overlay Clip.MOV, 0:07 to 0:10", QAccessible::ListItem},
        {"Playhead, 00:04.25", QAccessible::StaticText},
    };
    for (const Expected& e : expected)
        EXPECT_TRUE(hears(heard, QString::fromUtf8(e.name), e.role)) << e.name << " in " << names(heard).toStdString();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&p.lanes())->role(), QAccessible::List);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&p.lanes())->text(QAccessible::Name), "Timeline");

    // Selecting a piece shows in its item's state.
    p.selection().setSelected(EditorSelection::Slot::clipPiece, open->project.clipSegments[1].id);
    p.settle();
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(&p.lanes());
    bool found = false;
    for (int i = 0; i < view->childCount(); ++i) {
        QAccessibleInterface* child = view->child(i);
        if (child && child->text(QAccessible::Name).startsWith("Clip piece 2")) {
            found = true;
            EXPECT_TRUE(child->state().selected);
        }
    }
    EXPECT_TRUE(found);
}

TEST(TimelineScreenReader, OnlyTheBlocksInSightAreItemsAsTheStripScrolls)
{
    auto open = openLanes();
    OpenPanel& p = *open->panel;
    p.panel->zoom().setZoomLevel(4);
    p.settle();
    const QString first = QString::fromUtf8("Clip piece 1, 0:00 to 0:04, 1\u00d7");
    const QString last = QString::fromUtf8("Clip piece 3, 0:09 to 0:11, 2\u00d7");
    std::vector<Heard> heard = heardItems(p.lanes());
    EXPECT_TRUE(hears(heard, first, QAccessible::ListItem)) << names(heard).toStdString();
    EXPECT_FALSE(hears(heard, last, QAccessible::ListItem)) << names(heard).toStdString();

    p.panel->stripScrollBar().setValue(p.panel->stripScrollBar().maximum());
    p.settle();
    heard = heardItems(p.lanes());
    EXPECT_FALSE(hears(heard, first, QAccessible::ListItem)) << names(heard).toStdString();
    EXPECT_TRUE(hears(heard, last, QAccessible::ListItem)) << names(heard).toStdString();
}

TEST(TimelineKeyboard, ABlockSelectedOutOfSightScrollsIntoIt)
{
    auto open = openLanes();
    OpenPanel& p = *open->panel;
    p.panel->zoom().setZoomLevel(4);
    p.settle();
    ASSERT_TRUE(tabToLanes(p));
    press(p, Qt::Key_Down);
    for (int i = 0; i < 3; ++i)
        press(p, Qt::Key_Right);
    EXPECT_EQ(selected(p, EditorSelection::Slot::clipPiece), open->project.clipSegments[2].id);
    const auto selection = p.lanes().keyboardSelection();
    ASSERT_TRUE(selection.has_value());
    EXPECT_TRUE(QRectF(p.lanes().rect()).intersects(selection->rect)) << "the strip scrolled to the piece";
    EXPECT_TRUE(hears(heardItems(p.lanes()), QString::fromUtf8("Clip piece 3, 0:09 to 0:11, 2\u00d7"), QAccessible::ListItem));
}

} // namespace
} // namespace pal::timeline::testing
