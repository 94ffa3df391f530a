// Writes one PNG per state of the record control (shutter and compact), the recording indicator and
// its discard confirmation, the permission views, the area overlay, the source picker, the input
// options and the camera card into the folder given on the command line, at the display scale the
// environment sets (QT_SCALE_FACTOR). Exits non-zero when a picture is missing or a text in it is
// below its contrast limit.
#include "capture/engines/CameraDeviceList.h"
#include "capture/engines/CameraPreviewController.h"
#include "recorder/CameraPreviewView.h"
#include "recorder/FakeRecordingSession.h"
#include "recorder/RecorderTestModels.h"
#include "recorder/inputs/CameraSectionView.h"
#include "recorder/inputs/InputOptionsView.h"
#include "recorder/inputs/MicrophoneDeviceListModel.h"
#include "recorder/sources/CaptureSourcePickerView.h"
#include "support/SyntheticCamera.h"
#include "recorder/RecordControlView.h"
#include "recorder/RecordingIndicatorView.h"
#include "recorder/area/AreaSelectionOverlay.h"
#include "recorder/permissions/PermissionViews.h"
#include "support/GalleryShots.h"
#include "ui/controls/GlassMenu.h"
#include "ui/tokens/DarkLook.h"
#include "ui/tokens/Theme.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QMenu>
#include <QTemporaryDir>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QThread>
#include <QTest>
#include <QVBoxLayout>

#include <cstdio>

