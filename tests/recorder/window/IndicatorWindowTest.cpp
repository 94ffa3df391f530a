#include "recorder/FakeRecordingSession.h"
#include "recorder/RecordingIndicatorView.h"
#include "support/XTestInput.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

namespace pal {
namespace {

QString xprop(WId window)
{
    QProcess process;
    process.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window)});
    EXPECT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// The indicator of a recording under way, in its window as the application shows it.
struct IndicatorOnScreen {
    test::FakeRecordingSession session;
    RecordingIndicatorView indicator{session};

    IndicatorOnScreen()
    {
        session.setState(RecordingLifecycleState{RecordingLifecycleState::Recording{42}});
        configureRecordingIndicatorWindow(&indicator);
        placeRecordingIndicator(&indicator);
        indicator.show();
    }
};

TEST(IndicatorWindow, FloatsAboveOnEveryDesktopWithoutDecorationsOrFocus)
{
    IndicatorOnScreen shown;
    RecordingIndicatorView& indicator = shown.indicator;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&indicator));

    const QString properties = xprop(indicator.winId());
    SCOPED_TRACE(properties.toStdString());
    for (const char* state : {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER",
                              "_NET_WM_STATE_STICKY"})
        EXPECT_TRUE(properties.contains(QLatin1String(state))) << state;
    EXPECT_TRUE(properties.contains(QStringLiteral("_NET_WM_DESKTOP(CARDINAL) = 4294967295")));
    // Motif hints with decorations 0: no title bar, border or window buttons.
    EXPECT_TRUE(properties.contains(QRegularExpression(QStringLiteral("_MOTIF_WM_HINTS\\(_MOTIF_WM_HINTS\\) = 0x[0-9a-f]+, 0x[0-9a-f]+, 0x0,"))));
    EXPECT_TRUE(properties.contains(QStringLiteral("Client accepts input or input focus: False")));
    EXPECT_TRUE(properties.contains(QStringLiteral("WM_NAME(UTF8_STRING) = \"Recording\"")));

    // At the top centre of the screen.
    const QRect screen = indicator.screen()->availableGeometry();
    EXPECT_NEAR(indicator.geometry().center().x(), screen.center().x(), 1);
    EXPECT_LT(indicator.geometry().top() - screen.top(), 40);
}

TEST(IndicatorWindow, ItsTooltipsShowWhileAnotherWindowIsActive)
{
    QWidget other;
    other.setWindowTitle(QStringLiteral("Another window"));
    other.resize(300, 200);
    other.move(40, 300);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));

    IndicatorOnScreen shown;
    RecordingIndicatorView& indicator = shown.indicator;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&indicator));
    EXPECT_FALSE(indicator.isActiveWindow()) << "the indicator never takes focus";

    // Its buttons show once the indicator has laid out the recording's state.
    QAbstractButton* button = nullptr;
    (void)QTest::qWaitFor([&] {
        for (QAbstractButton* candidate : indicator.findChildren<QAbstractButton*>())
            if (candidate->isVisible() && !candidate->toolTip().isEmpty())
                button = candidate;
        return button != nullptr;
    }, 20000);
    ASSERT_NE(button, nullptr);
    test::XTestInput input;
    const QPoint centre = button->mapToGlobal(button->rect().center());
    input.movePointer(centre.x() - 3, centre.y());
    input.movePointer(centre.x(), centre.y());
    EXPECT_TRUE(QTest::qWaitFor([&] { return QToolTip::isVisible() && QToolTip::text() == button->toolTip(); }, 10000))
        << "the tooltip \"" << button->toolTip().toStdString() << "\" shows";
    input.movePointer(0, 0);
}

} // namespace
} // namespace pal
