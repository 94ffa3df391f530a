// Lane blocks placed from kept pictures look as when drawn in place, wherever within a pixel they
// fall and at one and two pixels per point, and a block that changed in any way it shows is never
// shown from the picture of what it was.
#include "editor/timeline/LanePainting.h"
#include "editor/timeline/LaneSprites.h"
#include "project/MediaOverlay.h"
#include "project/ZoomEvent.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>
#include <string_view>
#include <vector>

namespace pal::timeline::kept_pictures_test {
namespace {

using Draw = std::function<void(QPainter&, double x)>;

// The strip's stretch as a row picture holds it, over the panel's dark ground.
QImage drawn(const Draw& draw, double x, qreal ratio)
{
    QImage picture(QSize(int(300 * ratio), int(70 * ratio)), QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(QColor(28, 28, 34));
    QPainter painter(&picture);
    painter.translate(-1000, 10);
    draw(painter, 1000 + x);
    return picture;
}

// The largest difference of a channel between two pictures of one size.
int largestDifference(const QImage& a, const QImage& b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            largest = std::max({largest, std::abs(qRed(p[x]) - qRed(q[x])), std::abs(qGreen(p[x]) - qGreen(q[x])),
                                std::abs(qBlue(p[x]) - qBlue(q[x])), std::abs(qAlpha(p[x]) - qAlpha(q[x]))});
        }
    }
    return largest;
}

std::vector<BlockBar> waveform(double width, double height, int seed)
{
    std::vector<BlockBar> bars;
    for (double x = 1; x + 1 < width; x += 2) {
        const double level = 0.2 + 0.7 * double((int(x) * 37 + seed * 11) % 17) / 16;
        bars.push_back({x, (height - level * height * 0.8) / 2, 1.5, level * height * 0.8});
    }
    return bars;
}

struct ClipVariant {
    const char* name;
    double width = 120;
    bool selected = false;
    int waveformSeed = 1;
    std::vector<QPointF> clicks{{30, 25}, {70.5, 25}};
    std::optional<ClipBlock::Badges> badges;
    bool seam = false;
};

Draw clipBlock(const ClipVariant& v)
{
    return [v](QPainter& painter, double x) {
        const std::vector<BlockBar> bars = waveform(v.width, 50, v.waveformSeed);
        ClipBlockPicture block;
        block.rect = QRectF(x, 0, v.width, 50);
        block.color = QColor(98, 55, 247);
        block.selected = v.selected;
        block.waveform = &bars;
        block.clickMarkers = v.clicks;
        block.badges = v.badges;
        block.showsTrailingSeam = v.seam;
        paintClipBlock(painter, block);
    };
}

Draw audioBlock(bool selected, bool muted)
{
    return [=](QPainter& painter, double x) {
        AudioBlockPicture block;
        block.rect = QRectF(x, 0, 140, 50);
        block.selected = selected;
        const std::vector<BlockBar> bars = waveform(140, 50, 3);
        block.waveform = bars;
        block.badges.muted = muted;
        block.badges.loops = true;
        paintAudioBlock(painter, block);
    };
}

Draw zoomBlock(double scale, double peak, bool selected)
{
    return [=](QPainter& painter, double x) {
        ZoomEvent zoom;
        zoom.start = 0;
        zoom.peak = peak;
        zoom.end = 4;
        zoom.scale = scale;
        zoom.holdDuration = 1;
        paintZoomBlock(painter, zoom, {x, 160, 40}, 50, selected, x - 500, x + 500);
    };
}

Draw overlayBlock(const char* path, bool selected)
{
    return [=](QPainter& painter, double x) {
        MediaOverlay overlay;
        overlay.mediaPath = path;
        overlay.duration = 3;
        paintOverlayBlock(painter, overlay, {x, 150, 40}, 50, selected, x - 500, x + 500);
    };
}

Draw well(double width)
{
    return [=](QPainter& painter, double x) { paintLaneWell(painter, QRectF(x - 20, 0, width, 50)); };
}

struct Case {
    const char* name;
    Draw before; // what was kept at the same place
    Draw now;
};

std::vector<Case> cases()
{
    const ClipVariant plain{"plain"};
    std::vector<Case> list;
    const auto clip = [&](const char* name, ClipVariant changed) {
        list.push_back({name, clipBlock(plain), clipBlock(changed)});
    };
    clip("clip block as it was", plain);
    clip("clip block selected", {.name = "", .selected = true});
    clip("clip block wider", {.name = "", .width = 121});
    clip("clip block with another waveform", {.name = "", .waveformSeed = 2});
    clip("clip block with a click moved", {.name = "", .clicks = {{30, 25}, {90, 25}}});
    clip("clip block with a speed badge", {.name = "", .badges = ClipBlock::Badges{"2×", false, false}});
    clip("clip block with another speed", {.name = "", .badges = ClipBlock::Badges{"1.5×", false, false}});
    clip("clip block hiding the cursor", {.name = "", .badges = ClipBlock::Badges{std::nullopt, true, false}});
    clip("clip block with its seam", {.name = "", .seam = true});
    list.push_back({"audio block muted", audioBlock(false, false), audioBlock(false, true)});
    list.push_back({"audio block selected", audioBlock(false, false), audioBlock(true, false)});
    list.push_back({"zoom block deeper", zoomBlock(2, 1.5, false), zoomBlock(3, 1.5, false)});
    list.push_back({"zoom block with a later peak", zoomBlock(2, 1.5, false), zoomBlock(2, 2.5, false)});
    list.push_back({"zoom block selected", zoomBlock(2, 1.5, false), zoomBlock(2, 1.5, true)});
    list.push_back({"overlay block of another file", overlayBlock("media/a.png", false), overlayBlock("media/b.mov", false)});
    list.push_back({"overlay block selected", overlayBlock("media/a.png", false), overlayBlock("media/a.png", true)});
    list.push_back({"lane well wider", well(200), well(230)});
    return list;
}

class KeptBlockPicturesTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        setLaneSpritesEnabled(true);
        forgetLaneSprites();
    }
};

