#include "platform/log/AppLog.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pallastrome"));
    QApplication::setOrganizationDomain(QStringLiteral("pallastrome.app"));
    QApplication::setDesktopFileName(QStringLiteral("app.pallastrome"));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Pallastrome"));
    window.resize(1280, 800);
    window.show();

    pal::AppLog::info(pal::LogCategory::app, "Main window shown");
    return app.exec();
}
