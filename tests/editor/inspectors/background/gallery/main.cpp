// Writes pictures of the Canvas tab into the folder given on the command line, one per state of the
// Background section: solid, mesh, gradient, the wallpaper browser (loaded, downloading, failed,
// favourites empty), adding and showing a background image with an import error, and the shadow
// off. "--scale 2" draws them at twice the pixel density. Exits non-zero when a picture is missing.

#include "editor/inspectors/background/BackgroundInspector.h"
#include "editor/inspectors/background/BackgroundTiles.h"
#include "editor/inspectors/background/CanvasInspector.h"
#include "editor/inspectors/support/SymbolChoiceTile.h"
#include "editor/screen/EditorScreenFixture.h"
#include "export/FrameImageRenderer.h"
#include "ui/controls/GlassSlider.h"
#include "ui/controls/SettingSlider.h"
#include "features/decorations/background/EditorImageCache.h"
#include "platform/system/SettingsStore.h"
#include "project/ProjectDocument.h"
#include "project/ProjectFixtures.h"
#include "support/EventLoopWait.h"
#include "support/ManualScheduler.h"
#include "ui/controls/ToggleRows.h"
#include "ui/tokens/DarkLook.h"
#include "ui/tokens/Theme.h"
#include "support/DamagedPictures.h"
#include "support/GalleryArguments.h"

#include "editor/inspectors/support/MediaDropZone.h"
#include "support/HeicPictures.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QDir>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <cstring>
#include <fstream>
#include <semaphore>

namespace {

using namespace pal;
namespace fs = std::filesystem;

constexpr int columnWidth = 300;

// Our own pictures: soft diagonal blends, so the tiles show something like wallpapers.
fs::path blend(const fs::path& folder, const std::string& name, QColor from, QColor to)
{
    QImage image(320, 200, QImage::Format_ARGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 320, 200);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(image.rect(), gradient);
    painter.setBrush(QColor(255, 255, 255, 60));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(220, 70), 80, 80);
    painter.end();
    const fs::path file = folder / (name + ".png");
    image.save(QString::fromStdString(file.string()));
    return file;
}

// Wallpapers from a folder of generated pictures; catalog pictures wait for the gallery to let their
// download end, which it never does, so the spinner stays.
class GalleryWallpapers final : public WallpaperSource {
public:
    std::vector<SystemWallpaper> list;
    mutable std::binary_semaphore release{0};
    std::vector<SystemWallpaper> loadWallpapers() const override { return list; }
    std::optional<fs::path> fileURL(std::string_view id) const override
    {
        for (const auto& w : list)
            if (w.id == id && !w.download)
                return w.thumbnailURL;
        return std::nullopt;
    }
    std::expected<fs::path, WallpaperDownloadFailure> download(const SystemWallpaper&) const override
    {
        release.acquire();
        return std::unexpected(WallpaperDownloadFailure{WallpaperDownloadError::invalidResponse, {}});
    }
};

QImage grab(QWidget& column)
{
    column.adjustSize();
    column.resize(columnWidth, column.heightForWidth(columnWidth) > 0 ? column.heightForWidth(columnWidth)
                                                                        : column.sizeHint().height());
    QCoreApplication::processEvents();
    return column.grab().toImage();
}

} // namespace