TEST_F(KeptBlockPicturesTest, APlacedPictureLooksAsTheBlockDrawnInPlaceAndAChangedBlockIsDrawnAnew)
{
    for (const Case& c : cases()) {
        for (const qreal ratio : {1.0, 2.0}) {
            for (const double x : {20.0, 20.3, 20.5, 20.77}) {
                SCOPED_TRACE(::testing::Message() << c.name << " at x " << x << ", " << ratio << " pixels a point");
                setLaneSpritesEnabled(false);
                const QImage inPlace = drawn(c.now, x, ratio);
                const QImage inPlaceFurtherOn = drawn(c.now, x + 1, ratio);
                setLaneSpritesEnabled(true);
                forgetLaneSprites();
                // Drawn in place the first time; its picture is made the second time.
                (void)drawn(c.now, x, ratio);
                const QImage placed = drawn(c.now, x, ratio);
                // A shape off by a quarter pixel differs by a hundred levels at its edges; text laid on
                // a see-through body in a picture is a little lighter at its edges than laid in place.
                EXPECT_LE(largestDifference(placed, inPlace), 48) << "placed where it is drawn in place";
                EXPECT_LE(largestDifference(drawn(c.now, x + 1, ratio), inPlaceFurtherOn), 48)
                    << "placed again a point further on";
                forgetLaneSprites();
                (void)drawn(c.before, x, ratio);
                (void)drawn(c.before, x, ratio);
                // A changed block is drawn anew (in place, being new); an unchanged one from its picture.
                const bool unchanged = c.name == std::string_view("clip block as it was");
                EXPECT_TRUE(drawn(c.now, x, ratio) == (unchanged ? placed : inPlace))
                    << "shown from the picture of what was there before";
            }
        }
    }
}

} // namespace
} // namespace pal::timeline::kept_pictures_test