namespace {

using namespace pal;
using S = RecordingLifecycleState;

// A dark stage of the window's colour with the widget in the middle, taken after the widget has settled.
bool shoot(test::GalleryShots& shots, QWidget* content, const QSize& size, const QString& name)
{
    QWidget stage;
    stage.setAutoFillBackground(true);
    QPalette palette = stage.palette();
    palette.setColor(QPalette::Window, Theme::windowBackground());
    stage.setPalette(palette);
    auto* layout = new QVBoxLayout(&stage);
    layout->addWidget(content, 0, Qt::AlignCenter);
    stage.resize(size);
    stage.show();
    QTest::qWait(350);
    const bool saved = shots.take(stage, name);
    layout->removeWidget(content);
    content->setParent(nullptr);
    return saved;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    applyDarkLook(application);
    test::GalleryShots shots(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("recorder-gallery"));

    struct ControlShot {
        QString name;
        S state;
        bool hasSource;
        bool keptPackage;
        RecordControlView::Presentation presentation;
    };
    using P = RecordControlView::Presentation;
    const std::vector<ControlShot> controlShots{
        {"control-idle", {S::Idle{}}, true, false, P::shutter},
        {"control-idle-no-source", {S::Idle{}}, false, false, P::shutter},
        {"control-preparing", {S::Preparing{}}, true, false, P::shutter},
        {"control-countdown-3-of-3", {S::Countdown{3}}, true, false, P::shutter},
        {"control-countdown-1-of-3", {S::Countdown{1}}, true, false, P::shutter},
        {"control-recording", {S::Recording{754.2}}, true, false, P::shutter},
        {"control-paused", {S::Paused{754.2}}, true, false, P::shutter},
        {"control-saving", {S::Finalizing{}}, true, false, P::shutter},
        {"control-failed-kept-package", {S::Failed{"The recording couldn't be finalized. Its files were preserved for recovery."}}, true, true, P::shutter},
        {"control-failed", {S::Failed{"Not enough free disk space to start recording."}}, true, false, P::shutter},
        {"compact-idle", {S::Idle{}}, true, false, P::compact},
        {"compact-no-source", {S::Idle{}}, false, false, P::compact},
        {"compact-recording", {S::Recording{5}}, true, false, P::compact},
    };
    for (const ControlShot& shot : controlShots) {
        test::FakeRecordingSession session;
        session.current = shot.state;
        if (shot.keptPackage)
            session.package = "/tmp/Recording.pallastrome";
        RecordControlView::Configuration configuration;
        if (shot.hasSource)
            configuration.source = test::displaySource(1);
        configuration.presentation = shot.presentation;
        configuration.countdownSeconds = 3;
        auto* view = new RecordControlView(session, configuration);
        const QString path = shot.name;
        shoot(shots, view, shot.presentation == P::compact ? QSize(220, 90) : QSize(420, 260), path);
        delete view;
    }

    struct IndicatorShot {
        QString name;
        S state;
        bool lostInput;
    };
    const std::vector<IndicatorShot> indicatorShots{
        {"indicator-preparing", {S::Preparing{}}, false},
        {"indicator-countdown", {S::Countdown{3}}, false},
        {"indicator-recording", {S::Recording{3725.9}}, false},
        {"indicator-recording-lost-input", {S::Recording{42}}, true},
        {"indicator-paused", {S::Paused{42}}, true},
        {"indicator-saving", {S::Stopping{}}, false},
    };
    for (const IndicatorShot& shot : indicatorShots) {
        test::FakeRecordingSession session;
        session.current = shot.state;
        if (shot.lostInput)
            session.warnings = {RecordingCompletionReport::Issue::microphoneInterrupted};
        auto* view = new RecordingIndicatorView(session);
        const QString path = shot.name;
        shoot(shots, view, QSize(420, 110), path);
        delete view;
    }

    {
        test::FakeRecordingSession session;
        session.current = S{S::Recording{42}};
        RecordingIndicatorView view(session);
        view.show();
        view.button(QStringLiteral("Discard and delete recording"))->click();
        QMessageBox* box = view.discardConfirmation();
        QTest::qWait(200);
        const QString path = QStringLiteral("indicator-discard-confirmation");
        if (box)
            shots.take(*box, path);
        else
            shots.keep({}, {}, path);
    }
    // The permissions checklist before anything was read, and with a mix of answers.
    const auto permissionsShot = [&](const QString& name, std::map<PermissionKind, PermissionStatus> answers, bool read) {
        PermissionProbes probes;
        probes.screenRecording = [answers] { return answers.at(PermissionKind::screenRecording) == PermissionStatus::granted; };
        probes.captureAuthorization = [answers](PermissionKind kind) { return answers.at(kind); };
        probes.requestAccess = [answers](PermissionKind kind) { return answers.at(kind) == PermissionStatus::granted; };
        probes.inputMonitoring = [answers] { return answers.at(PermissionKind::inputMonitoring) == PermissionStatus::granted; };
        probes.reason = [](PermissionKind) { return QString(); };
        RecordingPermissions permissions(probes);
        if (read)
            permissions.refresh();
        auto* section = new PermissionsSectionView(permissions);
        section->setFixedSize(720, 640);
        const QString path = name;
        shoot(shots, section, QSize(760, 680), path);
        delete section;
    };
    using PS = PermissionStatus;
    permissionsShot("permissions-unread", {{PermissionKind::screenRecording, PS::granted}, {PermissionKind::microphone, PS::granted},
                                           {PermissionKind::camera, PS::granted}, {PermissionKind::inputMonitoring, PS::granted}},
                    false);
    permissionsShot("permissions-mixed", {{PermissionKind::screenRecording, PS::denied}, {PermissionKind::microphone, PS::granted},
                                          {PermissionKind::camera, PS::denied}, {PermissionKind::inputMonitoring, PS::denied}},
                    true);
    {
        auto* rows = new QWidget;
        auto* column = new QVBoxLayout(rows);
        column->addWidget(new PermissionGatedToggle("mic.fill", "Microphone", PermissionStatus::granted, true));
        column->addWidget(new PermissionGatedToggle("video.fill", "Camera", PermissionStatus::denied, false));
        column->addWidget(new PermissionGatedToggle("keyboard", "Keyboard activity", PermissionStatus::notDetermined, false, true,
                                                    QStringLiteral("Shows shortcut labels and key sounds in the editor.")));
        rows->setFixedWidth(320);
        const QString path = QStringLiteral("permission-gated-toggles");
        shoot(shots, rows, QSize(360, 200), path);
        delete rows;
    }

    // The area overlay over a made-up desktop: a wallpaper gradient and two windows.
    QPixmap desktop(960, 600);
    {
        QPainter painter(&desktop);
        QLinearGradient wallpaper(0, 0, 960, 600);
        wallpaper.setColorAt(0, QColor(40, 70, 120));
        wallpaper.setColorAt(1, QColor(150, 80, 130));
        painter.fillRect(desktop.rect(), wallpaper);
        painter.fillRect(QRect(80, 70, 420, 300), QColor(235, 235, 240));
        painter.fillRect(QRect(80, 70, 420, 28), QColor(200, 200, 210));
        painter.fillRect(QRect(520, 220, 360, 320), QColor(30, 32, 38));
    }
    const auto overlayShot = [&](const QString& name, const std::function<void(AreaSelectionOverlayView&)>& prepare) {
        AreaSelectionOverlayView overlay({960, 600}, 2, desktop, nullptr, nullptr);
        overlay.show();
        prepare(overlay);
        QTest::qWait(200);
        const QString path = name;
        shots.take(overlay, path);
    };
    const auto drag = [](AreaSelectionOverlayView& overlay, QPoint from, QPoint to) {
        QTest::mousePress(&overlay, Qt::LeftButton, {}, from);
        QTest::mouseMove(&overlay, to);
        QTest::mouseRelease(&overlay, Qt::LeftButton, {}, to);
    };
    overlayShot("area-overlay-empty", [](AreaSelectionOverlayView&) {});
    overlayShot("area-overlay-selection", [&](AreaSelectionOverlayView& overlay) { drag(overlay, {60, 50}, {520, 390}); });
    overlayShot("area-overlay-editing-width", [&](AreaSelectionOverlayView& overlay) {
        drag(overlay, {500, 200}, {900, 560});
        QLineEdit* width = overlay.field(AreaSelectionModel::Field::width);
        width->setFocus();
        width->setText(QStringLiteral("1280"));
    });
    // The source picker in each state of its list.
    QTemporaryDir settingsDir;
    SettingsStore pickerSettings(std::filesystem::path(settingsDir.path().toStdString()) / "settings.json");
    test::ScriptedExternalDevices noDevices;
    AreaSelectionController areaSelection;
    test::ScriptedScreen desk;
    desk.content = ScreenContentSnapshot{{{"A", true, {0, 0, 2560, 1440}}, {"B", false, {2560, 0, 1920, 1080}}},
                                         {test::windowSnapshot(7, "editor", "Quarterly notes.txt", {10, 10, 900, 700}),
                                          test::windowSnapshot(8, "browser", "Release checklist - Browser", {50, 50, 1200, 800}),
                                          test::windowSnapshot(9, "terminal", "build: ninja", {80, 80, 800, 500})},
                                         1.0};
    // A listing that takes a while, so the progress shows; kept alive until it has finished.
    CaptureSourceListModel slowModel(CaptureSourceProvider([]() -> std::expected<ScreenContentSnapshot, std::string> {
                                         QThread::msleep(900);
                                         return std::unexpected(std::string("late"));
                                     }, 1),
                                     IOSDeviceDiscovery(noDevices), CaptureSourceSelectionStore(pickerSettings));
    {
        auto* picker = new CaptureSourcePickerView(slowModel, areaSelection);
        picker->setFixedWidth(340);
        const QString path = QStringLiteral("picker-loading");
        shoot(shots, picker, QSize(380, 260), path);
        delete picker;
    }
    const auto pickerShot = [&](const QString& name, test::ScriptedScreen& screen, CaptureSourceKind kind,
                                const std::function<void(CaptureSourceListModel&)>& prepare) {
        auto model = test::sourceList(screen, noDevices, pickerSettings);
        QCoro::waitFor(model->refresh());
        if (prepare)
            prepare(*model);
        auto* picker = new CaptureSourcePickerView(*model, areaSelection, kind);
        picker->setFixedWidth(340);
        const QString path = name;
        shoot(shots, picker, QSize(380, 420), path);
        delete picker;
    };
    test::ScriptedScreen broken;
    test::ScriptedScreen empty;
    empty.content = ScreenContentSnapshot{{}, {}, 1.0};
    pickerShot("picker-displays", desk, CaptureSourceKind::display, nullptr);
    pickerShot("picker-windows", desk, CaptureSourceKind::window, [](CaptureSourceListModel& model) {
        model.setSelection(CaptureSource{model.windows()[1]});
    });
    pickerShot("picker-failed", broken, CaptureSourceKind::window, nullptr);
    pickerShot("picker-no-displays", empty, CaptureSourceKind::display, nullptr);
    pickerShot("picker-no-windows", empty, CaptureSourceKind::window, nullptr);
    pickerShot("picker-no-devices", desk, CaptureSourceKind::iosDevice, nullptr);
    pickerShot("picker-area-prompt", desk, CaptureSourceKind::area, nullptr);
    pickerShot("picker-area-selected", desk, CaptureSourceKind::area, [](CaptureSourceListModel& model) {
        model.setSelection(CaptureSource{AreaSource{displayIdentifier("A"), {120, 80, 1280, 720}, "1280 \u00D7 720 on A"}});
    });

    // The input options: everything off, then system audio for chosen programs with a microphone chosen,
    // then with the microphone refused and key monitoring still to ask, then while recording.
    const auto inputShot = [&](const QString& name, std::map<PermissionKind, PermissionStatus> answers,
                               RecordingInputOptions options, bool disabled, bool openMenu) {
        test::ScriptedProbes probes;
        for (const auto& [kind, status] : answers)
            probes.answers[kind] = status;
        RecordingPermissions permissions(probes.probes());
        permissions.refresh();
        MicrophoneDeviceListModel microphones([] {
            return MicrophoneDeviceList{{{"usb", "USB Desk Microphone"}, {"headset", "Headset Microphone"}}, "usb"};
        });
        auto* view = new InputOptionsView(permissions, microphones,
                                          [] { return std::vector<AudioApplication>{{"player", "Music Player"}, {"browser", "Web Browser"}}; },
                                          nullptr);
        view->setOptions(options);
        view->setInputsDisabled(disabled);
        view->setFixedWidth(340);
        QWidget stage;
        const QString path = name;
        if (openMenu) {
            // The programs' menu open under its pill: the window and the menu drawn into one picture.
            stage.setAutoFillBackground(true);
            QPalette palette = stage.palette();
            palette.setColor(QPalette::Window, Theme::windowBackground());
            stage.setPalette(palette);
            auto* layout = new QVBoxLayout(&stage);
            layout->addWidget(view, 0, Qt::AlignTop | Qt::AlignHCenter);
            stage.resize(380, 420);
            stage.show();
            QTest::qWait(200);
            view->applicationMenu()->openMenu(GlassMenu::Opening::pointer);
            QTest::qWait(200);
            const test::TextBoxCollector::Shot under = shots.collector().shoot(stage);
            QMenu* menu = view->applicationMenu()->menu();
            const test::TextBoxCollector::Shot over = shots.collector().shoot(*menu);
            QImage picture = under.picture;
            std::vector<test::TextBox> boxes = under.boxes;
            QPainter painter(&picture);
            const QPoint at = stage.mapFromGlobal(menu->pos());
            painter.drawImage(at, over.picture);
            painter.end();
            for (test::TextBox box : over.boxes) {
                box.pixels.translate((QPointF(at) * picture.devicePixelRatio()).toPoint());
                boxes.push_back(box);
            }
            menu->close();
            shots.keep(picture, boxes, path);
            return;
        }
        shoot(shots, view, QSize(380, 360), path);
        delete view;
    };
    using PK = PermissionKind;
    RecordingInputOptions none;
    RecordingInputOptions chosen;
    chosen.systemAudio = true;
    chosen.selectedAudioApplicationBundleIDs = {"player"};
    chosen.microphone = true;
    chosen.keyboardEvents = true;
    inputShot("inputs-off", {}, none, false, false);
    inputShot("inputs-on", {}, chosen, false, false);
    inputShot("inputs-program-menu", {}, chosen, false, true);
    inputShot("inputs-refused", {{PK::microphone, PS::denied}, {PK::inputMonitoring, PS::notDetermined}}, chosen, false, false);
    inputShot("inputs-while-recording", {}, chosen, true, false);

    // The camera card with two synthetic cameras, and the live preview it drives.
    const auto cameraShot = [&](const QString& name, PermissionStatus status, bool on, int cameras) {
        test::ScriptedProbes probes;
        probes.answers[PK::camera] = status;
        RecordingPermissions permissions(probes.probes());
        permissions.refresh();
        auto backend = std::make_shared<test::SyntheticCameraBackend>();
        backend->options.width = 640;
        backend->options.height = 480;
        backend->listed.clear();
        for (int i = 0; i < cameras; ++i)
            backend->listed.push_back({"cam-" + std::to_string(i), i == 0 ? "Desk Camera" : "Document Camera", false});
        CameraDeviceListModel devices{CameraDeviceProvider(backend)};
        CameraPreviewController preview(backend);
        auto* column = new QWidget;
        auto* layout = new QVBoxLayout(column);
        auto* section = new CameraSectionView(permissions, devices, preview, nullptr);
        auto* picture = new CameraPreviewView(&preview);
        picture->setFixedSize(320, 180);
        layout->addWidget(section);
        layout->addWidget(picture);
        column->setFixedWidth(340);
        QWidget stage;
        auto* stageLayout = new QVBoxLayout(&stage);
        stage.setAutoFillBackground(true);
        QPalette palette = stage.palette();
        palette.setColor(QPalette::Window, Theme::windowBackground());
        stage.setPalette(palette);
        stageLayout->addWidget(column, 0, Qt::AlignCenter);
        stage.resize(380, 360);
        stage.show();
        QTest::qWait(50);
        section->setCameraEnabled(on);
        QTest::qWait(600); // pictures arrive from the camera's thread
        const QString path = name;
        shots.take(stage, path);
        stage.hide();
        preview.lifecycle().drain();
    };
    cameraShot("camera-off", PS::granted, false, 2);
    cameraShot("camera-on-two-cameras", PS::granted, true, 2);
    cameraShot("camera-on-one-camera", PS::granted, true, 1);
    cameraShot("camera-none-found", PS::granted, true, 0);
    cameraShot("camera-refused", PS::denied, false, 2);

    QTest::qWait(1000); // the slow listing ends before its model goes
    return shots.exitCode();
}
