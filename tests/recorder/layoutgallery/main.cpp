// Writes the recorder's layouts in their main states into the folder given on the command line: the
// full recorder (nothing chosen, a window chosen with a recent project, no screen recording, a small
// window, a start that failed, a full disk, nothing of the chosen kind, on a Wayland desktop with its
// window entry, its notes and no keyboard row), the compact bar (controls, no screen recording,
// nothing of the chosen kind with its reason, on a Wayland desktop with its notes) with its
// popover's four states, the rail and our symbol set. Names end in "@2x" when the program runs at a
// device pixel ratio of 2. Exits non-zero when a picture is missing.
#include "appstate/NavigationRail.h"
#include "recorder/FakeRecordingSession.h"
#include "recorder/RecordControlView.h"
#include "recorder/layout/CompactButtons.h"
#include "recorder/layout/CompactRecorderBar.h"
#include "recorder/layout/FullRecorderLayout.h"
#include "recorder/layout/LayoutFixtures.h"
#include "recorder/layout/RecorderView.h"
#include "platform/capture/PermissionProbes.h"
#include "support/GalleryShots.h"
#include "ui/tokens/DarkLook.h"
#include "ui/tokens/SymbolIcons.h"
#include "ui/tokens/Theme.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include <cstdio>

namespace {

using namespace pal;

// The widget on the window's colour, once it has settled.
bool shoot(test::GalleryShots& shots, QWidget* content, const QSize& size, const QString& name)
{
    QWidget stage;
    stage.setAutoFillBackground(true);
    QPalette palette = stage.palette();
    palette.setColor(QPalette::Window, Theme::windowBackground());
    stage.setPalette(palette);
    auto* layout = new QVBoxLayout(&stage);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content, 0, Qt::AlignCenter);
    stage.resize(size);
    stage.show();
    QTest::qWait(300);
    const bool saved = shots.take(stage, name);
    layout->removeWidget(content);
    content->setParent(nullptr);
    return saved;
}

// The tool tip on screen; a missing picture when none shows.
void shootTip(test::GalleryShots& shots, const QString& name)
{
    QWidget* tip = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->inherits("QTipLabel") && widget->isVisible())
            tip = widget;
    if (tip)
        shots.take(*tip, name);
    else
        shots.keep({}, {}, name);
}

bool shootWindow(test::GalleryShots& shots, QWidget& window, const QString& name)
{
    window.show();
    QTest::qWait(300);
    return shots.take(window, name);
}

