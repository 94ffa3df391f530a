// Background images: a picked file is copied into the package under a free name and becomes the
// background; a file that is no picture, or can't be copied, changes nothing and says why; a
// replaced or removed image stays in the package while undo can bring it back and goes when the
// project closes — and no name read from a project ever removes a file outside its media folder.
#include "BackgroundFixture.h"

#include "editor/inspectors/support/MediaDropZone.h"
#include "editor/inspectors/support/RetiredMedia.h"
#include "features/decorations/background/AsyncImageViews.h"
#include "support/DamagedPictures.h"
#include "support/FileSizeLimit.h"
#include "support/HeicPictures.h"
#include "ui/controls/SettingSlider.h"

#include <QApplication>
#include <QClipboard>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QLabel>

namespace pal::testing {
namespace {

using Section = BackgroundInspector::Section;

class BackgroundImage : public BackgroundFixture {
protected:
    MediaDropZone* dropZone() { return inspector().sectionWidget()->findChild<MediaDropZone*>(); }
    QAbstractButton* button(const QString& text)
    {
        for (auto* b : inspector().sectionWidget()->findChildren<QAbstractButton*>())
            if (b->text() == text)
                return b;
        return nullptr;
    }
    static QUrl url(const fs::path& file) { return QUrl::fromLocalFile(QString::fromStdString(file.string())); }
    // Closing the project: its history is gone, what it no longer uses goes too.
    std::vector<std::string> close() { return removeRetiredPackageMedia(*document); }
};

TEST_F(BackgroundImage, TheSameFileTwiceIsStoredUnderTwoNamesAndTheBackgroundNamesTheLatest)
{
    open(solid(0.1, 0.1, 0.1));
    const fs::path file = picture("x.png");
    tapCategory(BackgroundCategory::image);
    EXPECT_EQ(inspector().section(), Section::addImage);
    EXPECT_EQ(button(QStringLiteral("Keep Current Image")), nullptr);

    // Several files handed over at once: only the first is taken.
    dropZone()->takeUrls({url(file), url(picture("y.png"))});
    EXPECT_EQ(background(), image("media/x.png"));
    EXPECT_EQ(inspector().section(), Section::currentImage);
    EXPECT_FALSE(fs::exists(package() / "media/y.png"));
    settle();

    dropZone()->takeUrls({url(file)}); // the "Replace image" zone
    EXPECT_EQ(background(), image("media/x-2.png"));
    EXPECT_TRUE(fs::exists(package() / "media/x.png")) << "kept for undo while the project is open";
    EXPECT_TRUE(fs::exists(package() / "media/x-2.png"));
    EXPECT_FALSE(inspector().importError().has_value());

    settle();
    document->undo();
    EXPECT_EQ(background(), image("media/x.png"));
    document->redo();
    EXPECT_EQ(close(), std::vector<std::string>{"media/x.png"});
    EXPECT_TRUE(fs::exists(package() / "media/x-2.png"));
}

TEST_F(BackgroundImage, RemoveGoesBackToNearBlackAndTheFileGoesWhenTheProjectCloses)
{
    open(solid(0.1, 0.1, 0.1));
    inspector().importBackgroundImage(picture("photo.png"));
    settle();
    button(QStringLiteral("Remove"))->click();
    EXPECT_EQ(background(), BackgroundPreset::solidPresets().front().background);
    EXPECT_EQ(inspector().section(), Section::solid);
    settle();
    ASSERT_TRUE(fs::exists(package() / "media/photo.png"));
    document->undo();
    EXPECT_EQ(background(), image("media/photo.png")) << "undo brings the image back, file and all";
    document->redo();
    close();
    EXPECT_FALSE(fs::exists(package() / "media/photo.png"));
}

TEST_F(BackgroundImage, EveryWayAwayFromAnImageLetsItsFileGoAtCloseButWallpaperAndImageTilesAloneDoNot)
{
    const struct {
        const char* name;
        BackgroundCategory tapped;
        bool fileGoes;
    } cases[] = {
        {"Solid", BackgroundCategory::solid, true},
        {"Gradient", BackgroundCategory::gradient, true},
        {"Wallpaper tile only", BackgroundCategory::wallpaper, false},
        {"Image tile", BackgroundCategory::image, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_inspector.reset();
        fs::create_directories(package() / "media");
        fs::copy_file(picture("old.png"), package() / "media/old.png", fs::copy_options::overwrite_existing);
        open(image("media/old.png"));
        tapCategory(c.tapped);
        EXPECT_TRUE(fs::exists(package() / "media/old.png"));
        close();
        EXPECT_EQ(fs::exists(package() / "media/old.png"), !c.fileGoes);
    }
}

TEST_F(BackgroundImage, ChoosingImageOverAnImageOffersToKeepTheCurrentOne)
{
    fs::create_directories(package() / "media");
    fs::copy_file(picture("old.png"), package() / "media/old.png");
    open(image("media/old.png"));
    tapCategory(BackgroundCategory::wallpaper);
    tapCategory(BackgroundCategory::image);
    EXPECT_EQ(inspector().section(), Section::addImage) << "the choice under way comes before the stored image";
    ASSERT_NE(button(QStringLiteral("Keep Current Image")), nullptr);
    button(QStringLiteral("Keep Current Image"))->click();
    EXPECT_EQ(inspector().section(), Section::currentImage);
    EXPECT_EQ(background(), image("media/old.png"));
}

TEST_F(BackgroundImage, AFileThatIsNoPictureIsRefusedWithAMessageAndNothingChanges)
{
    open(solid(0.3, 0.3, 0.3));
    fs::create_directories(folder() / "pictures");
    const fs::path fake = folder() / "pictures/notes.png";
    std::ofstream(fake) << "this is text, not a picture";
    tapCategory(BackgroundCategory::image);
    dropZone()->takeUrls({url(fake)});

    ASSERT_TRUE(inspector().importError().has_value());
    EXPECT_TRUE(inspector().importError()->startsWith("Couldn't read that file as a picture"));
    EXPECT_EQ(background(), solid(0.3, 0.3, 0.3));
    EXPECT_EQ(inspector().section(), Section::addImage);
    EXPECT_FALSE(fs::exists(package() / "media/notes.png"));
    EXPECT_EQ(writes, 0);

    // A later import that works clears the message.
    inspector().importBackgroundImage(picture("fine.png"));
    EXPECT_FALSE(inspector().importError().has_value());
    EXPECT_EQ(background(), image("media/fine.png"));
}

TEST_F(BackgroundImage, APictureThatDoesNotDecodeWholeIsRefusedWithWhatIsWrongAndNothingIsStored)
{
    open(solid(0.3, 0.3, 0.3));
    fs::create_directories(folder() / "pictures");
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* message;
    };
    const Case cases[] = {
        {"cut.jpg", pictureCutInHalf("JPEG"), "The picture is damaged."},
        {"cut.png", pictureCutInHalf("PNG"), "The picture is damaged."},
        {"huge.png", pngHeaderClaiming(20000, 20000), "The picture is larger than 100 megapixels and can't be used."},
    };
    tapCategory(BackgroundCategory::image);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = folder() / "pictures" / c.name;
        std::ofstream(file, std::ios::binary).write(c.bytes.constData(), c.bytes.size());
        dropZone()->takeUrls({url(file)});
        ASSERT_TRUE(inspector().importError().has_value());
        EXPECT_EQ(inspector().importError()->toStdString(), c.message);
        EXPECT_EQ(background(), solid(0.3, 0.3, 0.3));
        EXPECT_FALSE(fs::exists(package() / "media" / c.name));
    }
    EXPECT_EQ(writes, 0);
}

TEST_F(BackgroundImage, CtrlVOverTheZonePastesACopiedPictureOrSaysNothingFits)
{
    open(solid(0.3, 0.3, 0.3));
    inspector().show();
    tapCategory(BackgroundCategory::image);
    MediaDropZone* zone = dropZone();
    ASSERT_TRUE(zone && zone->isVisible());
    ASSERT_NE(zone, nullptr);
    QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
    QCoreApplication::sendEvent(zone, &enter);
    const auto pressPaste = [&] {
        QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
        QCoreApplication::sendEvent(&inspector(), &paste);
    };

    QApplication::clipboard()->setText(QStringLiteral("just words"));
    pressPaste();
    EXPECT_EQ(zone->notice(), QStringLiteral("Nothing on the clipboard fits here."));
    EXPECT_EQ(background(), solid(0.3, 0.3, 0.3));

    // The copied picture (often a screenshot) waits in a folder of the user's alone, never in one that
    // somebody else made or can read.
    const fs::path runtime = folder() / "runtime";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime.string()));
    const fs::path staging = runtime / "PallastromePasteboard";
    fs::create_directories(staging);
    fs::permissions(staging, fs::perms::all, fs::perm_options::replace);
    QImage picture(48, 32, QImage::Format_ARGB32);
    picture.fill(Qt::darkCyan);
    QApplication::clipboard()->setImage(picture);
    pressPaste();
    EXPECT_EQ(zone->notice().toStdString(),
              "The pasted picture couldn't be kept: no folder of yours alone could be made for it.");
    EXPECT_TRUE(fs::is_empty(staging));
    EXPECT_EQ(background(), solid(0.3, 0.3, 0.3));

    fs::remove(staging);
    pressPaste();
    qputenv("XDG_RUNTIME_DIR", savedRuntime);
    const auto* image = std::get_if<CanvasBackground::Image>(&background().value);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->path.starts_with("media/pasted-")) << image->path;
    EXPECT_EQ(QImage(QString::fromStdString((package() / image->path).string())).pixelColor(24, 16),
              QColor(Qt::darkCyan));
    EXPECT_EQ(fs::status(staging).permissions(), fs::perms::owner_all);
    EXPECT_TRUE(fs::exists(staging / fs::path(image->path).filename()));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(zone, &leave);
}

