#include <gtest/gtest.h>

#include <QBoxLayout>
#include <QTest>

#include <functional>

#include "ui/controls/ButtonStyles.h"
#include "ui/controls/GlassSlider.h"
#include "ui/controls/MicroLabel.h"
#include "ui/controls/PanelSection.h"
#include "ui/controls/SettingSlider.h"
#include "ui/controls/ToggleRows.h"

namespace pal {
namespace {

const QChar ellipsis(0x2026);

TEST(LongLabels, TitlesEndInAnEllipsisAndLeaveRoomForWhatFollowsThem)
{
    const QString longTitle = "Shadow softness around the camera bubble and the device frame";
    struct Case {
        const char* name;
        std::function<QWidget*()> make;
        std::function<QString(QWidget*)> shownTitle;
        // What must stay whole beside the title.
        std::function<QWidget*(QWidget*)> neighbour;
    };
    const Case cases[] = {
        {"setting toggle", [&] { return new SettingToggle(longTitle, true); },
         [](QWidget* w) { return static_cast<SettingToggle*>(w)->titleLabel()->shownText(); },
         [](QWidget* w) -> QWidget* { return static_cast<SettingToggle*>(w)->toggleSwitch(); }},
        {"setting slider",
         [&] {
             auto* row = new SettingSlider(longTitle, {0, 1}, [](double v) { return QString::number(qRound(v * 100)) + "%"; });
             row->setValue(0.35);
             return row;
         },
         [](QWidget* w) {
             for (const ElidedLabel* label : w->findChildren<ElidedLabel*>())
                 if (label->text().startsWith("Shadow"))
                     return label->shownText();
             return QString();
         },
         [](QWidget* w) -> QWidget* {
             for (ElidedLabel* label : w->findChildren<ElidedLabel*>())
                 if (label->text() == "35%")
                     return label;
             return nullptr;
         }},
        {"panel section", [&] { return new PanelSection(longTitle, nullptr, new GhostIconButton("xmark", 22, "Close")); },
         [](QWidget* w) { return w->findChild<MicroLabel*>()->shownText(); },
         [](QWidget* w) -> QWidget* { return w->findChild<GhostIconButton*>(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QWidget> widget(c.make());
        widget->resize(200, widget->sizeHint().height());
        widget->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
        EXPECT_EQ(widget->width(), 200) << "a long title does not widen its row";
        const QString shown = c.shownTitle(widget.get());
        EXPECT_TRUE(shown.endsWith(ellipsis)) << shown.toStdString();
        EXPECT_TRUE(shown.startsWith("Shadow")) << "cut at the end, whole letters only";
        QWidget* neighbour = c.neighbour(widget.get());
        ASSERT_NE(neighbour, nullptr);
        EXPECT_TRUE(QRect(QPoint(), widget->size()).contains(neighbour->geometry())) << "fully inside the row";
        EXPECT_GE(neighbour->width(), neighbour->sizeHint().width()) << "and not squeezed";
    }
}

TEST(LongLabels, ALongButtonLabelGivesWayAndKeepsItsNeighboursInTheWindow)
{
    QWidget window;
    window.setFixedWidth(300);
    auto* row = new QHBoxLayout(&window);
    row->setContentsMargins(12, 12, 12, 12);
    auto* cancel = new SecondaryButton("Cancel");
    auto* export_ = new PrimaryButton("Export the whole recording as a movie file for sharing");
    auto* settings = new GhostIconButton("gearshape", 28, "Settings");
    row->addWidget(cancel);
    row->addWidget(export_);
    row->addWidget(settings);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.width(), 300);
    for (QWidget* w : std::initializer_list<QWidget*>{cancel, export_, settings})
        EXPECT_LE(w->geometry().right(), 300 - 12) << "inside the window";
    EXPECT_EQ(cancel->shownText(), "Cancel") << "a short label stays whole";
    EXPECT_TRUE(export_->shownText().endsWith(ellipsis));
    EXPECT_TRUE(export_->shownText().startsWith("Export"));
}

TEST(LongLabels, ASymbolBesideALabelTakesItsOwnRoom)
{
    PrimaryButton plain("New Recording");
    PrimaryButton withSymbol("New Recording");
    withSymbol.setSymbol("plus");
    EXPECT_GT(withSymbol.sizeHint().width(), plain.sizeHint().width() + 12);
    withSymbol.resize(withSymbol.sizeHint());
    EXPECT_EQ(withSymbol.shownText(), "New Recording") << "whole at the size it asks for";
    withSymbol.resize(plain.sizeHint());
    EXPECT_TRUE(withSymbol.shownText().endsWith(ellipsis)) << "cut when the symbol's room is taken";
}

}  // namespace
}  // namespace pal
