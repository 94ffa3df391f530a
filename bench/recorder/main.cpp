// What the recorder's always-running animations cost while a recording runs: the floating
// indicator (pulsing dot, the time changing five times a second) and the shutter's halo, shown on
// screen for a while, as processor time of the whole process per second of wall time. Also the
// shutter with its window hidden, which must cost nothing.
//   bench_recorder [--seconds N]   (QT_QPA_PLATFORM=offscreen or a real X server)
#include "recorder/FakeRecordingSession.h"
#include "recorder/RecordControlView.h"
#include "recorder/RecordingIndicatorView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>

namespace {

double processSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs the event loop for `seconds`, advancing the recording's time every 0.2 s as the coordinator does.
double percentOfOneCore(pal::test::FakeRecordingSession& session, double seconds)
{
    double elapsed = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        elapsed += 0.2;
        session.setState(pal::RecordingLifecycleState{pal::RecordingLifecycleState::Recording{elapsed}});
    });
    tick.start(200);
    const double cpuBefore = processSeconds();
    QElapsedTimer wall;
    wall.start();
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
    return 100.0 * (processSeconds() - cpuBefore) / (wall.elapsed() / 1000.0);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    double seconds = 10;
    for (int index = 1; index + 1 < argc; ++index)
        if (std::strcmp(argv[index], "--seconds") == 0)
            seconds = std::atof(argv[index + 1]);

    pal::test::FakeRecordingSession session;
    session.current = pal::RecordingLifecycleState{pal::RecordingLifecycleState::Recording{0}};
    {
        pal::RecordingIndicatorView indicator(session);
        indicator.show();
        std::printf("indicator shown while recording: %.2f %% of one core\n", percentOfOneCore(session, seconds));
    }
    pal::RecordControlView::Configuration configuration;
    configuration.source = pal::test::displaySource(1);
    pal::RecordControlView control(session, configuration);
    control.show();
    std::printf("shutter shown while recording:   %.2f %% of one core\n", percentOfOneCore(session, seconds));
    control.hide();
    std::printf("shutter hidden while recording:  %.2f %% of one core\n", percentOfOneCore(session, seconds));
    return 0;
}
