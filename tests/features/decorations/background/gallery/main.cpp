// Writes every background preset and the editor's background views to PNG files in the folder
// given on the command line, for a person to look at: each mesh preset at 1920×1080 and at tile
// size, the preset tiles as the inspector shows them, the picture-file views in their states,
// and a contact sheet. Exits non-zero when a picture is missing.
#include "features/decorations/background/AsyncImageViews.h"
#include "features/decorations/background/BackgroundPreset.h"
#include "features/decorations/background/BackgroundRenderer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

using namespace pal;

// Grain and dither make full-size pictures slow to squeeze; light compression keeps the run short.
constexpr int pngQuality = 90;

struct Picture {
    QString name;
    QImage image;
};

// Lets queued loads finish and their results reach the views.
bool waitUntilLoaded(const std::vector<AsyncImageView*>& views)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (std::none_of(views.begin(), views.end(), [](const AsyncImageView* v) { return v->isLoading(); }))
            return true;
    }
    return false;
}

QImage grab(QWidget& widget)
{
    return widget.grab().toImage();
}

// Solid and gradient tiles are drawn by their callers; here as the inspector would.
QImage drawnTile(const CanvasBackground& background)
{
    QImage tile(backgroundThumbnailSize, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&tile);
    auto colour = [](const ColorComponents& c) { return QColor::fromRgbF(float(c.red), float(c.green), float(c.blue)); };
    if (const auto* solid = std::get_if<CanvasBackground::Solid>(&background.value))
        painter.fillRect(tile.rect(), colour(solid->color));
    if (const auto* gradient = std::get_if<CanvasBackground::Gradient>(&background.value)) {
        QLinearGradient fill(0, 0, 0, tile.height());
        fill.setColorAt(0, colour(gradient->top));
        fill.setColorAt(1, colour(gradient->bottom));
        painter.fillRect(tile.rect(), fill);
    }
    return tile;
}

// A landscape photo stand-in and a portrait one, with marks at their edges so the crop shows.
QString writeTestPicture(const QString& folder, const QString& name, QSize size)
{
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&picture);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(70, 130, 200));
    sky.setColorAt(1, QColor(240, 190, 120));
    painter.fillRect(picture.rect(), sky);
    painter.setBrush(QColor(40, 60, 40));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(size.width() * 0.5, size.height() * 1.1), size.width() * 0.7, size.height() * 0.4);
    painter.setBrush(QColor(230, 60, 60));
    const int band = std::max(4, size.height() / 12);
    painter.drawRect(0, 0, size.width(), band);
    painter.drawRect(0, size.height() - band, size.width(), band);
    painter.end();
    const QString path = folder + "/" + name;
    return picture.save(path) ? path : QString();
}

