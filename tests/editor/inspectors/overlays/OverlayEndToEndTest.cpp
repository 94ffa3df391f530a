// The Overlays tab in the editor window: a recorded project is opened, the tab is chosen with the
// mouse, a highlight is added from the Add menu with the keyboard and its dimming turned up with the
// arrow keys, and the exported movie is dark around the highlight while it shows and not before.
#include "editor/inspectors/overlays/MediaOverlayInspector.h"
#include "editor/screen/InspectorSwitcher.h"
#include "support/EditorWindow.h"
#include "ui/controls/GlassSlider.h"

#include "OverlayInspectorFixture.h"

#include <QMenu>
#include <QProcess>
#include <QTest>

namespace pal {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The exported frame at `seconds`, as ffmpeg decodes it.
QImage exportedFrame(const fs::path& movie, double seconds, const fs::path& picture)
{
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-y", "-ss", QString::number(seconds), "-i", QString::fromStdString(movie.string()),
                            "-frames:v", "1", QString::fromStdString(picture.string())});
    EXPECT_TRUE(ffmpeg.waitForFinished(120'000));
    EXPECT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
    return QImage(QString::fromStdString(picture.string()));
}

// Mean brightness 0…1 of the image's pixels inside `area` (fractions of the image).
double brightness(const QImage& image, QRectF area)
{
    const QRect pixels(int(area.x() * image.width()), int(area.y() * image.height()), std::max(1, int(area.width() * image.width())),
                       std::max(1, int(area.height() * image.height())));
    double sum = 0;
    int count = 0;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            sum += qGray(image.pixel(x, y)) / 255.0;
            ++count;
        }
    return count ? sum / count : 0;
}

TEST(OverlayEndToEnd, AHighlightAddedInTheEditorDarkensTheExportAroundIt)
{
    testing::EditorScreenFixture fixture;
    RecordingProject project = testing::EditorScreenFixture::recordingProject(4);
    // A light canvas, so that the dimming shows wherever it falls.
    project.canvas.background = CanvasBackground{CanvasBackground::Solid{{0.85, 0.85, 0.8, 1}}};
    const testing::OpenEditorWindow editor(fixture, "Highlighted", project, 4, 1.5);
    const auto& view = editor.view;
    EditorSession& session = editor.session();

    InspectorPanel& column = view->inspectorPanel();
    QTest::mouseClick(column.tabButton(InspectorTab::overlays), Qt::LeftButton);
    auto* overlays = qobject_cast<MediaOverlayInspector*>(column.inspector(InspectorTab::overlays));
    ASSERT_NE(overlays, nullptr);
    QAbstractButton* add = nullptr;
    for (QAbstractButton* button : overlays->findChildren<QAbstractButton*>())
        if (button->toolTip() == "Add an overlay")
            add = button;
    ASSERT_NE(add, nullptr);
    QTest::mouseClick(add, Qt::LeftButton);
    QMenu* menu = overlays->addMenu();
    ASSERT_TRUE(testing::waitFor([&] { return menu->isVisible(); }, 10s));
    // Import Media…, Current Frame, Text, Highlight: the fourth item.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(menu, Qt::Key_Down);
    ASSERT_NE(menu->activeAction(), nullptr);
    EXPECT_EQ(menu->activeAction()->text(), "Highlight");
    QTest::keyClick(menu, Qt::Key_Return);
    ASSERT_EQ(session.document().project().mediaOverlays.size(), 1u);
    const MediaOverlay added = session.document().project().mediaOverlays[0];
    EXPECT_DOUBLE_EQ(added.startTime, 1.5);
    EXPECT_DOUBLE_EQ(added.duration, 2.5);

    SettingSlider* dimming = testing::InspectorSessionFixture::slider(*overlays, "Background Dimming");
    ASSERT_NE(dimming, nullptr);
    dimming->slider()->setFocus();
    for (int i = 0; i < 12; ++i)
        QTest::keyClick(dimming->slider(), Qt::Key_Right);
    EXPECT_EQ(session.document().project().mediaOverlays[0].opacity, 1.0);
    ASSERT_TRUE(session.document().save());

    const auto saved = ProjectStore::load(editor.package);
    ASSERT_TRUE(saved.has_value());
    ASSERT_EQ(saved->mediaOverlays.size(), 1u);
    const fs::path output = fixture.folder() / "Highlighted.mp4";
    ASSERT_TRUE(testing::exportSavedProject(editor.package, output)) << "export did not finish";

    const QImage before = exportedFrame(output, 0.8, fixture.folder() / "before.png");
    const QImage during = exportedFrame(output, 2.5, fixture.folder() / "during.png");
    ASSERT_FALSE(before.isNull());
    ASSERT_FALSE(during.isNull());
    // Left of the highlighted area, which lies in the middle of the canvas.
    const QRectF outside(0.02, 0.1, 0.25, 0.8);
    EXPECT_GT(brightness(before, outside), 0.3) << "the canvas shows before the highlight";
    EXPECT_LT(brightness(during, outside), 0.5 * brightness(before, outside)) << "dark around the highlight";
}

} // namespace
} // namespace pal
