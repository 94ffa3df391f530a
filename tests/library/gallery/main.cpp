// Writes pictures of the projects screen in its states into the folder given on the command line:
// no projects, one, thirty (with damaged and recovered ones and a card under the pointer), the
// selection bar, the rename sheet with its error line, loading, the load error and no match.
// "--scale 2" draws them at twice the pixel density. Exits non-zero when a picture is missing.

#include "library/ScreenFixture.h"

#include "library/ProjectsHeader.h"
#include "library/RenameProjectSheet.h"
#include "support/GalleryShots.h"
#include "project/ProjectStore.h"
#include "ui/tokens/DarkLook.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMouseEvent>
#include <QCoroTimer>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QPromise>
#include <QTimer>

#include <cstring>
#include <deque>
#include <functional>

namespace {

using namespace pal;
using namespace std::chrono;
using pal::testing::ScreenFixture;
namespace fixtures = pal::testing;

constexpr QSize windowSize{1280, 820};

// The screen of a fixture, shown at the window size and settled.
std::unique_ptr<ProjectsView> shown(ScreenFixture& fixture)
{
    auto view = fixture.makeView();
    view->resize(windowSize);
    view->show();
    if (!QTest::qWaitForWindowExposed(view.get()) || !ScreenFixture::settle(*view))
        qWarning("the screen did not settle");
    return view;
}

void addThirty(ScreenFixture& f)
{
    const char* names[] = {"Product walkthrough", "Bug report: export stalls at 99%", "Onboarding tour",
                           "Release notes 4.2", "Weekly demo", "Checkout flow", "Keyboard shortcuts tips",
                           "Design review", "Support reply for Ana", "Settings window pass", "Timeline trimming",
                           "Launch teaser", "Dark mode check", "Crash repro on Wayland", "Plugin install guide",
                           "Sprint 31 review", "Customer interview notes", "Pricing page", "Migration how-to",
                           "Accessibility audit", "Team standup", "Zoom and cursor test", "Camera bubble test",
                           "Long name for a project that goes on and on past the card", "Benchmarks",
                           "Mobile app preview", "Sales deck narration", "Tutorial part 2", "Tutorial part 1"};
    const SourceMetadata sources[] = {{1920, 1080, 60}, {2560, 1440, 30}, {1280, 720, 30}, {3024, 1964, 60}};
    int index = 0;
    for (const char* name : names) {
        const auto source = sources[index % 4];
        f.addProject(name, index, minutes(37) + hours(5 * index), source, 20 + 47.3 * index);
        ++index;
    }
    // One finished after an interruption, one left broken with its recovery manifest.
    RecordingProject recovered = fixtures::LibraryFolder::readyProject();
    recovered.recoveryInfo = ProjectRecoveryInfo{ScreenFixture::now, "Interrupted recording"};
    const auto recoveredPackage = f.library.addPackage("Recovered after a crash.pallastrome", recovered);
    fixtures::screenPicture({640, 360}, 7).save(QString::fromStdString((recoveredPackage / "thumbnail.png").string()));
    fixtures::LibraryFolder::setModified(recoveredPackage, floor<seconds>(ScreenFixture::now - minutes(3)));
    const auto broken = f.library.folder() / "Interrupted recording.pallastrome";
    std::filesystem::create_directories(broken);
    fixtures::LibraryFolder::writeFile(broken / "recovery.json", "{}");
    fixtures::LibraryFolder::setModified(broken, floor<seconds>(ScreenFixture::now - hours(2)));
}

// Pictures that never arrive: the cards show they are still loading.
class PicturesOnTheirWay : public ProjectThumbnailProvider {
public:
    std::optional<QImage> cachedThumbnail(const ProjectThumbnailRequest&) override { return std::nullopt; }
    QFuture<std::optional<QImage>> thumbnail(const ProjectThumbnailRequest&, std::stop_token) override
    {
        m_promises.emplace_back();
        m_promises.back().start();
        return m_promises.back().future();
    }

private:
    std::deque<QPromise<std::optional<QImage>>> m_promises;
};

void hoverCard(ProjectsView& view, int index)
{
    const auto projects = view.filteredProjects();
    if (index >= int(projects.size()))
        return;
    if (ProjectCard* card = view.grid()->cardFor(projects[std::size_t(index)].id)) {
        const QPointF at = card->cardRect().center();
        QMouseEvent move(QEvent::MouseMove, at, card->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(card, &move);
        QTest::qWait(800);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QString folder;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--scale") == 0 && i + 1 < argc) {
            qputenv("QT_SCALE_FACTOR", argv[++i]);
        } else {
            folder = QString::fromLocal8Bit(argv[i]);
        }
    }
    if (folder.isEmpty()) {
        qWarning("usage: library_gallery [--scale N] <folder>");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    applyDarkLook(app);
    test::GalleryShots shots(folder);
    int failures = 0;
    const auto write = [&](QWidget& window, const char* name) { shots.take(window, QString::fromLatin1(name)); };

    {
        ScreenFixture f;
        auto view = shown(f);
        write(*view, "projects-0");
    }
    {
        ScreenFixture f;
        f.addProject("Product walkthrough", 3, minutes(42));
        auto view = shown(f);
        write(*view, "projects-1");
    }
    {
        ScreenFixture f;
        addThirty(f);
        auto view = shown(f);
        hoverCard(*view, 1);
        write(*view, "projects-30");

        // Scrolled to the end: the cards made on the way load their pictures too.
        view->grid()->verticalScrollBar()->setValue(view->grid()->verticalScrollBar()->maximum());
        ScreenFixture::settle(*view);
        write(*view, "projects-30-scrolled");
        view->grid()->verticalScrollBar()->setValue(0);

        view->enterSelectionMode();
        const auto projects = view->filteredProjects();
        for (int i : {0, 2, 5})
            view->toggleSelection(projects[std::size_t(i)]);
        QTest::qWait(300);
        write(*view, "projects-selection");
        view->exitSelectionMode();

        view->setQuery(QStringLiteral("tutorial"));
        QTest::qWait(300);
        write(*view, "projects-search");
        view->setQuery(QStringLiteral("nothing like this"));
        QTest::qWait(100);
        write(*view, "projects-no-match");
        view->setQuery(QString());

        // The rename sheet over the screen, after a refused name.
        view->requestRename(projects[3]);
        RenameProjectSheet* sheet = view->renameSheet();
        sheet->nameField()->setText(QString::fromUtf8(projects[4].name.toUtf8()));
        sheet->submit();
        QElapsedTimer waiting;
        waiting.start();
        while (sheet->isWorking() && waiting.elapsed() < 5000)
            QTest::qWait(20);
        QTest::qWait(200);
        const test::TextBoxCollector::Shot screen = shots.collector().shoot(*view);
        const test::TextBoxCollector::Shot front = shots.collector().shoot(*sheet);
        QImage composed = screen.picture;
        std::vector<test::TextBox> boxes;
        {
            QPainter painter(&composed);
            painter.fillRect(QRectF(QPointF(0, 0), composed.deviceIndependentSize()), QColor(0, 0, 0, 110));
            const QSizeF sheetSize = front.picture.deviceIndependentSize();
            const QPointF at((windowSize.width() - sheetSize.width()) / 2, 48);
            painter.drawImage(at, front.picture);
            const qreal ratio = composed.devicePixelRatio();
            for (test::TextBox box : front.boxes) {
                box.pixels.translate((at * ratio).toPoint());
                boxes.push_back(box);
            }
        }
        shots.keep(composed, boxes, QStringLiteral("projects-rename-sheet"));
        sheet->reject();
    }
    {
        // A damaged package alone, large enough to read.
        ScreenFixture f;
        const auto broken = f.library.folder() / "Interrupted recording.pallastrome";
        std::filesystem::create_directories(broken);
        fixtures::LibraryFolder::writeFile(broken / "recovery.json", "{}");
        fixtures::LibraryFolder::setModified(broken, floor<seconds>(ScreenFixture::now - hours(2)));
        RecordingProject noScreen = fixtures::LibraryFolder::readyProject();
        noScreen.media.thumbnail.reset();
        const auto missing = f.library.addPackage("Screen file deleted.pallastrome", noScreen);
        std::filesystem::remove(missing / "screen.mov");
        fixtures::LibraryFolder::setModified(missing, floor<seconds>(ScreenFixture::now - hours(30)));
        auto view = shown(f);
        hoverCard(*view, 0);
        write(*view, "projects-damaged");
    }
    {
        ScreenFixture f;
        ProjectsViewServices services;
        services.library.recoverInterruptedRecordings = [](std::filesystem::path) -> QCoro::Task<void> {
            QTimer never;
            never.start(60000);
            co_await never;
        };
        auto view = f.makeView(std::move(services));
        view->resize(windowSize);
        view->show();
        if (!QTest::qWaitForWindowExposed(view.get()))
            ++failures;
        QTest::qWait(300);
        write(*view, "projects-loading");
    }
    {
        // Cards whose pictures are still being made.
        ScreenFixture f;
        f.addProject("Product walkthrough", 3, minutes(42));
        f.addProject("Weekly demo", 5, hours(26));
        PicturesOnTheirWay pictures;
        ProjectsViewServices services;
        services.thumbnails = &pictures;
        services.now = [] { return ScreenFixture::now; };
        services.locale = QLocale(QLocale::English, QLocale::UnitedStates);
        services.reveal = [](const std::filesystem::path&) {};
        ProjectsView view(f.appState, f.appSettings, std::move(services));
        view.resize(windowSize);
        view.show();
        (void)QTest::qWaitFor([&] { return !view.library().isLoading(); }, 20000);
        QTest::qWait(400);
        write(view, "projects-pictures-loading");
    }
    {
        ScreenFixture f;
        std::filesystem::remove_all(f.library.folder());
        fixtures::LibraryFolder::writeFile(f.library.folder(), "not a folder");
        auto view = shown(f);
        write(*view, "projects-load-error");
    }
    return failures == 0 ? shots.exitCode() : 1;
}
