#include "appstate/ShortcutKeyCatcher.h"
#include "ui/controls/ButtonStyles.h"
#include "ui/controls/GlassSlider.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace pal {
namespace {

class ShortcutKeyCatcherTest : public ::testing::Test {
protected:
    ShortcutKeyCatcherTest()
        : settings(std::filesystem::path(dir.path().toStdString()) / "settings.json")
        , store(settings)
    {
        auto* layout = new QVBoxLayout(&window);
        field = new QLineEdit(&window);
        layout->addWidget(field);
        host = new QWidget(&window);
        host->setFocusPolicy(Qt::StrongFocus);
        layout->addWidget(host);
        catcher = new ShortcutKeyCatcher(host, &store,
                                         {{ShortcutAction::cutAtPlayhead, [this] { ran.push_back("cut"); }},
                                          {ShortcutAction::undo, [this] { ran.push_back("undo"); }},
                                          {ShortcutAction::redo, [this] { ran.push_back("redo"); }},
                                          {ShortcutAction::redo, [this] { ran.push_back("second redo"); }},
                                          {ShortcutAction::viewportZoomWithScroll, [this] { ran.push_back("scroll"); }}});
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    QTemporaryDir dir;
    SettingsStore settings;
    ShortcutSettingsStore store;
    QWidget window;
    QLineEdit* field = nullptr;
    QWidget* host = nullptr;
    ShortcutKeyCatcher* catcher = nullptr;
    std::vector<std::string> ran;
};

TEST_F(ShortcutKeyCatcherTest, TextFieldsKeepTheirKeysAndMenuShortcutsLoseTheirs)
{
    field->setFocus();
    QTest::keyClick(field, Qt::Key_C);
    EXPECT_EQ(field->text(), "c");
    EXPECT_TRUE(ran.empty());

    int menuRedo = 0;
    QAction action(&window);
    action.setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    window.addAction(&action);
    QObject::connect(&action, &QAction::triggered, [&] { ++menuRedo; });
    // A menu shortcut on keys that no command uses still works: the catcher claims only its own.
    int menuOther = 0;
    QAction other(&window);
    other.setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Y));
    window.addAction(&other);
    QObject::connect(&other, &QAction::triggered, [&] { ++menuOther; });
    host->setFocus();
    QTest::keyClick(host, Qt::Key_Y, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(menuOther, 1);
    QTest::keyClick(host, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(host, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(host, Qt::Key_C);
    EXPECT_EQ(ran, (std::vector<std::string>{"redo", "undo", "cut"}));
    EXPECT_EQ(menuRedo, 0);

    // A rebinding takes effect at the next press.
    ASSERT_TRUE(store.setKeyboardBinding(KeyboardShortcutBinding("k", ShortcutModifiers{}), ShortcutAction::cutAtPlayhead));
    ran.clear();
    QTest::keyClick(host, Qt::Key_C);
    QTest::keyClick(host, Qt::Key_K);
    EXPECT_EQ(ran, std::vector<std::string>{"cut"});
}

// The editor steps its playhead with the arrows; a focused slider keeps them.
TEST_F(ShortcutKeyCatcherTest, AFocusedSliderKeepsTheArrowsItMovesBy)
{
    int stepped = 0;
    ShortcutKeyCatcher stepping(host, &store, {{ShortcutAction::stepFrameForward, [&] { ++stepped; }}});
    auto* slider = new GlassSlider({0, 10}, 4, 14, &window);
    window.layout()->addWidget(slider);
    slider->setValue(5);
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_GT(slider->value(), 5);
    EXPECT_EQ(stepped, 0);
    host->setFocus();
    QTest::keyClick(host, Qt::Key_Right);
    EXPECT_EQ(stepped, 1);
}

// Playback runs on Space; a focused button is clicked by it instead, as by Enter.
TEST_F(ShortcutKeyCatcherTest, AFocusedButtonKeepsSpaceAndEnter)
{
    int played = 0;
    ShortcutKeyCatcher playing(host, &store, {{ShortcutAction::togglePlayback, [&] { ++played; }}});
    auto* button = new SecondaryButton("Add", false, &window);
    window.layout()->addWidget(button);
    int clicks = 0;
    QObject::connect(button, &QAbstractButton::clicked, [&] { ++clicks; });
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);
    QTest::keyClick(button, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return clicks == 2; }, 5000));
    EXPECT_EQ(played, 0);
    host->setFocus();
    QTest::keyClick(host, Qt::Key_Space);
    EXPECT_EQ(played, 1);
}

TEST_F(ShortcutKeyCatcherTest, EscapeGoesToTheCancelHandlerOnlyWhenThereIsOne)
{
    int cancelled = 0;
    host->setFocus();
    QTest::keyClick(host, Qt::Key_Escape);
    EXPECT_EQ(cancelled, 0);
    catcher->setOnCancel([&] { ++cancelled; });
    QTest::keyClick(host, Qt::Key_Escape);
    EXPECT_EQ(cancelled, 1);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(cancelled, 1);
    host->setEnabled(false);
    window.setFocus();
    QTest::keyClick(&window, Qt::Key_Escape);
    QTest::keyClick(&window, Qt::Key_C);
    EXPECT_EQ(cancelled, 1);
    EXPECT_TRUE(ran.empty());
}

TEST_F(ShortcutKeyCatcherTest, AnotherWindowsKeysAreNotOurs)
{
    QWidget other;
    other.setFocusPolicy(Qt::StrongFocus);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    QTest::keyClick(&other, Qt::Key_C);
    QTest::keyClick(&other, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(ran.empty());
}

TEST(KeyBindings, KeyEventsBecomeTheStoredKeys)
{
    const auto binding = [](int key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        return bindingFromKeyEvent(event);
    };
    using M = ShortcutModifiers;
    EXPECT_EQ(binding(Qt::Key_R, Qt::MetaModifier | Qt::ShiftModifier), KeyboardShortcutBinding("r", M{M::control | M::shift}));
    EXPECT_EQ(binding(Qt::Key_Z, Qt::ControlModifier), KeyboardShortcutBinding("z", M{M::command}));
    EXPECT_EQ(binding(Qt::Key_Backspace, Qt::AltModifier), KeyboardShortcutBinding("\x7f", M{M::option}));
    EXPECT_EQ(binding(Qt::Key_Left, Qt::NoModifier)->displayText(), "←");
    EXPECT_EQ(binding(Qt::Key_F5, Qt::NoModifier)->displayText(), "F5");
    EXPECT_EQ(binding(Qt::Key_Space, Qt::NoModifier)->displayText(), "Space");
    EXPECT_EQ(binding(Qt::Key_Equal, Qt::ControlModifier), KeyboardShortcutBinding("=", M{M::command}));
    EXPECT_EQ(binding(Qt::Key_Shift, Qt::ShiftModifier), std::nullopt);
}

} // namespace
} // namespace pal