QImage contactSheet(const std::vector<Picture>& pictures)
{
    constexpr int cellWidth = 480;
    constexpr int cellHeight = 300;
    constexpr int columns = 4;
    const int rows = int(pictures.size() + columns - 1) / columns;
    QImage sheet(cellWidth * columns, cellHeight * rows, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(24, 24, 28));
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setPen(Qt::white);
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const QRect cell(int(i % columns) * cellWidth, int(i / columns) * cellHeight, cellWidth, cellHeight);
        const QImage& image = pictures[i].image;
        const QSize fitted = image.size().scaled(cell.size() - QSize(20, 44), Qt::KeepAspectRatio);
        const QRect target(cell.x() + (cell.width() - fitted.width()) / 2, cell.y() + 10, fitted.width(),
                           fitted.height());
        painter.drawImage(target, image);
        painter.drawText(QRect(cell.x(), cell.bottom() - 30, cell.width(), 24), Qt::AlignCenter, pictures[i].name);
    }
    return sheet;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("background-gallery");
    QDir().mkpath(folder);
    std::vector<Picture> pictures;

    for (const BackgroundPreset& preset : BackgroundPreset::meshPresets()) {
        const auto& mesh = std::get<CanvasBackground::Mesh>(preset.background.value).mesh;
        const auto full = meshBackgroundImage(mesh, QSize(1920, 1080));
        pictures.push_back({QString::fromStdString(preset.id), full.value_or(QImage())});
    }

    // The inspector's tiles: solid and gradient tiles drawn as their callers draw them, mesh
    // tiles through the thumbnail view.
    EditorImageCache cache;
    std::vector<std::unique_ptr<AsyncBackgroundThumbnail>> tiles;
    std::vector<AsyncImageView*> loading;
    for (const auto list : {BackgroundPreset::solidPresets(), BackgroundPreset::gradientPresets(),
                            BackgroundPreset::meshPresets()}) {
        for (const BackgroundPreset& preset : list) {
            auto tile = std::make_unique<AsyncBackgroundThumbnail>(cache);
            tile->resize(backgroundThumbnailSize);
            tile->setBackground(preset.background);
            loading.push_back(tile.get());
            tiles.push_back(std::move(tile));
        }
    }
    const bool tilesLoaded = waitUntilLoaded(loading);
    QImage strip(QSize(backgroundThumbnailSize.width() * 13 + 12 * 6, backgroundThumbnailSize.height()),
                 QImage::Format_ARGB32_Premultiplied);
    strip.fill(QColor(24, 24, 28));
    {
        QPainter painter(&strip);
        int x = 0;
        std::size_t index = 0;
        for (const auto list : {BackgroundPreset::solidPresets(), BackgroundPreset::gradientPresets(),
                                BackgroundPreset::meshPresets()}) {
            for (const BackgroundPreset& preset : list) {
                const QImage tile = tiles[index]->image().isNull() ? drawnTile(preset.background) : grab(*tiles[index]);
                painter.drawImage(x, 0, tile);
                x += backgroundThumbnailSize.width() + 6;
                ++index;
            }
        }
    }
    pictures.push_back({"preset-tiles", strip});

    // Picture files: a placeholder while nothing is loaded, a landscape and a portrait picture
    // covering a landscape canvas, and a blurred wallpaper-style render.
    QTemporaryDir temporary;
    const QString landscape = writeTestPicture(temporary.path(), "landscape.png", {1600, 900});
    const QString portrait = writeTestPicture(temporary.path(), "portrait.png", {900, 1600});
    AsyncEditorFileImage placeholder(cache);
    placeholder.resize(320, 180);
    placeholder.setFile(temporary.path().toStdString() + "/missing.png");
    AsyncEditorFileImage landscapeView(cache);
    landscapeView.resize(320, 180);
    landscapeView.setFile(landscape.toStdString());
    AsyncBackgroundThumbnail portraitTile(cache);
    portraitTile.resize(backgroundThumbnailSize * 3);
    portraitTile.setBackground(CanvasBackground{CanvasBackground::Image{"portrait.png"}}, portrait.toStdString());
    const bool filesLoaded = waitUntilLoaded({&placeholder, &landscapeView, &portraitTile});
    pictures.push_back({"file-view-placeholder", grab(placeholder)});
    pictures.push_back({"file-view-landscape", grab(landscapeView)});
    pictures.push_back({"tile-portrait-picture", grab(portraitTile)});
    pictures.push_back({"canvas-portrait-picture-blurred",
                        backgroundFileImage(portrait.toStdString(), "image", 0, true, 0.5, {960, 540}).value_or(QImage())});

    int missing = tilesLoaded && filesLoaded ? 0 : 1;
    for (const Picture& picture : pictures) {
        if (picture.image.isNull() || !picture.image.save(folder + "/" + picture.name + ".png", "PNG", pngQuality)) {
            std::fprintf(stderr, "missing picture: %s\n", qPrintable(picture.name));
            ++missing;
        }
    }
    if (!contactSheet(pictures).save(folder + "/contact-sheet.png", "PNG", pngQuality))
        ++missing;
    return missing == 0 ? 0 : 1;
}
