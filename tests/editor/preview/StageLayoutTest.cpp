// The stage's canvas layout, read off the frames it draws at 960 × 540: lengths stored for a
// 1080-high canvas drawn at half size, the crop filling the card, and the blur overlay's strongest
// radius.

#include "editor/preview/StageRenderer.h"

#include "platform/media/MediaTime.h"

#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pal {
namespace {

constexpr QSize layoutCanvas{960, 540};
const QColor backgroundRed(230, 0, 0);

RecordingProject layoutProject(std::int64_t width, std::int64_t height)
{
    RecordingProject project;
    project.source = {width, height, 30};
    project.trimRange = {0, 2};
    ClipSegment piece;
    piece.id = Uuid::random();
    piece.sourceEnd = 2;
    project.clipSegments = std::vector{piece};
    project.canvas.background.value = CanvasBackground::Solid{ColorComponents{230 / 255.0, 0, 0, 1}};
    project.canvas.padding = 0;
    project.canvas.cornerRadius = 0;
    project.canvas.shadowEnabled = false;
    return project;
}

class StageLayoutTest : public ::testing::Test {
protected:
    QImage frame(RecordingProject project, QImage screen)
    {
        EditorRenderSnapshot snapshot;
        snapshot.project = std::make_shared<const RecordingProject>(std::move(project));
        snapshot.playheadTime = 1;
        snapshot.screen.image = std::move(screen);
        snapshot.screen.timelineTime = 1;
        snapshot.screen.sourceTime = MediaTime::fromSeconds(1);
        auto image = m_renderer.render(snapshot, m_folder.path().toStdString(), {layoutCanvas});
        EXPECT_TRUE(image.has_value());
        return image ? *image : QImage();
    }

    QTemporaryDir m_folder;
    StageRenderer m_renderer;
};

bool near(QColor a, QColor b, int levels = 3)
{
    return std::abs(a.red() - b.red()) <= levels && std::abs(a.green() - b.green()) <= levels
           && std::abs(a.blue() - b.blue()) <= levels;
}

TEST_F(StageLayoutTest, PaddingAndCornersStoredFor1080AreHalvedAt540)
{
    RecordingProject project = layoutProject(1600, 900);
    project.canvas.padding = 40;
    project.canvas.cornerRadius = 24;
    QImage blue(1600, 900, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    const QImage image = frame(project, blue);
    // Padding 20: the 16:9 card fills the height of the 920 × 500 inset, so it spans x 35.6...924.4,
    // y 20...520.
    EXPECT_TRUE(near(image.pixelColor(480, 18), backgroundRed));
    EXPECT_TRUE(near(image.pixelColor(480, 22), Qt::blue));
    EXPECT_TRUE(near(image.pixelColor(480, 521), backgroundRed));
    EXPECT_TRUE(near(image.pixelColor(34, 270), backgroundRed));
    EXPECT_TRUE(near(image.pixelColor(38, 270), Qt::blue));
    // Radius 12: the corner's diagonal is cut 3.5 px deep; a radius of 24 would cut 7.
    EXPECT_TRUE(near(image.pixelColor(37, 21), backgroundRed));
    EXPECT_TRUE(near(image.pixelColor(42, 26), Qt::blue));
}

TEST_F(StageLayoutTest, ACroppedRecordingFillsTheCardWithTheCropAlone)
{
    // A 400 × 300 recording whose middle half is green and the rest magenta: the crop
    // (0.25, 0.25, 0.5, 0.5) places the whole recording at (-200, -150, 800, 600) of a 400 × 300
    // card, so only green shows.
    RecordingProject project = layoutProject(400, 300);
    project.screenCrop = {0.25, 0.25, 0.5, 0.5};
    QImage screen(400, 300, QImage::Format_RGB32);
    screen.fill(Qt::magenta);
    QPainter(&screen).fillRect(QRect(100, 75, 200, 150), Qt::green);
    const QImage image = frame(project, screen);
    // The 4:3 card on the 960 × 540 canvas without padding: x 120...840.
    for (const QPoint p : {QPoint(123, 3), QPoint(837, 3), QPoint(123, 537), QPoint(837, 537), QPoint(480, 270)})
        EXPECT_TRUE(near(image.pixelColor(p), Qt::green)) << p.x() << "," << p.y();
    EXPECT_TRUE(near(image.pixelColor(117, 270), backgroundRed));
}

TEST_F(StageLayoutTest, ABlurOverlayStrongerThanOneBlursAsOneDoes)
{
    QImage stripes(1600, 900, QImage::Format_RGB32);
    for (int y = 0; y < stripes.height(); ++y)
        for (int x = 0; x < stripes.width(); ++x)
            stripes.setPixel(x, y, (x / 6) % 2 ? qRgb(250, 250, 250) : qRgb(10, 10, 10));
    const auto withBlur = [&](double strength) {
        RecordingProject project = layoutProject(1600, 900);
        MediaOverlay blur;
        blur.id = Uuid::random();
        blur.duration = 2;
        blur.frame = {0.25, 0.25, 0.5, 0.5};
        blur.effect = OverlayEffect{OverlayEffect::Blur{strength}};
        project.mediaOverlays = std::vector{blur};
        return frame(project, stripes);
    };
    const QImage strongest = withBlur(1);
    EXPECT_EQ(withBlur(2), strongest);
    // And it does blur: the stripes are grey in the middle.
    EXPECT_TRUE(near(strongest.pixelColor(480, 270), QColor(130, 130, 130), 12));
    EXPECT_NE(withBlur(0.5), strongest);
}

} // namespace
} // namespace pal
