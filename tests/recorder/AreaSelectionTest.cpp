#include "recorder/area/AreaSelectionModel.h"
#include "recorder/area/AreaSelectionOverlay.h"
#include "ui/controls/ButtonStyles.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace pal {
namespace {

using Field = AreaSelectionModel::Field;
using Handle = AreaSelectionModel::Handle;
using Kind = AreaSelectionModel::DragMode::Kind;

// A selection drawn by one drag from `from` to `to`.
AreaSelectionModel drawn(QPointF from, QPointF to, QSizeF screen = {1440, 900}, double scale = 2)
{
    AreaSelectionModel model(screen, scale);
    model.dragChanged(from, to);
    model.dragEnded();
    return model;
}

TEST(AreaSelectionModel, DrawingKeepsOnlyRectanglesOfTheMinimumSize)
{
    AreaSelectionModel model = drawn({100, 100}, {400, 300});
    ASSERT_EQ(model.selection(), QRectF(100, 100, 300, 200));
    // A 15 × 200 drag replaces the old selection and leaves none.
    model.dragChanged({600, 100}, {615, 300});
    EXPECT_EQ(model.dragMode()->kind, Kind::drawingNew);
    model.dragEnded();
    EXPECT_EQ(model.selection(), std::nullopt);
    // Drawn backwards and past the screen's edge: normalised and cut to the screen.
    EXPECT_EQ(drawn({1400, 500}, {1500, 300}).selection(), QRectF(1400, 300, 40, 200));
}

TEST(AreaSelectionModel, ResizeByHandlesNeverCrossesOrLeavesTheScreen)
{
    const QRectF anchor(100, 100, 300, 200);
    AreaSelectionModel model({1440, 900}, 2);
    struct Case {
        Handle handle;
        QPointF translation;
        QRectF expected;
    };
    for (const Case& c : std::vector<Case>{
             {Handle::topLeft, {500, 400}, {380, 280, 20, 20}},      // past the bottom-right corner
             {Handle::bottomRight, {-1000, -1000}, {100, 100, 20, 20}},
             {Handle::right, {2000, 50}, {100, 100, 1340, 200}},      // stops at the screen's edge
             {Handle::top, {30, -500}, {100, 0, 300, 300}},
             {Handle::left, {10, 0}, {110, 100, 290, 200}},
         })
        EXPECT_EQ(model.resizedRect(c.handle, anchor, c.translation), c.expected) << int(c.handle);

    // Through drags: a press on the top-left handle resizes, one inside moves, one outside draws anew.
    model = drawn({100, 100}, {400, 300});
    model.dragChanged({103, 98}, {700, 600});
    EXPECT_EQ(model.dragMode(), (AreaSelectionModel::DragMode{Kind::resizing, Handle::topLeft}));
    model.dragEnded();
    EXPECT_EQ(model.selection(), QRectF(380, 280, 20, 20));
}

TEST(AreaSelectionModel, FirstHandleInOrderWinsOnASmallSelection)
{
    AreaSelectionModel model = drawn({100, 100}, {400, 300}, {1440, 900}, 1);
    model.setFocusedField(Field::width);
    model.setText(Field::width, "8");
    model.setFocusedField(std::nullopt);
    ASSERT_EQ(model.selection()->width(), 20); // a typed width keeps the minimum
    // Top-left (100, 100) and top (110, 100) both lie within 10 points of (105, 100): top-left wins.
    model.dragChanged({105, 100}, {105, 90});
    EXPECT_EQ(model.dragMode(), (AreaSelectionModel::DragMode{Kind::resizing, Handle::topLeft}));
}

TEST(AreaSelectionModel, MovingStopsAtScreenEdgesKeepingItsSize)
{
    AreaSelectionModel model = drawn({100, 100}, {400, 300});
    model.dragChanged({200, 200}, {-500, 5000});
    EXPECT_EQ(model.dragMode()->kind, Kind::moving);
    EXPECT_EQ(model.selection(), QRectF(0, 700, 300, 200));
}

TEST(AreaSelectionModel, FieldsShowPixelsAndApplyWhenFocusMoves)
{
    AreaSelectionModel model = drawn({100, 100}, {200.25, 300});
    EXPECT_EQ(model.text(Field::width), "201"); // 200.5 pixels rounds away from zero
    EXPECT_EQ(model.text(Field::x), "200");

    model.setFocusedField(Field::width);
    model.setText(Field::width, "3a8-4 0"); // only digits stay
    EXPECT_EQ(model.text(Field::width), "3840");
    EXPECT_EQ(model.selection()->width(), 100.5); // snapped to 201 pixels when the focus came in; typing applies nothing
    // While the field has the focus, a drag updates the other fields but not the focused one.
    model.dragChanged({150, 150}, {160, 150});
    model.dragEnded();
    EXPECT_EQ(model.text(Field::x), "220");
    EXPECT_EQ(model.text(Field::width), "3840");
    model.setFocusedField(Field::height);
    // 3840 pixels at scale 2 is 1920 points, cut to the room right of x = 110.
    EXPECT_EQ(model.selection()->width(), 1440 - 110);
    EXPECT_EQ(model.text(Field::width), "2660");

    model.setText(Field::height, "0"); // ignored
    model.setFocusedField(std::nullopt);
    EXPECT_EQ(model.selection()->height(), 200);
    EXPECT_EQ(model.text(Field::height), "400");

    // Focus moving in snaps to whole pixels: 100.3 points at scale 2 shows 201 and becomes 100.5.
    AreaSelectionModel snapping = drawn({0, 0}, {100.3, 50});
    snapping.setFocusedField(Field::x);
    EXPECT_DOUBLE_EQ(snapping.selection()->width(), 100.5);
}

TEST(AreaSelectionModel, InfoPanelKeepsAwayFromTheEdges)
{
    EXPECT_EQ(drawn({0, 0}, {40, 40}).panelPosition(), QPointF(190, 110));
    EXPECT_EQ(drawn({1400, 860}, {1440, 900}).panelPosition(), QPointF(1440 - 190, 900 - 110));
    EXPECT_EQ(drawn({0, 0}, {40, 40}, {300, 900}).panelPosition().x(), 300 - 190);
}

TEST(AreaSelection, AreaSourceIsGlobalInPointsAndLabelledInPixels)
{
    const AreaOverlayScreen office{nullptr, QRect(0, 0, 1512, 982), 2.0, "Office Monitor", 7, QPointF(0, 0)};
    const auto area = areaSourceFor(QRectF(0, 0, 1512, 982), office);
    ASSERT_TRUE(area);
    EXPECT_EQ(area->displayName, "3024 × 1964 on Office Monitor");
    EXPECT_EQ(area->displayID, 7u);

    const AreaOverlayScreen left{nullptr, QRect(-1280, 0, 1280, 1024), 1.0, "Left", 9, QPointF(-1280, 0)};
    const auto leftArea = areaSourceFor(QRectF(100, 50, 100.25, 40), left);
    ASSERT_TRUE(leftArea);
    EXPECT_EQ(leftArea->rect, (SourceRect{-1180, 50, 100.25, 40}));
    EXPECT_EQ(leftArea->displayName, "100 × 40 on Left");
    EXPECT_EQ(areaSourceFor(QRectF(0, 0, 100.25, 10), {nullptr, {}, 2.0, "X", 1, {}})->displayName, "201 × 20 on X");

    EXPECT_EQ(areaSourceFor(QRectF(0, 0, 100, 100), {nullptr, {}, 1.0, "Unknown", std::nullopt, {}}), std::nullopt);
}

TEST(AreaSelection, KeyScreenIsTheOneUnderThePointer)
{
    const std::vector<AreaOverlayScreen> screens{{nullptr, QRect(0, 0, 1920, 1080), 1, "A", 1, {}}, {nullptr, QRect(1920, 0, 1280, 1024), 1, "B", 2, {}}};
    EXPECT_EQ(areaSelectionKeyScreen(screens, {2000, 10}), 1u);
    EXPECT_EQ(areaSelectionKeyScreen(screens, {1919, 1079}), 0u);
    EXPECT_EQ(areaSelectionKeyScreen(screens, {1920 + 1280, 10}), 0u); // on the right edge: outside
    EXPECT_EQ(areaSelectionKeyScreen(screens, {-5, -5}), 0u);
}

std::vector<AreaOverlayScreen> twoScreens()
{
    return {{nullptr, QRect(0, 0, 800, 600), 1.0, "First", 1, QPointF(0, 0)},
            {nullptr, QRect(800, 0, 640, 480), 2.0, "Second", 2, QPointF(800, 0)}};
}

TEST(AreaSelectionController, ReportsOnceAndEndsOnEveryScreen)
{
    AreaSelectionController controller(twoScreens);
    std::vector<std::optional<AreaSource>> results;
    bool ignoredCalled = false;
    controller.beginSelection([&](std::optional<AreaSource> area) { results.push_back(area); });
    controller.beginSelection([&](std::optional<AreaSource>) { ignoredCalled = true; });
    ASSERT_EQ(controller.windows().size(), 2u);

    AreaSelectionOverlayView* second = controller.windows()[1];
    QTest::mousePress(second, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(second, QPoint(250, 200));
    QTest::mouseRelease(second, Qt::LeftButton, {}, QPoint(250, 200));
    ASSERT_TRUE(second->infoPanel()->isVisible());
    second->confirmButton()->click();

    ASSERT_EQ(results.size(), 1u);
    ASSERT_TRUE(results.front());
    EXPECT_EQ(results.front()->rect, (SourceRect{900, 100, 150, 100}));
    EXPECT_EQ(results.front()->displayName, "300 × 200 on Second");
    EXPECT_TRUE(controller.windows().empty());
    EXPECT_FALSE(controller.isSelecting());
    EXPECT_FALSE(ignoredCalled);
    controller.finishAreaSelection(std::nullopt, std::nullopt); // a second finish calls nothing
    EXPECT_EQ(results.size(), 1u);
}

TEST(AreaSelectionController, EscapeCancelsEvenWhileTypingAndANewSelectionCanStartInside)
{
    AreaSelectionController controller(twoScreens);
    std::vector<std::optional<AreaSource>> results;
    controller.beginSelection([&](std::optional<AreaSource> area) {
        results.push_back(area);
        if (results.size() == 1)
            controller.beginSelection([&](std::optional<AreaSource> next) { results.push_back(next); });
    });
    AreaSelectionOverlayView* first = controller.windows()[0];
    first->show();
    QTest::mousePress(first, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(first, QPoint(110, 110));
    QTest::mouseRelease(first, Qt::LeftButton, {}, QPoint(110, 110));
    QLineEdit* width = first->field(Field::width);
    width->setFocus();
    const QString before = width->text();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(width, &escape);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results.front(), std::nullopt);
    EXPECT_EQ(width->text(), before);
    // The completion started a new selection at once.
    EXPECT_TRUE(controller.isSelecting());
    EXPECT_EQ(controller.windows().size(), 2u);
    qobject_cast<QAbstractButton*>(controller.windows()[0]->cancelButton())->click();
    EXPECT_EQ(results.size(), 2u);
    EXPECT_EQ(results.back(), std::nullopt);
}

TEST(AreaSelectionOverlayView, AClickOrTinyMoveChangesNothing)
{
    AreaSelectionOverlayView view({800, 600}, 1, {}, nullptr, nullptr);
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(&view, QPoint(11, 10));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(11, 10));
    EXPECT_EQ(view.model().selection(), std::nullopt);
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseMove(&view, QPoint(300, 300));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(300, 300));
    const auto selection = view.model().selection();
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(600, 500)); // outside: the selection stays
    EXPECT_EQ(view.model().selection(), selection);
}

} // namespace
} // namespace pal
