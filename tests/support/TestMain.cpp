// Runs the GoogleTest cases inside the Qt application object that the linked test needs.
#include <gtest/gtest.h>

#if defined(PAL_TEST_APP_WIDGETS)
#include <QApplication>
using TestApplication = QApplication;
#elif defined(PAL_TEST_APP_GUI)
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char** argv)
{
#if defined(PAL_TEST_APP_WIDGETS) || defined(PAL_TEST_APP_GUI)
    // Widget tests need no real display unless their folder asks for one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    ::testing::InitGoogleTest(&argc, argv);
    TestApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
