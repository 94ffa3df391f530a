// Writes pictures of the Overlays tab in its states into the folder given on the command line, as the
// inspector column shows them: an empty project, a selected text with typing, a picture sliding in,
// a highlight, a blur mask, a text whose font isn't installed, a failed import and the open Add
// menu. "--scale 2" draws them at twice the pixel density. Exits non-zero when a picture is missing.

#include "editor/inspectors/overlays/MediaOverlayInspector.h"
#include "editor/inspectors/overlays/OverlayEdits.h"
#include "editor/screen/EditorPlugInRegistry.h"
#include "editor/screen/EditorScreenFixture.h"
#include "editor/screen/InspectorSwitcher.h"
#include "support/GalleryArguments.h"
#include "support/ManualScheduler.h"
#include "ui/surfaces/AmbientBackdrop.h"
#include "ui/tokens/DarkLook.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

namespace {

using namespace pal;
using pal::testing::EditorScreenFixture;

// The inspector column on the window's backdrop.
class Column : public QWidget {
public:
    Column(EditorContext& context, int height)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        panel = new InspectorPanel(context, editorPlugIns());
        layout->addWidget(panel);
        resize(InspectorPanel::panelWidth, height);
    }
    InspectorPanel* panel;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        paintAmbientBackdrop(painter, rect());
    }
};

bool save(const QImage& picture, const QString& path)
{
    if (picture.isNull() || !picture.save(path)) {
        qWarning("could not write %s", qPrintable(path));
        return false;
    }
    return true;
}

MediaOverlay made(MediaOverlay overlay, std::optional<OverlayAnimation> animation = std::nullopt)
{
    overlay.animation = std::move(animation);
    return overlay;
}

OverlayEffect text(const std::string& words, std::optional<std::string> font = std::nullopt,
                   std::optional<OverlayTextTyping> typing = std::nullopt)
{
    OverlayTextStyle style = overlayedits::defaultTextStyle();
    style.text = words;
    style.fontName = std::move(font);
    style.typing = typing;
    style.backgroundColor = {0.1, 0.1, 0.2, 0.6};
    return OverlayEffect{OverlayEffect::Text{style}};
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

    // Opens a project holding `overlays`, selects the one at `selected` (none when negative), lets
    // `prepare` act on the tab and pictures the column.
    const auto picture = [&](const char* name, std::vector<MediaOverlay> overlays, int selected, int height,
                             const std::function<void(MediaOverlayInspector&)>& prepare = {},
                             const std::function<QImage(Column&, MediaOverlayInspector&)>& shoot = {}) {
        EditorScreenFixture fixture;
        pal::testing::ManualScheduler clock;
        RecordingProject project = EditorScreenFixture::recordingProject(20);
        project.mediaOverlays = overlays;
        const auto package = fixture.package(name, project, 0);
        auto session = fixture.session(EditorScreenFixture::loaded(project), package, clock);
        session->selection().setInspectorTab(InspectorTab::overlays);
        if (selected >= 0)
            session->selection().setSelected(EditorSelection::Slot::overlay, overlays[std::size_t(selected)].id);
        Column column(session->context(), height);
        column.show();
        auto* inspector = qobject_cast<MediaOverlayInspector*>(column.panel->inspector(InspectorTab::overlays));
        if (!inspector) {
            qWarning("no overlay inspector in %s", name);
            ++failures;
            return;
        }
        if (prepare)
            prepare(*inspector);
        QTest::qWait(400);
        const QString path = folder + "/" + name + suffix + ".png";
        failures += save(shoot ? shoot(column, *inspector) : column.grab().toImage(), path) ? 0 : 1;
    };

    picture("overlays-empty", {}, -1, 560);

    const MediaOverlay picked = overlayedits::mediaOverlay("media/product-shot.png", std::nullopt, {}, 2, 20);
    const MediaOverlay movie = overlayedits::mediaOverlay("media/demo clip.mp4", 2.5, std::vector{picked}, 4, 20);
    const MediaOverlay title = overlayedits::effectOverlay(
        text("Launch day", std::nullopt, OverlayTextTyping{OverlayTextTypingKind::caret, 1.8}), std::vector{picked, movie}, 1, 20);
    picture("overlays-text-typing", {picked, movie, title}, 2, 2300);

    const OverlayAnimation slideIn{OverlayAnimationPhase{OverlayAnimationKind::slide, 0.6, OverlayAnimationDirection::leading},
                                   OverlayAnimationPhase{OverlayAnimationKind::fade, 0.3, OverlayAnimationDirection::bottomTrailing}};
    picture("overlays-image-slide", {made(picked, slideIn), movie}, 0, 1250);

    const MediaOverlay highlight = overlayedits::effectOverlay(OverlayEffect{OverlayEffect::Highlight{}}, {}, 3, 20);
    picture("overlays-highlight", {highlight, picked}, 0, 1000);

    const MediaOverlay blur = overlayedits::effectOverlay(OverlayEffect{OverlayEffect::Blur{0.55}}, {}, 3, 20);
    picture("overlays-blur", {blur}, 0, 1000);

    const MediaOverlay missingFont = overlayedits::effectOverlay(text("Chapter one", "Gotham Rounded Light"), {}, 0, 20);
    picture("overlays-missing-font", {missingFont}, 0, 1400, {}, [](Column& column, MediaOverlayInspector&) {
        return column.grab(QRect(0, 0, column.width(), 900)).toImage();
    });

    picture("overlays-import-error", {picked, movie}, -1, 560, [](MediaOverlayInspector& inspector) {
        inspector.importFiles({"/nonexistent/overlay.png"});
        if (!QTest::qWaitFor([&] { return inspector.pendingImports() == 0; }, 20000))
            qWarning("An import was still running after 20 s.");
    });

    // The Add menu, drawn beside the column where the desktop would open it.
    picture("overlays-add-menu", {picked}, -1, 420, {}, [](Column& column, MediaOverlayInspector& inspector) {
        QMenu* menu = inspector.addMenu();
        menu->popup(column.mapToGlobal(QPoint(150, 60)));
        QTest::qWait(200);
        const QImage shot = column.grab().toImage();
        const QImage items = menu->grab().toImage();
        const qreal ratio = shot.devicePixelRatio();
        const QSizeF size = QSizeF(items.size()) / items.devicePixelRatio();
        const qreal width = std::max<qreal>(column.width(), 150 + size.width() + 10);
        QImage canvas(QSize(int(width * ratio), shot.height()), QImage::Format_ARGB32_Premultiplied);
        canvas.setDevicePixelRatio(ratio);
        QPainter painter(&canvas);
        paintAmbientBackdrop(painter, QRect(0, 0, int(width), column.height()));
        painter.drawImage(QPointF(0, 0), shot);
        painter.drawImage(QRectF(QPointF(150, 60), size), items);
        menu->hide();
        return canvas;
    });

    return failures == 0 ? 0 : 1;
}
