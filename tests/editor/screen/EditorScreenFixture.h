#pragma once
// What the editor screen's tests share: settings stores over a file of their own, the application
// state, project packages with real recordings, and sessions and screens opened over them.

#include "appstate/AppSettingsStore.h"
#include "appstate/AppState.h"
#include "appstate/PreviewPerformanceSettings.h"
#include "appstate/RecentProjectStore.h"
#include "appstate/RecentProjectsModel.h"
#include "appstate/ShortcutSettings.h"
#include "editor/screen/EditorSession.h"
#include "editor/screen/EditorView.h"
#include "export/ExportSettingsStore.h"
#include "export/ui/ExportUiFixture.h"
#include "platform/media/MediaFixtures.h"
#include "platform/system/NotificationCenter.h"
#include "platform/system/SettingsStore.h"
#include "project/ProjectStore.h"
#include "support/PointerEvents.h"

#include <QAbstractButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace pal::testing {

namespace fs = std::filesystem;

// What a recording has besides its screen video.
struct RecordingExtras {
    bool pointerMovement = false;
    bool keyEvents = false;
    bool device = false;
};

class EditorScreenFixture {
public:
    EditorScreenFixture()
        : settingsFile(folder() / "settings.json")
        , appSettings(settingsFile, folder() / "Recordings")
        , shortcuts(settingsFile)
        , previewPerformance(settingsFile)
        , exportSettings(settingsFile)
        , recents(RecentProjectStore(settingsFile, notifications))
        , appState(recents, false)
    {
    }

    fs::path folder() const { return fs::path(m_folder.path().toStdString()); }

    // A project of a `seconds` long screen recording at 30 frames a second, in one piece.
    static RecordingProject recordingProject(double seconds)
    {
        RecordingProject project = projectLasting(seconds);
        project.id = Uuid::random();
        project.media.screen = "screen.mp4";
        project.source = {240, 32, 30};
        project.captureSource = CaptureSourceMetadata{CaptureSourceMetadata::Kind::display, std::nullopt};
        return project;
    }

    // A package with project.json and, when `seconds` > 0, its screen recording.
    fs::path package(const std::string& name, const RecordingProject& project, double seconds)
    {
        const fs::path package = folder() / (name + ".pallastrome");
        fs::create_directories(package);
        if (seconds > 0)
            fs::copy_file(media.frameNumberVideo(name + "-screen.mp4", 30, seconds, 30), package / *project.media.screen,
                          fs::copy_options::overwrite_existing);
        EXPECT_TRUE(ProjectStore::save(project, package).has_value());
        return package;
    }

    static LoadedEditorProject loaded(RecordingProject project, RecordingExtras extras = {})
    {
        LoadedEditorProject result;
        if (extras.device)
        {
            CaptureSourceMetadata::DeviceInfo phone;
            phone.deviceClass = "iPhone";
            project.captureSource = CaptureSourceMetadata{CaptureSourceMetadata::Kind::iosDevice, phone};
        }
        result.project = std::move(project);
        if (extras.pointerMovement)
            result.cursorEvents = {move(0.0, 0.1, 0.1), move(0.5, 0.4, 0.3), move(1.0, 0.6, 0.7)};
        if (extras.keyEvents) {
            KeyboardEvent key;
            key.id = Uuid::random();
            key.timestamp = 0.5;
            key.keyCode = 0;
            key.keyLabel = "A";
            result.keyboardEvents = {key};
        }
        return result;
    }

    EditorSettings settings() { return {appSettings, shortcuts, previewPerformance, exportSettings}; }

    std::unique_ptr<EditorSession> session(LoadedEditorProject loaded, const fs::path& package, Scheduler& scheduler)
    {
        EditorSessionServices services{settings(), notifications, scheduler, nullptr, followers, nullptr};
        return std::make_unique<EditorSession>(std::move(loaded), package, std::move(services));
    }

    std::unique_ptr<EditorView> view(LoadedEditorProject loaded, const fs::path& package, Scheduler& scheduler,
                                     const EditorPlugIns& plugIns = {},
                                     std::optional<RecordingCompletionReport> report = std::nullopt)
    {
        EditorViewServices services{appState, [this](const fs::path& p) { revealed.push_back(p); }, {}};
        return std::make_unique<EditorView>(session(std::move(loaded), package, scheduler), plugIns, std::move(services),
                                            std::move(report));
    }

    QTemporaryDir m_folder;
    test::MediaFixtures media;
    NotificationCenter notifications;
    SettingsStore settingsFile;
    AppSettingsStore appSettings;
    ShortcutSettingsStore shortcuts;
    PreviewPerformanceSettingsStore previewPerformance;
    ExportSettingsStore exportSettings;
    RecentProjectsModel recents;
    AppState appState;
    std::vector<fs::path> revealed;
    // What follows playback in the sessions made from now on (the audio analysis among it); none by default.
    EditorPlaybackFollowerFactory followers;
};

} // namespace pal::testing
