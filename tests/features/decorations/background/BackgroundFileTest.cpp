#include "features/decorations/background/BackgroundRenderer.h"

#include <QImageWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace pal {
namespace {

class BackgroundFile : public ::testing::Test {
protected:
    // Each row's red value is its row number, so a crop shows which rows were kept.
    std::filesystem::path rowCodedPicture(const std::string& name, QSize size, const char* format = "PNG",
                                          QImageIOHandler::Transformations turn = QImageIOHandler::TransformationNone)
    {
        QImage picture(size, QImage::Format_RGB32);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                picture.setPixel(x, y, qRgb(y % 256, 40, x * 255 / std::max(1, size.width() - 1)));
        const std::filesystem::path path = folder() / name;
        QImageWriter writer(QString::fromStdString(path.string()), format);
        writer.setQuality(100);
        writer.setTransformation(turn);
        EXPECT_TRUE(writer.write(picture)) << writer.errorString().toStdString();
        return path;
    }

    std::filesystem::path folder() const { return temporary.path().toStdString(); }

    QTemporaryDir temporary;
    BackgroundRenderer renderer;
};

TEST_F(BackgroundFile, APortraitPictureOnALandscapeCanvasFillsTheWidthAndLosesEqualStripsTopAndBottom)
{
    const auto file = rowCodedPicture("portrait.png", {100, 200});
    const auto image = renderer.backgroundFileImage(file, "image", 0, true, 0.0, {200, 100});
    ASSERT_TRUE(image);
    ASSERT_EQ(image->size(), QSize(200, 100));
    // Scaled ×2 to 200 × 400: the middle rows 75...124 of the picture remain.
    const int top = qRed(image->pixel(100, 0));
    const int bottom = qRed(image->pixel(100, 99));
    EXPECT_NEAR(top, 75, 1);
    EXPECT_NEAR(bottom, 124, 1);
    EXPECT_NEAR(top, 199 - bottom, 1);
    EXPECT_LE(qBlue(image->pixel(0, 50)), 2); // the full width is kept
    EXPECT_GE(qBlue(image->pixel(199, 50)), 253);
}

TEST_F(BackgroundFile, BlurIsClampedToZeroToOneAndKeyedThatWay)
{
    const auto file = rowCodedPicture("landscape.png", {320, 180});
    struct Case {
        double asked;
        double same;
    };
    for (const Case c : {Case{-0.5, 0.0}, Case{3.0, 1.0}, Case{std::nan(""), 0.0}}) {
        const auto asked = renderer.backgroundFileImage(file, "image", 0, true, c.asked, {160, 90});
        const int renders = renderer.renderCount();
        const auto same = renderer.backgroundFileImage(file, "image", 0, true, c.same, {160, 90});
        ASSERT_TRUE(asked && same) << c.asked;
        EXPECT_EQ(renderer.renderCount(), renders) << c.asked << " and " << c.same << " share one entry";
        EXPECT_EQ(*asked, *same) << c.asked;
    }
    const auto blurred = renderer.backgroundFileImage(file, "image", 0, true, 1.0, {160, 90});
    const auto sharp = renderer.backgroundFileImage(file, "image", 0, true, 0.0, {160, 90});
    EXPECT_NE(*blurred, *sharp);
    // Far from the edges the rows still run in order after blurring; the edges don't go dark.
    EXPECT_LT(qRed(blurred->pixel(80, 30)), qRed(blurred->pixel(80, 60)));
    EXPECT_GT(qRed(blurred->pixel(80, 0)), 0);
}

TEST_F(BackgroundFile, DecodesOncePerFileForEveryKindSizeAndBlur)
{
    const auto file = rowCodedPicture("wallpaper.png", {640, 360});
    for (const QSize size : {QSize(320, 180), QSize(160, 90)})
        for (const double blur : {0.0, 0.5})
            for (const char* kind : {"wallpaper", "image"})
                ASSERT_TRUE(renderer.backgroundFileImage(file, kind, 0, true, blur, size));
    EXPECT_EQ(renderer.decodeCount(), 1);
    EXPECT_EQ(renderer.renderCount(), 8);
}

TEST_F(BackgroundFile, ThumbnailsAreDecodedSmallWithoutTouchingTheFullSizeCache)
{
    const auto file = rowCodedPicture("big.png", {1200, 600});
    const auto thumbnail = renderer.backgroundFileImage(file, "wallpaper-thumbnail", 320, false, 0.0, {96, 54});
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->size(), QSize(96, 54));
    EXPECT_EQ(renderer.decodedCache().count(), 0) << "a thumbnail is not a full-resolution decode";
    EXPECT_EQ(renderer.decodeCount(), 1);
}