TEST_F(BackgroundImage, AHeicPictureIsTakenAndShownInTheRoundedThumbnail)
{
    open(solid(0.3, 0.3, 0.3));
    fs::create_directories(folder() / "pictures");
    const fs::path heic = folder() / "pictures/sunset.heic";
    QImage orange(96, 60, QImage::Format_RGB32);
    orange.fill(QColor(240, 140, 30));
    ASSERT_EQ(writeHeicPicture(orange, QString::fromStdString(heic.string())), "");
    tapCategory(BackgroundCategory::image);
    dropZone()->takeUrls({url(heic)});
    EXPECT_FALSE(inspector().importError().has_value()) << inspector().importError()->toStdString();
    EXPECT_EQ(background(), image("media/sunset.heic"));
    ASSERT_EQ(inspector().section(), Section::currentImage);

    auto* thumbnail = inspector().sectionWidget()->findChild<AsyncBackgroundThumbnail*>();
    ASSERT_NE(thumbnail, nullptr);
    ASSERT_TRUE(waitFor([&] { return !thumbnail->image().isNull(); }, std::chrono::seconds(60)));
    const QImage shown = thumbnail->grab().toImage();
    const auto near = [](QRgb a, QColor b) {
        return std::abs(qRed(a) - b.red()) < 16 && std::abs(qGreen(a) - b.green()) < 16 && std::abs(qBlue(a) - b.blue()) < 16;
    };
    EXPECT_TRUE(near(shown.pixel(shown.width() / 2, shown.height() / 2), QColor(240, 140, 30))) << "the picture decoded";
    for (const QPoint corner : {QPoint(0, 0), QPoint(shown.width() - 1, shown.height() - 1)})
        EXPECT_FALSE(near(shown.pixel(corner), QColor(240, 140, 30))) << "the corners are rounded off";
}