// Our symbols in rows, each over its name, in the colours the recorder uses them in.
class SymbolSheet : public QWidget {
public:
    SymbolSheet() { setFixedSize(8 * 120, int((ownSymbols().size() + 7) / 8) * 84 + 20); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Theme::windowBackground());
        const QStringList symbols = ownSymbols();
        painter.setFont(Theme::font(9, QFont::Medium));
        for (int index = 0; index < symbols.size(); ++index) {
            const QPointF cell(10 + (index % 8) * 120, 10 + (index / 8) * 84);
            const QColor colour = index % 3 == 0 ? Theme::accentSoft() : Theme::textSecondary();
            painter.drawPixmap(cell + QPointF(14, 4), tintedSymbol(symbols[index], 18, colour, devicePixelRatioF()));
            painter.drawPixmap(cell + QPointF(52, 0), tintedSymbol(symbols[index], 28, Theme::textPrimary(), devicePixelRatioF()));
            painter.setPen(Theme::textTertiary());
            painter.drawText(QRectF(cell + QPointF(0, 40), QSizeF(112, 30)), Qt::AlignHCenter | Qt::TextWordWrap, symbols[index]);
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    applyDarkLook(application);
    test::GalleryShots shots(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("recorder-layout-gallery"));

    {
        SymbolSheet sheet;
        shootWindow(shots, sheet, "symbols");
    }

    // The rail alone: wide with the record destination, and narrow and short with a thumbnail.
    {
        auto* wide = new NavigationRail(RailDestination::record, false);
        wide->setFixedHeight(900);
        shoot(shots, wide, QSize(140, 900), "rail-wide");
        delete wide;
        auto* narrow = new NavigationRail(RailDestination::projects, true);
        narrow->setShellMetrics(ShellMetrics{{1100, 700}});
        QImage thumbnail(160, 100, QImage::Format_ARGB32);
        QPainter paint(&thumbnail);
        paint.fillRect(thumbnail.rect(), Theme::accentGradient(QRectF(thumbnail.rect())));
        paint.end();
        narrow->setFooterThumbnail(thumbnail);
        narrow->setFixedHeight(700);
        shoot(shots, narrow, QSize(120, 700), "rail-narrow-with-thumbnail");
        delete narrow;
    }

    test::ScreenFixture fixture;
    fixture.withWindows({test::appWindow(7, "editor", "Quarterly plan — Notes"), test::appWindow(9, "browser", "Release notes"),
                         test::appWindow(11, "terminal", "build — make")});
    fixture.permissions.refresh();
    fixture.load();

    // The whole recorder screen, composed from its model as the application shows it.
    const auto screen = [&](test::ScreenFixture& parts, const QSize& size, const QString& name, auto prepare) {
        RecorderScreenModel model(parts.parts());
        model.prepareOnAppear();
        RecorderView view(model, parts.parts());
        prepare(model, view);
        view.resize(size);
        if (view.fullLayout())
            view.fullLayout()->rail()->setShellMetrics(ShellMetrics{QSizeF(size)});
        shootWindow(shots, view, name);
    };
    const auto none = [](RecorderScreenModel&, RecorderView&) {};
    fixture.sources->setSelection(std::nullopt);
    screen(fixture, QSize(1600, 1000), "full-nothing-selected", none);
    fixture.sources->setSelection(CaptureSource{fixture.sources->windows().at(1)});
    screen(fixture, QSize(1600, 1000), "full-window-selected", [](RecorderScreenModel& model, RecorderView& view) {
        model.setSourceKind(CaptureSourceKind::window);
        view.fullLayout()->setRecentProject(std::filesystem::path("/home/ana/Videos/Pallastrome/Product tour.pallastrome"));
        view.fullLayout()->setEditorAvailable(true);
        RecordingInputOptions inputs;
        inputs.microphone = inputs.systemAudio = true;
        model.setInputOptions(inputs);
    });
    // The keyboard on the shutter: the focus ring round the disc.
    screen(fixture, QSize(1600, 1000), "full-focus-on-shutter", [](RecorderScreenModel&, RecorderView& view) {
        view.show();
        if (!QTest::qWaitForWindowActive(&view))
            qWarning("The window never became active: its pictures may show it inactive.");
        for (QWidget* widget : view.findChildren<QWidget*>())
            if (widget->inherits("pal::ShutterButton"))
                widget->setFocus(Qt::TabFocusReason);
    });
    // The Device tile: a phone was found, but its screen can't be recorded here.
    fixture.externalDevices.byMediaType[CaptureMediaType::muxed] = {
        {"S1", "Ana's iPhone", std::nullopt, {CaptureMediaType::video, CaptureMediaType::muxed}}};
    fixture.load();
    screen(fixture, QSize(1600, 1000), "full-device-kind", [](RecorderScreenModel& model, RecorderView&) {
        model.setSourceKind(CaptureSourceKind::iosDevice);
    });
    fixture.externalDevices.byMediaType.clear();
    fixture.load();
    fixture.sources->setSelection(CaptureSource{fixture.sources->windows().at(1)});
    screen(fixture, QSize(1200, 800), "full-small-window", none);
    {
        test::ScreenFixture refused;
        refused.refuse(PermissionKind::screenRecording);
        refused.refuse(PermissionKind::camera);
        screen(refused, QSize(1600, 1000), "full-no-screen-recording", none);
        refused.appState.setRecorderPresentation(RecorderPresentation::compact);
        screen(refused, QSize(620, 78), "compact-no-screen-recording", none);
    }
    fixture.refuse(PermissionKind::inputMonitoring);
    fixture.appState.setRecorderPresentation(RecorderPresentation::compact);
    fixture.sources->setSelection(CaptureSource{fixture.sources->windows().at(0)});
    screen(fixture, QSize(620, 78), "compact-controls", [](RecorderScreenModel& model, RecorderView&) {
        model.setSourceKind(CaptureSourceKind::window);
        RecordingInputOptions inputs;
        inputs.microphone = inputs.systemAudio = true;
        model.setInputOptions(inputs);
    });

    // On a Wayland desktop: the monitors and the one window entry the desktop's dialog stands for,
    // what the desktop can't do under the record control, and the keyboard row off with its reason.
    {
        test::ScreenFixture wayland;
        wayland.sources = std::make_unique<CaptureSourceListModel>(
            CaptureSourceProvider::forScreenCastPortal([&wayland]() -> std::expected<ScreenContentSnapshot, std::string> {
                return *wayland.screen.content;
            }),
            IOSDeviceDiscovery(wayland.externalDevices), CaptureSourceSelectionStore(wayland.settings));
        PermissionProbes probes = wayland.probes.probes();
        probes.inputMonitoring = [] { return false; };
        probes.reason = [](PermissionKind kind) {
            return kind == PermissionKind::inputMonitoring ? QString::fromLatin1(waylandKeysExplanation) : QString();
        };
        probes.unavailable = [](PermissionKind kind) { return kind == PermissionKind::inputMonitoring; };
        RecordingPermissions permissions(probes);
        permissions.refresh();
        wayland.load();
        wayland.sources->setSelection(CaptureSource{wayland.sources->windows().front()});
        RecorderScreenModel::Parts parts = wayland.parts();
        parts.desktopNotes = desktopRecordingNotes(true, true);
        RecorderScreenModel::Parts withPermissions{parts.appState, parts.session, parts.settings, permissions, parts.sources,
                                                   parts.microphones, parts.cameras, parts.cameraPreview, parts.areaSelection,
                                                   parts.notifications, parts.pointer, parts.screens, parts.reveal,
                                                   parts.deviceWatcher, parts.desktopNotes};
        RecorderScreenModel model(withPermissions);
        model.prepareOnAppear();
        model.setSourceKind(CaptureSourceKind::window);
        RecordingInputOptions inputs;
        inputs.keyboardEvents = true;
        model.setInputOptions(inputs);
        RecorderView view(model, withPermissions);
        view.resize(1600, 1000);
        view.fullLayout()->rail()->setShellMetrics(ShellMetrics{QSizeF(1600, 1000)});
        shootWindow(shots, view, QStringLiteral("full-wayland"));

        // The compact bar tells the same through its info button, on hover and when clicked.
        wayland.appState.setRecorderPresentation(RecorderPresentation::compact);
        RecorderView compact(model, withPermissions);
        compact.resize(620, 78);
        compact.show();
        QTest::qWait(300);
        shots.take(compact, QStringLiteral("compact-wayland"));
        QTest::mouseClick(compact.compactBar()->desktopNotesButton(), Qt::LeftButton);
        QTest::qWait(300);
        shootTip(shots, QStringLiteral("compact-wayland-notes"));
    }

    // When nothing can be recorded yet, or the start failed: the full recorder with a closed window's
    // failure (the panels open to choose again), with a full disk (the files kept), and asked to record
    // in the Window kind with no window chosen; the compact bar saying the same beside Record.
    {
        using S = RecordingLifecycleState;
        test::ScreenFixture failing;
        failing.withWindows({test::appWindow(7, "editor", "Quarterly plan — Notes")});
        failing.load();
        const auto windowKind = [](RecorderScreenModel& model, RecorderView&) { model.setSourceKind(CaptureSourceKind::window); };
        failing.session.setState({S::Failed{"The window to record was closed. Choose another source."}});
        screen(failing, QSize(1600, 1000), "full-start-failed-window-closed", windowKind);
        failing.session.package = "/home/ana/Videos/Pallastrome/Recording 2026-03-07 at 14.05.09.pallastrome";
        failing.session.setState({S::Failed{
            "The disk is full. What was recorded until then is kept; free some space, then choose Try Recovery."}});
        screen(failing, QSize(1600, 1000), "full-disk-full", none);
        failing.session.package.reset();
        failing.session.setState({S::Idle{}});
        screen(failing, QSize(1600, 1000), "full-window-kind-nothing-chosen", [](RecorderScreenModel& model, RecorderView& view) {
            model.setSourceKind(CaptureSourceKind::window);
            view.recordControl()->explainMissingSource(model.missingSourceReason());
        });

        failing.appState.setRecorderPresentation(RecorderPresentation::compact);
        RecorderScreenModel model(failing.parts());
        model.prepareOnAppear();
        RecorderView view(model, failing.parts());
        model.setSourceKind(CaptureSourceKind::window);
        view.resize(620, 78);
        view.show();
        QTest::qWait(300);
        view.recordControl()->explainMissingSource(model.missingSourceReason());
        QTest::qWait(300);
        shots.take(view, QStringLiteral("compact-window-kind-nothing-chosen"));
        shootTip(shots, QStringLiteral("compact-window-kind-nothing-chosen-tip"));
    }

    // The popover's states.
    {
        const auto popover = [&](CaptureSourceListModel& model, CaptureSourceKind kind, const QString& name) {
            SourcePopover shown(model, kind);
            shown.adjustSize();
            shootWindow(shots, shown, name);
        };
        test::ScreenFixture never;
        popover(*never.sources, CaptureSourceKind::window, "popover-loading");
        test::ScreenFixture empty;
        empty.load();
        popover(*empty.sources, CaptureSourceKind::window, "popover-empty");
        popover(*empty.sources, CaptureSourceKind::iosDevice, "popover-no-devices");
        test::ScreenFixture failed;
        failed.screen.content.reset();
        failed.load();
        popover(*failed.sources, CaptureSourceKind::window, "popover-failed");
        popover(*fixture.sources, CaptureSourceKind::window, "popover-list");
    }
    return shots.exitCode();
}
