// What it costs to repaint a small control that sits on a glass panel, the way the editor lays
// one out: an ambient backdrop, an ordinary container, the panel, and a 22 px icon button on it.
// Runs at twice the pixel density unless QT_SCALE_FACTOR says otherwise, on the offscreen
// platform unless QT_QPA_PLATFORM says otherwise:
//   taskset -c 2,3 build/bench/ui_glass/bench_ui_glass
#include "support/Timing.h"
#include "ui/controls/ButtonStyles.h"
#include "ui/surfaces/AmbientBackdrop.h"
#include "ui/surfaces/GlassSurfaces.h"
#include "ui/tokens/Theme.h"

#include <QApplication>
#include <QBoxLayout>
#include <QElapsedTimer>
#include <QWindow>

#include <cstdio>

namespace {

using namespace pal;

constexpr int repeats = 200;

void waitUntilExposed(QWidget& window)
{
    QElapsedTimer timer;
    timer.start();
    while (!(window.windowHandle() && window.windowHandle()->isExposed()) && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Let the first full paint and any deferred layout finish.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR"))
        qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);

    AmbientBackdrop window;
    window.resize(720, 420);
    auto* outer = new QVBoxLayout(&window);
    outer->setContentsMargins(40, 40, 40, 40);
    auto* container = new QWidget;
    outer->addWidget(container);
    auto* inner = new QVBoxLayout(container);
    inner->setContentsMargins(0, 0, 0, 0);
    auto* panel = new GlassPanel(Theme::radiusXXL, 0.82, 18);
    inner->addWidget(panel);
    auto* row = new QHBoxLayout(panel);
    auto* button = new GhostIconButton("xmark", 22, "Close");
    row->addWidget(button, 0, Qt::AlignLeft | Qt::AlignTop);
    row->addStretch(1);
    window.show();
    waitUntilExposed(window);

    const double buttonMs = bench::medianSeconds(repeats, [&] { button->repaint(); }) * 1000.0;
    const double panelMs = bench::medianSeconds(repeats, [&] { panel->repaint(); }) * 1000.0;
    std::printf("scale %.0fx, panel %dx%d, median of %d repaints\n", window.devicePixelRatioF(), panel->width(),
                panel->height(), repeats);
    std::printf("22 px button on the panel: %8.3f ms\n", buttonMs);
    std::printf("whole panel:               %8.3f ms\n", panelMs);
    return 0;
}
