// Writes one PNG per state of the quick-export panel, the editor's export button and its options
// popover, the copy-frame button, the settings form (MP4 and GIF) and the progress ring into the
// folder given on the command line, at the display scale the environment sets (QT_SCALE_FACTOR).
// Exits non-zero when a picture is missing or a text in it is below its contrast limit.
#include "export/ui/CopyFrameButtonView.h"
#include "export/ui/ExportButtonView.h"
#include "export/ui/ExportSettingsForm.h"
#include "export/ui/ExportUiFixture.h"
#include "export/ui/ProgressRing.h"
#include "export/ui/QuickExportView.h"
#include "project/ProjectDocument.h"
#include "project/ProjectStore.h"
#include "support/GalleryShots.h"
#include "support/ManualScheduler.h"
#include "ui/controls/ButtonStyles.h"
#include "ui/controls/OptionPickers.h"
#include "ui/tokens/DarkLook.h"
#include "ui/tokens/Theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTest>
#include <QVBoxLayout>

#include <cstdio>

namespace {

using namespace pal;
using testing::FakePipeline;
using testing::projectLasting;
using testing::waitForOutcome;
using Outcome = FakePipeline::Outcome;
namespace fs = std::filesystem;

// A dark stage of the window's colour with the widget in the middle, taken after it settled.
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

bool shootWindow(test::GalleryShots& shots, QWidget* window, const QString& name)
{
    window->show();
    QTest::qWait(350);
    return shots.take(*window, name);
}

// A popup that may not be there: a missing one counts as a missing picture.
void shootPopup(test::GalleryShots& shots, QWidget* popup, const QString& name)
{
    if (popup)
        shots.take(*popup, name);
    else
        shots.keep({}, {}, name);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    applyDarkLook(application);
    test::GalleryShots shots(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("export-ui-gallery"));

    testing::ExportUiFixture fixture;
    testing::ManualScheduler scheduler;

    // The settings form for each format, with the 4K note for a 1440-pixel source.
    {
        fixture.exportSettings.setResolution(ExportResolutionPreset::uhd2160);
        for (const auto format : {ExportFormat::mp4, ExportFormat::gif}) {
            fixture.exportSettings.setFormat(format);
            auto* form = new ExportSettingsForm(fixture.exportSettings, 1440, CanvasAspectRatio::widescreen, true);
            form->setFixedWidth(290);
            const QString name = format == ExportFormat::mp4 ? "form-mp4-4k-note" : "form-gif";
            shoot(shots, form, {360, 420}, name);
            delete form;
        }
        fixture.exportSettings.setFormat(ExportFormat::mp4);
        fixture.exportSettings.setResolution(ExportResolutionPreset::hd1080);
    }

    // Progress rings.
    for (const double progress : {0.0, 0.426, 1.0}) {
        auto* ring = new ProgressRing(progress);
        const QString name = QStringLiteral("ring-%1").arg(int(progress * 100));
        shoot(shots, ring, {60, 60}, name);
        delete ring;
    }

    // The export button in each state, and its options popover.
    {
        ProjectDocument document(projectLasting(42.6), fixture.folder() / "Demo.pallastrome", scheduler);
        ExportButtonView view(document, fixture.exportSettings, fixture.pipeline.runner(), fixture.notifications,
                              fixture.services());
        const auto shot = [&](const QString& name) { shoot(shots, &view, {520, 80}, name); };
        shot("button-idle");
        fixture.pipeline.outcome->store(Outcome::waitForCancel);
        view.coordinator().start(document.project(), document.packagePath(),
                                 fixture.exportSettings.configuration(fixture.folder() / "a.mp4"));
        view.coordinator().updateProgress(0.426);
        shot("button-exporting");
        view.coordinator().cancel();
        waitForOutcome(view.coordinator());
        shot("button-cancelled");
        view.coordinator().reset();
        fixture.pipeline.outcome->store(Outcome::finish);
        postAppMenuCommand(fixture.notifications, AppMenuCommand::quickExportToClipboard);
        waitForOutcome(view.coordinator());
        shot("button-finished-copied");
        view.coordinator().reset();
        fixture.pipeline.outcome->store(Outcome::fail);
        view.coordinator().start(document.project(), document.packagePath(),
                                 fixture.exportSettings.configuration(fixture.folder() / "b.mp4"));
        waitForOutcome(view.coordinator());
        shot("button-failed");
        view.coordinator().reset();
        // A failure whose cause is known names it.
        *fixture.pipeline.storage = StorageFailure{StorageProblem::diskFull, "/home/me/Videos", "No space left on device"};
        view.coordinator().start(document.project(), document.packagePath(),
                                 fixture.exportSettings.configuration(fixture.folder() / "c.mp4"));
        waitForOutcome(view.coordinator());
        shot("button-failed-disk-full");
        view.coordinator().reset();
        fixture.pipeline.storage->reset();
        // A finished export that had to leave a sound track out.
        *fixture.pipeline.warnings = {ExportWarning::audioTrackLeftOut};
        *fixture.pipeline.leftOut = {LeftOutAudioTrack{Uuid::random(), "Microphone", "The file is damaged."}};
        {
            ExportButtonView leftOut(document, fixture.exportSettings, fixture.pipeline.runner(), fixture.notifications,
                                     fixture.services());
            fixture.pipeline.outcome->store(Outcome::finish);
            leftOut.coordinator().start(document.project(), document.packagePath(),
                                        fixture.exportSettings.configuration(fixture.folder() / "d.mp4"));
            waitForOutcome(leftOut.coordinator());
            shoot(shots, &leftOut, {520, 80}, "button-finished-track-left-out");
        }
        fixture.pipeline.warnings->clear();
        fixture.pipeline.leftOut->clear();

        QWidget stage;
        stage.resize(420, 120);
        view.setParent(&stage);
        view.move(150, 20);
        stage.show();
        view.showOptions();
        QTest::qWait(350);
        shootPopup(shots, view.optionsPopover(), "button-options-popover");
        view.optionsForm()->formatPicker()->chooseOption(1);
        QTest::qWait(350); // the picker's selection slides over
        shootPopup(shots, view.optionsPopover(), "button-options-popover-gif");
        view.optionsForm()->formatPicker()->chooseOption(0);
        view.hideOptions();
        view.setParent(nullptr);
    }

    // The copy-frame button at rest, after a copy and after a failure.
    {
        ProjectDocument document(projectLasting(5), fixture.folder() / "Demo.pallastrome", scheduler);
        for (const bool fails : {false, true}) {
            CopyFrameButtonView button(
                document, [] { return 1.0; }, ExportResolutionPreset::hd1080,
                [fails](const RecordingProject&, const fs::path&, ExportResolutionPreset,
                        double) -> std::expected<QByteArray, std::string> {
                    if (fails)
                        return std::unexpected(std::string("no picture"));
                    return testing::flatPNG({16, 9});
                },
                &scheduler);
            if (!fails)
                shoot(shots, &button, {80, 60}, "copy-frame-idle");
            button.button()->click();
            (void)QTest::qWaitFor([&] { return button.model().state() != FrameCopyButtonModel::CopyState::copying; }, 5000);
            const QString name = fails ? "copy-frame-failed" : "copy-frame-copied";
            shoot(shots, &button, {80, 60}, name);
        }
    }

    // The quick-export panel in each state.
    {
        const fs::path package = fixture.folder() / "Team standup.pallastrome";
        fs::create_directories(package);
        ProjectStore::save(projectLasting(42.6), package);
        QuickExportServices services;
        services.runner = fixture.pipeline.runner();
        services.flow = fixture.services();
        services.isUsableVideo = [](const fs::path&) { return true; };

        fixture.appState.showQuickExport(fixture.folder() / "Missing.pallastrome", std::nullopt);
        {
            QuickExportView panel(fixture.appState, fixture.exportSettings, services);
            shootWindow(shots, &panel, "panel-loading");
            (void)QTest::qWaitFor([&] { return panel.shownContent() != QuickExportModel::Content::loading; }, 10'000);
            shootWindow(shots, &panel, "panel-load-error");
            panel.model().coordinator().disconnect();
        }

        using Issue = RecordingCompletionReport::Issue;
        fixture.appState.showQuickExport(package, RecordingCompletionReport{{Issue::cameraInterrupted, Issue::lowDisk}});
        {
            QuickExportView panel(fixture.appState, fixture.exportSettings, services);
            (void)QTest::qWaitFor([&] { return panel.shownContent() == QuickExportModel::Content::main; }, 10'000);
            shootWindow(shots, &panel, "panel-idle-report");
        }

        fixture.appState.showQuickExport(package, std::nullopt);
        QuickExportView panel(fixture.appState, fixture.exportSettings, services);
        (void)QTest::qWaitFor([&] { return panel.shownContent() == QuickExportModel::Content::main; }, 10'000);
        const auto shot = [&](const QString& name) { shootWindow(shots, &panel, name); };
        shot("panel-idle");

        panel.toggleSettings();
        QTest::qWait(350);
        shootPopup(shots, panel.settingsForm() ? panel.settingsForm()->window() : nullptr, "panel-settings-popover");
        panel.toggleSettings();

        fixture.pipeline.outcome->store(Outcome::waitForCancel);
        panel.rowButton("Copy")->click();
        panel.model().coordinator().updateProgress(0.426);
        shot("panel-exporting");
        panel.rowButton("Cancel")->click();
        waitForOutcome(panel.model().coordinator());
        shot("panel-cancelled");
        panel.rowButton("Dismiss")->click();

        fixture.pipeline.outcome->store(Outcome::fail);
        panel.rowButton("Copy")->click();
        waitForOutcome(panel.model().coordinator());
        shot("panel-failed");
        panel.rowButton("Try Again")->click();
        *fixture.pipeline.storage = StorageFailure{StorageProblem::readOnly, "/media/usb", "Read-only file system"};
        panel.rowButton("Copy")->click();
        waitForOutcome(panel.model().coordinator());
        shot("panel-failed-read-only");
        panel.rowButton("Try Again")->click();
        fixture.pipeline.storage->reset();

        fixture.pipeline.outcome->store(Outcome::finish);
        panel.rowButton("Copy")->click();
        waitForOutcome(panel.model().coordinator());
        shot("panel-finished-ready");
        panel.model().coordinator().reset();

        fixture.exportSettings.setFormat(ExportFormat::gif);
        *fixture.pipeline.warnings = {ExportWarning::gifHasNoAudio};
        FakePipeline warned = fixture.pipeline;
        QuickExportServices gifServices = services;
        gifServices.runner = warned.runner();
        QuickExportView gifPanel(fixture.appState, fixture.exportSettings, gifServices);
        (void)QTest::qWaitFor([&] { return gifPanel.shownContent() == QuickExportModel::Content::main; }, 10'000);
        gifPanel.rowButton("Copy")->click();
        waitForOutcome(gifPanel.model().coordinator());
        shootWindow(shots, &gifPanel, "panel-finished-gif-warning");

        fixture.exportSettings.setFormat(ExportFormat::mp4);
        *fixture.pipeline.warnings = {ExportWarning::audioTrackLeftOut};
        *fixture.pipeline.leftOut = {LeftOutAudioTrack{Uuid::random(), "Microphone", "The file is damaged."}};
        QuickExportServices leftOutServices = services;
        leftOutServices.runner = fixture.pipeline.runner();
        QuickExportView leftOutPanel(fixture.appState, fixture.exportSettings, leftOutServices);
        (void)QTest::qWaitFor([&] { return leftOutPanel.shownContent() == QuickExportModel::Content::main; }, 10'000);
        leftOutPanel.rowButton("Copy")->click();
        waitForOutcome(leftOutPanel.model().coordinator());
        shootWindow(shots, &leftOutPanel, "panel-finished-track-left-out");
    }

    return shots.exitCode();
}
