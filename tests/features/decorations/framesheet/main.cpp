// Writes contact sheets of every device frame the catalog holds, each with a sample screen inside,
// and the frame view in each of its states, into the folder given on the command line. With
// --first-colours the sheets hold each model in its first colour only (the test run: every
// picture's first load costs a decode and a mask growth at full size). Exits non-zero when the
// catalog could not be read or a picture was not written.
#include "features/decorations/deviceframe/DeviceFrameCatalog.h"
#include "features/decorations/deviceframe/DeviceFrameView.h"
#include "platform/image/ImageBuffer.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>
#include <filesystem>

namespace {

using namespace pal;
using enum DeviceOrientationMode;

constexpr int cellWidth = 260;
constexpr int cellHeight = 470;
constexpr int labelHeight = 40;
const QColor sheetColor(38, 40, 48);

// Something a recording of a phone might show: a wallpaper, a clock and a few cards.
void sampleScreen(QPainter& p, const QRectF& screen)
{
    p.save();
    QLinearGradient wallpaper(screen.topLeft(), screen.bottomRight());
    wallpaper.setColorAt(0, QColor(64, 120, 220));
    wallpaper.setColorAt(1, QColor(168, 82, 190));
    p.fillRect(screen, wallpaper);
    const double u = std::min(screen.width(), screen.height()) / 20;
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(std::max(1, int(u * 3)));
    font.setWeight(QFont::DemiBold);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(screen.left(), screen.top() + screen.height() * 0.12, screen.width(), u * 4), Qt::AlignCenter,
               QStringLiteral("9:41"));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 70));
    const double cardWidth = screen.width() - 4 * u;
    for (int i = 0; i < 3; ++i) {
        const QRectF card(screen.left() + 2 * u, screen.top() + screen.height() * 0.42 + i * 4.2 * u, cardWidth, 3.4 * u);
        p.drawRoundedRect(card, u, u);
    }
    p.restore();
}

QImage labelled(const QImage& picture, const QString& title, const QString& subtitle)
{
    QImage cell(QSize(cellWidth, cellHeight + labelHeight), QImage::Format_ARGB32_Premultiplied);
    cell.fill(sheetColor);
    QPainter p(&cell);
    p.drawImage(QPointF((cellWidth - picture.width()) / 2.0, (cellHeight - picture.height()) / 2.0), picture);
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(13);
    p.setFont(font);
    p.setPen(QColor(235, 235, 240));
    p.drawText(QRect(0, cellHeight, cellWidth, 18), Qt::AlignCenter, title);
    p.setPen(QColor(160, 162, 170));
    p.drawText(QRect(0, cellHeight + 18, cellWidth, 18), Qt::AlignCenter, subtitle);
    return cell;
}

QImage framed(const DeviceFrameDefinition& definition, const std::optional<std::string>& color,
              DeviceOrientationMode orientation, DeviceFrameImages& images, QSize box = {cellWidth - 20, cellHeight - 20})
{
    const QRectF frame = DeviceFrameRenderer::fittedRect(QRectF(QPointF(), QSizeF(box)),
                                                         DeviceFrameRenderer::frameAspectRatio(definition, color, orientation));
    QImage image = makeImage(frame.size().toSize());
    QPainter painter(&image);
    DeviceFrameRenderer::paint(painter, QRectF(QPointF(), frame.size()), definition, color, orientation, sampleScreen, images);
    return image;
}

bool writeSheet(const QString& path, const std::vector<QImage>& cells, int columns)
{
    if (cells.empty())
        return false;
    const int rows = int((cells.size() + columns - 1) / columns);
    QImage sheet(QSize(columns * cellWidth, rows * (cellHeight + labelHeight)), QImage::Format_ARGB32_Premultiplied);
    sheet.fill(sheetColor);
    QPainter p(&sheet);
    for (std::size_t i = 0; i < cells.size(); ++i)
        p.drawImage(QPoint(int(i % columns) * cellWidth, int(i / columns) * (cellHeight + labelHeight)), cells[i]);
    p.end();
    return sheet.save(path);
}

QString name(DeviceOrientationMode orientation)
{
    switch (orientation) {
    case portrait: return QStringLiteral("portrait");
    case landscapeLeft: return QStringLiteral("landscape left");
    case landscapeRight: return QStringLiteral("landscape right");
    }
    return {};
}

