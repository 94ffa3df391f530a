// Opening the projects screen on a recordings folder of 500 packages (project.json of about
// 20 KB each, a 1080p screen movie and, for half of them, a thumbnail picture): the scan alone,
// the time from showing the screen to its first picture (the loading state) and to its first
// paint with cards, with the main thread's own processor time until then (the machine may be
// busy with other work), the longest stall of the main thread meanwhile, the time until the pictures in view follow (cold and warm cache), and the
// cost of scrolling through the whole grid a wheel step at a time.
// Runs on the offscreen platform at one pixel per point unless QT_QPA_PLATFORM / QT_SCALE_FACTOR
// say otherwise:
//   taskset -c 2,3 build/bench/library/bench_library [packages]
#include "library/ProjectsStateViews.h"
#include "library/ScreenFixture.h"
#include "support/Timing.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QScrollBar>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>
#include <vector>

namespace {

using namespace pal;
namespace fixtures = pal::testing;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Processor time of the calling thread: what the main thread itself spent, whatever else the
// (shared) machine was doing meanwhile.
double threadCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Notes when a widget first paints.
class FirstPaint : public QObject {
public:
    FirstPaint(QWidget* widget, Clock::time_point start) : m_start(start) { widget->installEventFilter(this); }
    std::optional<double> ms() const { return m_ms; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_ms)
            m_ms = millisecondsSince(m_start);
        return false;
    }

private:
    Clock::time_point m_start;
    std::optional<double> m_ms;
};

// The longest gap between turns of the main thread's event loop while it lives.
class StallMeter {
public:
    StallMeter()
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const auto now = Clock::now();
            m_longest = std::max(m_longest, std::chrono::duration<double, std::milli>(now - m_last).count());
            m_last = now;
        });
        m_last = Clock::now();
        m_timer.start();
    }
    double longestMs() const { return m_longest; }

private:
    QTimer m_timer;
    Clock::time_point m_last;
    double m_longest = 0;
};

RecordingProject benchProject(int index)
{
    RecordingProject project = fixtures::LibraryFolder::readyProject();
    project.trimRange = {0, 60.0 + index};
    for (int i = 0; i < 40; ++i) {
        ZoomEvent zoom = project.zoomEvents.front();
        zoom.id = Uuid::random();
        zoom.start = i * 1.5;
        zoom.peak = zoom.start + 0.4;
        zoom.end = zoom.start + 1.2;
        project.zoomEvents.push_back(zoom);
    }
    const ClipSegment piece = project.clipSegments.front();
    project.clipSegments.clear();
    for (int i = 0; i < 60; ++i) {
        ClipSegment next = piece;
        next.id = Uuid::random();
        next.sourceStart = i;
        next.sourceEnd = i + 1;
        next.timelineStart = i;
        project.clipSegments.push_back(next);
    }
    return project;
}

bool makeMovie(const fs::path& file)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=s=1920x1080:r=30:d=2", "-c:v", "libx264",
                  "-pix_fmt", "yuv420p", "-g", "30", QString::fromStdString(file.string())});
    return ffmpeg.waitForFinished(120000) && ffmpeg.exitCode() == 0;
}

void fillFolder(fixtures::ScreenFixture& fixture, int count)
{
    const fs::path movie = fixture.library.root() / "screen.mov";
    if (!makeMovie(movie))
        std::fprintf(stderr, "ffmpeg could not make the screen movie; cards will show placeholders\n");
    const fs::path picture = fixture.library.root() / "thumbnail.png";
    fixtures::screenPicture({1280, 720}, 3).save(QString::fromStdString(picture.string()));
    for (int i = 0; i < count; ++i) {
        RecordingProject project = benchProject(i);
        if (i % 2)
            project.media.thumbnail.reset(); // half of them show the still frame of their movie
        const fs::path package = fixture.library.folder() / ("Recording " + std::to_string(1000 + i) + ".pallastrome");
        fs::create_directories(package);
        ProjectStore::save(project, package);
        std::error_code ec;
        fs::create_hard_link(movie, package / "screen.mov", ec);
        if (project.media.thumbnail)
            fs::create_hard_link(picture, package / "thumbnail.png", ec);
        fixtures::LibraryFolder::setModified(package, std::chrono::floor<std::chrono::seconds>(
                                                         fixtures::ScreenFixture::now - std::chrono::minutes(i)));
    }
}