TEST_F(BackgroundFile, AnUprightPictureComesOutUprightWhateverTheDecodePath)
{
    // Stored 60 × 120 (portrait) with an orientation tag turning it to 120 × 60 (landscape):
    // covering a landscape canvas upright keeps every column and no rows are lost.
    const auto file = rowCodedPicture("turned.jpg", {60, 120}, "JPEG", QImageIOHandler::TransformationRotate90);
    for (const bool full : {true, false}) {
        const auto image = renderer.backgroundFileImage(file, "image", 320, full, 0.0, {120, 60});
        ASSERT_TRUE(image);
        // Turned clockwise, the stored rows become columns: the left edge is the stored bottom.
        EXPECT_GT(qRed(image->pixel(2, 30)), 100) << (full ? "full" : "thumbnail");
        EXPECT_LT(qRed(image->pixel(117, 30)), 20) << (full ? "full" : "thumbnail");
    }
}

TEST_F(BackgroundFile, FilesThatCannotBeDecodedGiveNothing)
{
    const auto text = folder() / "notes.png";
    std::ofstream(text) << "not a picture";
    std::filesystem::create_directory(folder() / "folder.png");
    for (const auto& file : {text, folder() / "missing.png", folder() / "folder.png"})
        for (const bool full : {true, false})
            EXPECT_FALSE(renderer.backgroundFileImage(file, "image", 320, full, 0.0, {96, 54})) << file;
    EXPECT_FALSE(renderer.backgroundFileImage(rowCodedPicture("fine.png", {8, 8}), "image", 0, true, 0.0, {0, 54}));
    EXPECT_EQ(renderer.renderedCache().count(), 0);
}

TEST_F(BackgroundFile, APictureReplacedOnDiskIsDecodedAgain)
{
    const auto file = rowCodedPicture("overlay.png", {64, 32});
    const auto before = renderer.backgroundFileImage(file, "image", 0, true, 0.0, {64, 32});
    QImage replacement(64, 32, QImage::Format_RGB32);
    replacement.fill(qRgb(0, 200, 0));
    ASSERT_TRUE(replacement.save(QString::fromStdString(file.string())));
    std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::seconds(2));
    const auto after = renderer.backgroundFileImage(file, "image", 0, true, 0.0, {64, 32});
    ASSERT_TRUE(before && after);
    EXPECT_EQ(qGreen(after->pixel(10, 10)), 200);
    EXPECT_NE(*before, *after);
}

TEST_F(BackgroundFile, ManyThreadsAskingAtOnceAllGetTheSamePicture)
{
    const auto file = rowCodedPicture("shared.png", {400, 300});
    const ProceduralBackground mesh{7, {{0.9, 0.3, 0.2, 1}, {0.1, 0.1, 0.2, 1}}, 0.4, 0.4, 0.1, 0.2};
    std::vector<QImage> files(8), meshes(8);
    std::vector<std::jthread> threads;
    for (std::size_t i = 0; i < files.size(); ++i)
        threads.emplace_back([&, i] {
            files[i] = renderer.backgroundFileImage(file, "image", 0, true, 0.3, {200, 100}).value_or(QImage());
            meshes[i] = renderer.meshBackgroundImage(mesh, {200, 100}).value_or(QImage());
        });
    threads.clear();
    for (std::size_t i = 0; i < files.size(); ++i) {
        EXPECT_FALSE(files[i].isNull());
        EXPECT_EQ(files[i], files[0]);
        EXPECT_EQ(meshes[i], meshes[0]);
    }
}

} // namespace
} // namespace pal