TEST_F(BackgroundImage, ACopyThatFailsKeepsTheBackgroundAndItsFile)
{
    fs::create_directories(package() / "media");
    fs::copy_file(picture("old.png"), package() / "media/old.png");
    open(image("media/old.png"));
    const fs::path big = picture("big.png", {800, 800}, QColor(10, 200, 30));
    // The copy stops part way as on a full disk.
    {
        test::ScopedFileSizeLimit limit(64);
        inspector().importBackgroundImage(big);
    }
    EXPECT_EQ(inspector().importError(), QStringLiteral("Couldn't copy that file into the project."));
    EXPECT_EQ(background(), image("media/old.png"));
    EXPECT_TRUE(fs::exists(package() / "media/old.png"));
    EXPECT_FALSE(fs::exists(package() / "media/big.png")) << "a half copy is not left behind";
}

TEST_F(BackgroundImage, NamesThatLeadOutOfTheMediaFolderNeverRemoveAFile)
{
    std::ofstream(folder() / "outside.txt") << "keep me";
    fs::create_directories(package() / "media");
    std::ofstream(package() / "project-notes.txt") << "keep me too";
    fs::create_symlink(folder() / "outside.txt", package() / "media/link.png");
    const std::string names[] = {"../outside.txt", (folder() / "outside.txt").string(), "media/../../outside.txt",
                                 "project-notes.txt", "media/link.png", "media"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        m_inspector.reset();
        open(image(name));
        tapCategory(BackgroundCategory::solid);
        EXPECT_TRUE(close().empty());
    }
    EXPECT_TRUE(fs::exists(folder() / "outside.txt"));
    EXPECT_TRUE(fs::exists(package() / "project-notes.txt"));
    EXPECT_TRUE(fs::is_symlink(package() / "media/link.png"));
    EXPECT_TRUE(fs::is_directory(package() / "media"));
}

} // namespace
} // namespace pal::testing