bool cardsInViewHavePictures(ProjectsView& view)
{
    for (const ProjectSummary& project : view.filteredProjects())
        if (ProjectCard* card = view.grid()->cardFor(project.id); card && (card->isLoadingImage() || card->image().isNull()))
            return false;
    return true;
}

struct OpenFigures {
    double firstPaintMs = 0;
    double firstPaintCpuMs = 0;
    double loadingPaintMs = 0; // the window's first picture: the loading state, before the folder is read
    double longestStallMs = 0;
    double picturesMs = 0;
    int cards = 0;
};

OpenFigures openScreen(fixtures::ScreenFixture& fixture, StillFrameThumbnailProvider& thumbnails)
{
    ProjectsViewServices services;
    services.thumbnails = &thumbnails;
    auto view = std::make_unique<ProjectsView>(fixture.appState, fixture.appSettings, std::move(services));
    view->resize(1440, 900);
    OpenFigures figures;
    StallMeter stalls;
    const auto start = Clock::now();
    const double cpuStart = threadCpuMilliseconds();
    const FirstPaint loading(view->findChild<ProjectsLoadingState*>(), start);
    view->show();
    while (view->content() != ProjectsContent::grid || view->grid()->builtCardCount() == 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    view->repaint();
    figures.firstPaintMs = millisecondsSince(start);
    figures.firstPaintCpuMs = threadCpuMilliseconds() - cpuStart;
    figures.loadingPaintMs = loading.ms().value_or(-1);
    figures.cards = view->grid()->builtCardCount();
    while (!cardsInViewHavePictures(*view) && millisecondsSince(start) < 120000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    figures.picturesMs = millisecondsSince(start);
    figures.longestStallMs = stalls.longestMs();
    return figures;
}

void print(const char* kind, const OpenFigures& figures)
{
    std::printf("%s: window first painted (loading state):  %8.1f ms\n", kind, figures.loadingPaintMs);
    std::printf("%s: first paint with %d cards:             %8.1f ms\n", kind, figures.cards, figures.firstPaintMs);
    std::printf("%s: main-thread processor time until then:  %8.1f ms\n", kind, figures.firstPaintCpuMs);
    std::printf("%s: pictures in view follow at:            %8.1f ms\n", kind, figures.picturesMs);
    std::printf("%s: longest main-thread stall:             %8.1f ms\n", kind, figures.longestStallMs);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500;

    fixtures::ScreenFixture fixture;
    fillFolder(fixture, count);
    std::printf("%d packages, project.json %ju bytes each, scale %.0fx\n", count,
                std::uintmax_t(fs::file_size(fixture.library.folder() / "Recording 1000.pallastrome" / "project.json")),
                qApp->devicePixelRatio());

    const double scanMs = bench::medianSeconds(5, [&] { (void)ProjectLibraryModel::scan(fixture.library.folder()); }) * 1000;
    std::printf("scan of the folder (worker, median of 5):          %8.1f ms\n", scanMs);

    const fs::path cache = fixture.library.root() / "bench-cache";
    {
        StillFrameThumbnailProvider cold(cache);
        const OpenFigures figures = openScreen(fixture, cold);
        print("cold cache", figures);
    }
    {
        StillFrameThumbnailProvider warm(cache); // pictures on disk, none in memory
        const OpenFigures figures = openScreen(fixture, warm);
        print("disk cache", figures);

        // Scrolling: one wheel step (120 px) at a time through the whole grid, each step painted.
        ProjectsViewServices services;
        services.thumbnails = &warm;
        ProjectsView view(fixture.appState, fixture.appSettings, std::move(services));
        view.resize(1440, 900);
        view.show();
        while (view.content() != ProjectsContent::grid)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        QScrollBar* bar = view.grid()->verticalScrollBar();
        std::vector<double> steps;
        for (int value = 0; value <= bar->maximum(); value += 120) {
            const auto start = Clock::now();
            bar->setValue(value);
            view.grid()->viewport()->repaint();
            steps.push_back(millisecondsSince(start));
            QCoreApplication::processEvents();
        }
        std::sort(steps.begin(), steps.end());
        std::printf("scroll step + paint over %zu steps: median %.2f ms, 95th %.2f ms, max %.2f ms\n", steps.size(),
                    steps[steps.size() / 2], steps[steps.size() * 95 / 100], steps.back());
    }
    return 0;
}