int main(int argc, char** argv)
{
    const auto arguments = test::readGalleryArguments(argc, argv);
    if (!arguments)
        return 2;
    const QString folder = arguments->folder;
    const QString suffix = arguments->suffix;
    QApplication app(argc, argv);
    applyDarkLook(app);
    QDir().mkpath(folder);
    int failures = 0;

    QTemporaryDir work;
    const fs::path root(work.path().toStdString());
    const fs::path pictures = root / "pictures";
    fs::create_directories(pictures);
    const fs::path package = root / "Demo.pallastrome";
    fs::create_directories(package);
    SettingsStore settings(root / "settings.json");
    pal::testing::ManualScheduler clock;
    auto wallpapers = std::make_shared<GalleryWallpapers>();
    EditorImageCache images(32 << 20, BackgroundRenderer::shared(), [wallpapers](const std::string& id) {
        for (const auto& w : wallpapers->list)
            if (w.id == id)
                return std::optional(w.thumbnailURL);
        return std::optional<fs::path>();
    });
    const struct {
        const char* name;
        QColor from, to;
    } shades[] = {{"Dunes", {214, 150, 96}, {92, 48, 70}},   {"Lagoon", {60, 190, 200}, {20, 50, 110}},
                  {"Moss", {120, 170, 90}, {30, 60, 40}},    {"Dusk", {250, 130, 120}, {60, 40, 120}},
                  {"Frost", {200, 220, 250}, {90, 110, 160}}, {"Ember", {250, 180, 60}, {140, 30, 30}},
                  {"Slate", {140, 150, 170}, {40, 44, 52}},  {"Orchid", {210, 120, 220}, {60, 30, 90}}};
    for (const auto& shade : shades) {
        const fs::path file = blend(pictures, shade.name, shade.from, shade.to);
        wallpapers->list.push_back({std::string("user/") + shade.name + ".png", shade.name, file, 320, 200, std::nullopt});
    }
    wallpapers->list.push_back({std::string(SystemWallpaperLibrary::mobileAssetPrefix) + "aurora", "Aurora",
                                blend(pictures, "aurora-preview", {80, 220, 160}, {30, 40, 120}), 320, 200,
                                WallpaperDownload{"https://example.invalid/aurora.zip", std::nullopt}});
    settings.setStringArray("editor.wallpaper.favorite-identifiers", {"user/Lagoon.png"});

    const auto write = [&](const char* name, const CanvasBackground& background,
                           const std::function<void(CanvasInspector&)>& prepare = {}) {
        RecordingProject project = pal::testing::sampleProject();
        project.canvas.background = background;
        project.canvas.padding = 48;
        project.canvas.cornerRadius = 12.6;
        project.canvas.shadowEnabled = true;
        project.canvas.shadowOpacity = 0.55;
        ProjectDocument document(project, package, clock, std::chrono::hours(1));
        CanvasInspector canvas(document, settings, wallpapers, images);
        canvas.setAttribute(Qt::WA_StyledBackground);
        canvas.setStyleSheet(QStringLiteral("pal--CanvasInspector { background: %1; }").arg(Theme::surface().name()));
        canvas.setContentsMargins(14, 14, 14, 14);
        canvas.resize(columnWidth, 800);
        canvas.show();
        pal::testing::waitFor([&] { return !canvas.background()->isLoadingWallpapers(); });
        if (prepare)
            prepare(canvas);
        // Thumbnails come off the main thread; wait until every tile has its picture.
        pal::testing::waitFor([&] {
            for (SwatchTile* tile : canvas.findChildren<SwatchTile*>())
                if (!std::holds_alternative<CanvasBackground::Solid>(tile->background().value) &&
                    !std::holds_alternative<CanvasBackground::Gradient>(tile->background().value) && tile->thumbnail().isNull())
                    return false;
            return true;
        }, std::chrono::seconds(30));
        // Switches and badges ease into their state.
        pal::testing::runEventsFor(std::chrono::milliseconds(400));
        const QImage picture = grab(canvas);
        const QString path = folder + "/" + name + suffix + ".png";
        if (picture.isNull() || !picture.save(path)) {
            qWarning("could not write %s", qPrintable(path));
            ++failures;
        }
    };

    const auto& meshes = BackgroundPreset::meshPresets();
    write("canvas-solid", CanvasBackground{CanvasBackground::Solid{{0.18, 0.42, 0.78, 1}}});
    write("canvas-mesh", meshes.front().background);
    write("canvas-gradient", BackgroundPreset::gradientPresets()[1].background);
    // The preset grid from the keyboard: the focus moved one tile on with the arrow key.
    write("canvas-mesh-keyboard-focus", meshes.front().background, [](CanvasInspector& c) {
        c.activateWindow();
        if (!QTest::qWaitForWindowActive(&c))
            qWarning("The window never became active: its pictures may show it inactive.");
        const auto tiles = c.background()->presetTiles();
        tiles[5]->setFocus(Qt::TabFocusReason);
        QTest::keyClick(tiles[5], Qt::Key_Right);
    });
    write("canvas-wallpapers", CanvasBackground{CanvasBackground::Wallpaper{"user/Dusk.png"}},
          [](CanvasInspector& c) { c.background()->setWallpaperCategory(WallpaperCategory::studio); });
    write("canvas-wallpaper-downloading", CanvasBackground{CanvasBackground::Wallpaper{"user/Dusk.png"}},
          [&](CanvasInspector& c) { c.background()->selectWallpaper(wallpapers->list.back()); });
    wallpapers->release.release();
    QThreadPool::globalInstance()->waitForDone();
    write("canvas-wallpaper-favorites", CanvasBackground{CanvasBackground::Solid{{0.05, 0.05, 0.07, 1}}},
          [](CanvasInspector& c) {
              c.background()->selectCategory(BackgroundCategory::wallpaper);
              c.background()->setWallpaperCollection(WallpaperCollection::favorites);
          });
    write("canvas-wallpaper-failed", CanvasBackground{CanvasBackground::Solid{{0.05, 0.05, 0.07, 1}}},
          [&](CanvasInspector& c) {
              c.background()->selectCategory(BackgroundCategory::wallpaper);
              wallpapers->release.release();
              c.background()->selectWallpaper(wallpapers->list.back());
              pal::testing::waitFor([&] { return !c.background()->downloadingWallpaperID(); });
          });
    write("canvas-image-add", CanvasBackground{CanvasBackground::Solid{{0.05, 0.05, 0.07, 1}}},
          [](CanvasInspector& c) { c.background()->selectCategory(BackgroundCategory::image); });
    // A drop of a file the zone can't use: the notice under the title.
    std::ofstream(pictures / "drop-notes.txt") << "not a picture";
    write("canvas-image-drop-refused", CanvasBackground{CanvasBackground::Solid{{0.05, 0.05, 0.07, 1}}},
          [&](CanvasInspector& c) {
              c.background()->selectCategory(BackgroundCategory::image);
              pal::testing::runEventsFor(std::chrono::milliseconds(200));
              MediaDropZone* zone = nullptr;
              for (MediaDropZone* shown : c.background()->sectionWidget()->findChildren<MediaDropZone*>())
                  if (shown->isVisibleTo(&c))
                      zone = shown;
              QMimeData data;
              data.setUrls({QUrl::fromLocalFile(QString::fromStdString((pictures / "drop-notes.txt").string()))});
              // As the window system hands a drop over: the drag comes in first.
              QDragEnterEvent enter(zone->rect().center(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
              QCoreApplication::sendEvent(zone, &enter);
              QDropEvent drop(QPointF(zone->rect().center()), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
              QCoreApplication::sendEvent(zone, &drop);
              if (zone->notice().isEmpty()) {
                  qWarning("the refused drop shows no notice");
                  ++failures;
              }
          });
    // The solid swatches and the collection chips from the keyboard: the focus moved on with Right.
    const auto focusAndStep = [](CanvasInspector& c, QWidget* from) {
        c.activateWindow();
        if (!QTest::qWaitForWindowActive(&c))
            qWarning("The window never became active: its pictures may show it inactive.");
        from->setFocus(Qt::TabFocusReason);
        QTest::keyClick(from, Qt::Key_Right);
    };
    write("canvas-solid-keyboard-focus", CanvasBackground{CanvasBackground::Solid{{0.18, 0.42, 0.78, 1}}},
          [&](CanvasInspector& c) { focusAndStep(c, c.background()->presetTiles()[0]); });
    write("canvas-wallpaper-chips-keyboard-focus", CanvasBackground{CanvasBackground::Wallpaper{"user/Dusk.png"}},
          [&](CanvasInspector& c) {
              for (QAbstractButton* chip : c.background()->sectionWidget()->findChildren<QAbstractButton*>())
                  if (chip->accessibleName() == QStringLiteral("Favorites"))
                      focusAndStep(c, chip);
          });
    const fs::path photo = blend(pictures, "beach-at-dawn-with-a-very-long-name", {250, 200, 150}, {60, 90, 160});
    write("canvas-image-current", CanvasBackground{CanvasBackground::Solid{{0.05, 0.05, 0.07, 1}}},
          [&](CanvasInspector& c) {
              c.background()->importBackgroundImage(photo);
              std::ofstream(pictures / "notes.png") << "not a picture";
              c.background()->importBackgroundImage(pictures / "notes.png");
          });
    write("canvas-image-damaged", CanvasBackground{CanvasBackground::Solid{{0.05, 0.05, 0.07, 1}}},
          [&](CanvasInspector& c) {
              const QByteArray cut = pal::testing::pictureCutInHalf("JPEG");
              std::ofstream(pictures / "cut.jpg", std::ios::binary).write(cut.constData(), cut.size());
              c.background()->importBackgroundImage(photo);
              c.background()->importBackgroundImage(pictures / "cut.jpg");
          });
    write("canvas-shadow-off", CanvasBackground{CanvasBackground::Solid{{0.95, 0.95, 0.96, 1}}},
          [](CanvasInspector& c) {
              c.dropShadow()->toggleSwitch()->click();
          });

    // From the tab to the export: a recording whose background is set with the mouse, then its
    // frame rendered as an export renders it.
    {
        pal::testing::EditorScreenFixture editor;
        RecordingProject project = pal::testing::EditorScreenFixture::recordingProject(1);
        const fs::path recording = editor.package("Exported", project, 1);
        ProjectDocument document(project, recording, clock, std::chrono::hours(1));
        CanvasInspector canvas(document, settings, wallpapers, images);
        canvas.resize(columnWidth, 800);
        canvas.show();
        const auto frame = [&](const char* name) {
            const auto picture = FrameImageRenderer::renderImage(document.project(), recording, ExportResolutionPreset::native, 0.5);
            const QString path = folder + "/" + name + suffix + ".png";
            if (!picture || !picture->scaledToWidth(640, Qt::SmoothTransformation).save(path)) {
                qWarning("could not write %s", qPrintable(path));
                ++failures;
            }
        };
        auto* gradient = canvas.background()->categoryTiles()[std::size_t(BackgroundCategory::gradient)];
        QTest::mouseClick(gradient, Qt::LeftButton, {}, gradient->rect().center());
        auto* padding = canvas.padding()->slider();
        QTest::mouseClick(padding, Qt::LeftButton, {}, QPoint(padding->width() * 3 / 4, padding->height() / 2));
        frame("export-frame-mesh");
        // From the keyboard: the focus moves along the preset grid and Space chooses.
        canvas.activateWindow();
        if (!QTest::qWaitForWindowActive(&canvas))
            qWarning("The window never became active: its pictures may show it inactive.");
        SwatchTile* start = canvas.background()->presetTiles()[6];
        start->setFocus(Qt::TabFocusReason);
        QTest::keyClick(start, Qt::Key_Right);
        if (QWidget* next = QApplication::focusWidget(); next && next != start) {
            QTest::keyClick(next, Qt::Key_Space);
        } else {
            qWarning("the arrow key did not move the focus along the preset grid");
            ++failures;
        }
        frame("export-frame-keyboard-preset");
        canvas.background()->importBackgroundImage(blend(pictures, "export-backdrop", {250, 170, 90}, {40, 70, 150}));
        frame("export-frame-image");
        // A HEIC picture, handed to the zone as a drop would.
        const QImage source(QString::fromStdString(blend(pictures, "heic-source", {120, 200, 120}, {200, 60, 140}).string()));
        const QString heic = QString::fromStdString((pictures / "meadow.heic").string());
        if (const std::string error = pal::testing::writeHeicPicture(source, heic); !error.empty()) {
            qWarning("could not write the HEIC picture: %s", error.c_str());
            ++failures;
        }
        canvas.background()->sectionWidget()->findChild<MediaDropZone*>()->takeUrls({QUrl::fromLocalFile(heic)});
        if (canvas.background()->importError()) {
            qWarning("the HEIC picture was refused: %s", qPrintable(*canvas.background()->importError()));
            ++failures;
        }
        frame("export-frame-heic");
    }
    return failures == 0 ? 0 : 1;
}
