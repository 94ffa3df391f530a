#pragma once
// What the input options decide, apart from drawing them: which programs are offered for their
// sound, the menu's texts, and the request actions of the gated rows.

#include "recording/RecordingInputOptions.h"
#include "capture/sources/RecordingPermissions.h"
#include "platform/audio/PulseSources.h"

#include <QString>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace pal {

class MicrophoneDeviceListModel;

// A program whose sound can be recorded on its own. Its identifier is the executable's name, as the
// system-audio capture matches playback streams.
struct AudioApplication {
    std::optional<std::string> bundleID;
    std::optional<std::string> name;
    bool operator==(const AudioApplication&) const = default;
};

using AudioApplicationProvider = std::function<std::vector<AudioApplication>()>;

// The programs behind the playback streams, in the server's order, one entry per program (a program
// with several streams is offered once); this process is left out. Then sorted stably by name, a
// missing name counting as empty, by plain character order.
std::vector<AudioApplication> runningApplications(const std::vector<PulseAudioClient>& clients, long long ownProcessID);
// The programs playing now on this computer's sound server; empty when none answers.
std::vector<AudioApplication> playingAudioApplications();

// "All applications", or the size of the chosen set followed by " application(s)".
QString applicationSummary(const std::set<std::string>& chosen);
// "✓ " when chosen, then the name, else the identifier, else "Application".
QString applicationMenuLabel(const AudioApplication& application, const std::set<std::string>& chosen);
// Adds or removes the program's identifier; a program without one changes nothing.
void toggleApplication(RecordingInputOptions& options, const AudioApplication& application);

// The microphone menu's title: the chosen microphone's name, or "Choose a microphone" when the choice
// is none or not listed.
QString microphoneMenuTitle(const MicrophoneDeviceListModel& devices);

// Asks for the microphone, then turns it on exactly when it is now allowed.
void requestMicrophone(RecordingPermissions& permissions, RecordingInputOptions& options);
// Asks for key monitoring, turns it on exactly when it is now allowed, and opens the settings when it
// still isn't.
void requestKeyboardActivity(RecordingPermissions& permissions, RecordingInputOptions& options,
                             const std::function<void(PermissionKind)>& openSettings);

} // namespace pal
