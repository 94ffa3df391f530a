#pragma once
// A projects screen over a temporary recordings folder, with everything it needs of the
// application (settings, recent projects, navigation state) made here, a pinned clock and a
// thumbnail cache of its own. Also makes packages whose pictures look like screen recordings.

#include "library/LibraryFixtures.h"

#include "appstate/AppSettingsStore.h"
#include "appstate/AppState.h"
#include "appstate/RecentProjectsModel.h"
#include "library/ProjectGrid.h"
#include "library/ProjectsView.h"
#include "library/StillFrameThumbnailProvider.h"
#include "platform/system/NotificationCenter.h"
#include "platform/system/SettingsStore.h"

#include <QElapsedTimer>
#include <QLinearGradient>
#include <QPainter>
#include <QTest>

#include <chrono>
#include <memory>
#include <vector>

namespace pal::testing {

// A made-up desktop: a coloured backdrop with a few windows on it, different for each seed.
inline QImage screenPicture(QSize size, int seed)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const int hue = (seed * 47) % 360;
    QLinearGradient backdrop(0, 0, size.width(), size.height());
    backdrop.setColorAt(0, QColor::fromHsv(hue, 150, 120));
    backdrop.setColorAt(1, QColor::fromHsv((hue + 60) % 360, 170, 60));
    painter.fillRect(image.rect(), backdrop);
    const qreal w = size.width();
    const qreal h = size.height();
    for (int window = 0; window < 2 + seed % 2; ++window) {
        const QRectF frame(w * (0.08 + 0.22 * window), h * (0.12 + 0.1 * window), w * (0.5 - 0.06 * window),
                           h * (0.62 - 0.08 * window));
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(window == 0 ? 245 : 34, window == 0 ? 245 : 36, window == 0 ? 248 : 44));
        painter.drawRoundedRect(frame, h * 0.02, h * 0.02);
        painter.setBrush(QColor(window == 0 ? 225 : 52, window == 0 ? 226 : 54, window == 0 ? 232 : 64));
        painter.drawRect(QRectF(frame.left(), frame.top(), frame.width(), h * 0.05));
        painter.setBrush(QColor::fromHsv((hue + 180 + 40 * window) % 360, 120, window == 0 ? 200 : 170));
        for (int line = 0; line < 5; ++line)
            painter.drawRoundedRect(QRectF(frame.left() + w * 0.03, frame.top() + h * (0.1 + 0.08 * line),
                                           frame.width() * (0.4 + 0.1 * ((seed + line) % 5)), h * 0.025),
                                    h * 0.01, h * 0.01);
    }
    return image;
}

class ScreenFixture {
public:
    static inline const Timestamp now = std::chrono::sys_days{std::chrono::year{2026} / 5 / 20} + std::chrono::hours(15);

    ScreenFixture()
        : settings(library.root() / "settings.json")
        , recents(RecentProjectStore(settings, notifications))
        , appState(recents, false)
        , appSettings(settings, library.folder())
        , thumbnails(library.root() / "thumbnail-cache")
    {
    }

    std::unique_ptr<ProjectsView> makeView(ProjectsViewServices services = {})
    {
        services.thumbnails = &thumbnails;
        services.now = [] { return now; };
        services.locale = QLocale(QLocale::English, QLocale::UnitedStates);
        if (!services.reveal)
            services.reveal = [this](const std::filesystem::path& package) { revealed.push_back(package); };
        return std::make_unique<ProjectsView>(appState, appSettings, std::move(services));
    }

    // A ready package with a picture of its own, last saved `age` before now.
    std::filesystem::path addProject(const std::string& name, int seed, std::chrono::seconds age,
                                     SourceMetadata source = {1920, 1080, 60}, double seconds = 95) const
    {
        RecordingProject project = LibraryFolder::readyProject();
        project.source = source;
        project.trimRange = {0, seconds};
        const auto package = library.addPackage(name + ".pallastrome", project);
        QSize pictureSize(640, int(640.0 * source.height / std::max<std::int64_t>(source.width, 1)));
        screenPicture(pictureSize, seed).save(QString::fromStdString((package / "thumbnail.png").string()));
        LibraryFolder::setModified(package, std::chrono::floor<std::chrono::seconds>(now - age));
        return package;
    }

    // Shows the view and waits until the library has loaded and the cards in view have pictures.
    static bool settle(ProjectsView& view, int timeoutMs = 20000)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            QTest::qWait(20);
            if (view.library().isLoading())
                continue;
            bool loading = false;
            for (const ProjectSummary& project : view.filteredProjects())
                if (ProjectCard* card = view.grid()->cardFor(project.id); card && card->isLoadingImage())
                    loading = true;
            if (!loading) {
                QTest::qWait(300); // fades settle
                return true;
            }
        }
        return false;
    }

    LibraryFolder library;
    SettingsStore settings;
    NotificationCenter notifications;
    RecentProjectsModel recents;
    AppState appState;
    AppSettingsStore appSettings;
    StillFrameThumbnailProvider thumbnails;
    std::vector<std::filesystem::path> revealed;
};

} // namespace pal::testing
