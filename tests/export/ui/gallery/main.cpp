// Writes one PNG per state of the quick-export panel, the editor's export button and its options
// popover, the copy-frame button, the settings form (MP4 and GIF) and the progress ring into the
// folder given on the command line. Exits non-zero when a picture is missing.
#include "export/ui/CopyFrameButtonView.h"
#include "export/ui/ExportButtonView.h"
#include "export/ui/ExportSettingsForm.h"
#include "export/ui/ExportUiFixture.h"
#include "export/ui/ProgressRing.h"
#include "export/ui/QuickExportView.h"
#include "project/ProjectDocument.h"
#include "project/ProjectStore.h"
#include "support/ManualScheduler.h"
#include "ui/controls/ButtonStyles.h"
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

// A dark stage of the window's colour with the widget in the middle, grabbed after it settled.
bool shoot(QWidget* content, const QSize& size, const QString& path)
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
    const bool saved = stage.grab().save(path);
    layout->removeWidget(content);
    content->setParent(nullptr);
    return saved;
}

bool shootWindow(QWidget* window, const QString& path)
{
    window->show();
    QTest::qWait(350);
    return window->grab().save(path);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    applyDarkLook(application);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("export-ui-gallery");
    QDir().mkpath(folder);
    int failures = 0;
    const auto check = [&](bool saved, const QString& name) {
        if (!saved) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(name));
            ++failures;
        }
    };
    const auto file = [&](const QString& name) { return folder + QLatin1Char('/') + name + QStringLiteral(".png"); };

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
            check(shoot(form, {360, 420}, file(name)), name);
            delete form;
        }
        fixture.exportSettings.setFormat(ExportFormat::mp4);
        fixture.exportSettings.setResolution(ExportResolutionPreset::hd1080);
    }

    // Progress rings.
    for (const double progress : {0.0, 0.426, 1.0}) {
        auto* ring = new ProgressRing(progress);
        const QString name = QStringLiteral("ring-%1").arg(int(progress * 100));
        check(shoot(ring, {60, 60}, file(name)), name);
        delete ring;
    }

    // The export button in each state, and its options popover.
    {
        ProjectDocument document(projectLasting(42.6), fixture.folder() / "Demo.pallastrome", scheduler);
        ExportButtonView view(document, fixture.exportSettings, fixture.pipeline.runner(), fixture.notifications,
                              fixture.services());
        const auto shot = [&](const QString& name) { check(shoot(&view, {520, 80}, file(name)), name); };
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
            check(shoot(&leftOut, {520, 80}, file("button-finished-track-left-out")), "button-finished-track-left-out");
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
        check(view.optionsPopover() && view.optionsPopover()->grab().save(file("button-options-popover")),
              "button-options-popover");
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
                check(shoot(&button, {80, 60}, file("copy-frame-idle")), "copy-frame-idle");
            button.button()->click();
            (void)QTest::qWaitFor([&] { return button.model().state() != FrameCopyButtonModel::CopyState::copying; }, 5000);
            const QString name = fails ? "copy-frame-failed" : "copy-frame-copied";
            check(shoot(&button, {80, 60}, file(name)), name);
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
            check(shootWindow(&panel, file("panel-loading")), "panel-loading");
            (void)QTest::qWaitFor([&] { return panel.shownContent() != QuickExportModel::Content::loading; }, 10'000);
            check(shootWindow(&panel, file("panel-load-error")), "panel-load-error");
            panel.model().coordinator().disconnect();
        }

        using Issue = RecordingCompletionReport::Issue;
        fixture.appState.showQuickExport(package, RecordingCompletionReport{{Issue::cameraInterrupted, Issue::lowDisk}});
        {
            QuickExportView panel(fixture.appState, fixture.exportSettings, services);
            (void)QTest::qWaitFor([&] { return panel.shownContent() == QuickExportModel::Content::main; }, 10'000);
            check(shootWindow(&panel, file("panel-idle-report")), "panel-idle-report");
        }

        fixture.appState.showQuickExport(package, std::nullopt);
        QuickExportView panel(fixture.appState, fixture.exportSettings, services);
        (void)QTest::qWaitFor([&] { return panel.shownContent() == QuickExportModel::Content::main; }, 10'000);
        const auto shot = [&](const QString& name) { check(shootWindow(&panel, file(name)), name); };
        shot("panel-idle");

        panel.toggleSettings();
        QTest::qWait(350);
        check(panel.settingsForm() && panel.settingsForm()->window()->grab().save(file("panel-settings-popover")),
              "panel-settings-popover");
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
        check(shootWindow(&gifPanel, file("panel-finished-gif-warning")), "panel-finished-gif-warning");

        fixture.exportSettings.setFormat(ExportFormat::mp4);
        *fixture.pipeline.warnings = {ExportWarning::audioTrackLeftOut};
        *fixture.pipeline.leftOut = {LeftOutAudioTrack{Uuid::random(), "Microphone", "The file is damaged."}};
        QuickExportServices leftOutServices = services;
        leftOutServices.runner = fixture.pipeline.runner();
        QuickExportView leftOutPanel(fixture.appState, fixture.exportSettings, leftOutServices);
        (void)QTest::qWaitFor([&] { return leftOutPanel.shownContent() == QuickExportModel::Content::main; }, 10'000);
        leftOutPanel.rowButton("Copy")->click();
        waitForOutcome(leftOutPanel.model().coordinator());
        check(shootWindow(&leftOutPanel, file("panel-finished-track-left-out")), "panel-finished-track-left-out");
    }

    return failures == 0 ? 0 : 1;
}