// The frame view as the editor shows it, grabbed from the widget.
QImage viewShot(const DeviceFrameDefinition& definition, const std::optional<std::string>& color,
                DeviceOrientationMode orientation, DeviceFrameImages* images, QSize size)
{
    DeviceFrameView view(definition, color, orientation, sampleScreen);
    if (images)
        view.setImages(images);
    view.setAttribute(Qt::WA_TranslucentBackground);
    view.resize(size);
    QImage shot = makeImage(size);
    shot.fill(sheetColor);
    view.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    return shot;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const bool firstColours = argc == 3 && QByteArray(argv[2]) == "--first-colours";
    if (argc != 2 && !firstColours) {
        std::fprintf(stderr, "usage: %s <folder> [--first-colours]\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    const auto& catalog = DeviceFrameCatalog::shared();
    if (catalog.definitions().size() <= 1) {
        std::fprintf(stderr, "the device frame catalog was not read\n");
        return 1;
    }
    DeviceFrameImages& images = DeviceFrameImages::shared();
    bool ok = true;

    std::vector<QImage> phones;
    std::vector<QImage> tablets;
    for (const auto& definition : catalog.definitions()) {
        auto& cells = definition.deviceFamily == DeviceClass::iPhone ? phones : tablets;
        for (const auto& color : definition.colors) {
            const QString title = QString::fromStdString(definition.displayName);
            cells.push_back(labelled(framed(definition, color.id, portrait, images), title,
                                     QString::fromStdString(color.displayName)));
            if (definition.deviceFamily == DeviceClass::iPad)
                cells.push_back(labelled(framed(definition, color.id, landscapeLeft, images), title,
                                         QString::fromStdString(color.displayName) + QStringLiteral(", landscape")));
            if (firstColours)
                break;
        }
    }
    ok &= writeSheet(folder + QStringLiteral("/device-frames-phones.png"), phones, 8);
    ok &= writeSheet(folder + QStringLiteral("/device-frames-tablets.png"), tablets, 8);

    // The three orientations of one phone and one tablet: the phone's landscape pictures are the
    // portrait one turned, the tablet's right landscape is its own landscape picture half turned.
    std::vector<QImage> turns;
    for (const char* id : {"iphone-13", "ipad-ipad-pro-11-m4-m5"}) {
        const DeviceFrameDefinition* definition = catalog.definition(std::string(id));
        if (!definition)
            return 1;
        for (const auto orientation : {portrait, landscapeLeft, landscapeRight})
            turns.push_back(labelled(framed(*definition, std::nullopt, orientation, images),
                                     QString::fromStdString(definition->displayName), name(orientation)));
    }
    ok &= writeSheet(folder + QStringLiteral("/device-frames-orientations.png"), turns, 3);

    // The view's states, including the stand-ins for missing pictures.
    QTemporaryDir empty;
    DeviceFrameImages nothing(std::filesystem::path(empty.path().toStdString()));
    const DeviceFrameDefinition& phone = catalog.defaultDefinition(DeviceClass::iPhone);
    const DeviceFrameDefinition& tablet = catalog.defaultDefinition(DeviceClass::iPad);
    struct State {
        const char* file;
        const DeviceFrameDefinition* definition;
        DeviceOrientationMode orientation;
        DeviceFrameImages* images;
        QSize size;
    };
    const State states[] = {
        {"view-phone-portrait", &phone, portrait, nullptr, {360, 640}},
        {"view-phone-landscape-left", &phone, landscapeLeft, nullptr, {640, 360}},
        {"view-tablet-landscape-right", &tablet, landscapeRight, nullptr, {640, 480}},
        {"view-phone-missing-pictures", &phone, portrait, &nothing, {360, 640}},
        {"view-tablet-missing-pictures", &tablet, portrait, &nothing, {480, 640}},
    };
    for (const auto& s : states)
        ok &= viewShot(*s.definition, std::nullopt, s.orientation, s.images, s.size)
                  .save(folder + QLatin1Char('/') + QLatin1String(s.file) + QStringLiteral(".png"));
    return ok ? 0 : 1;
}
