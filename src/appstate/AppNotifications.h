#pragma once
// Names of the application's in-app notifications (see platform/system/NotificationCenter.h).

#include <QString>

namespace pal::AppNotifications {

// A menu command for the open project; user info {"command": raw value of an AppMenuCommand}.
inline const QString appMenuCommand = QStringLiteral("Pallastrome.appMenuCommand");
// Copy the editor's current frame to the clipboard.
inline const QString copyCurrentFrame = QStringLiteral("Pallastrome.copyCurrentFrame");
// The recent-projects list changed; no user info.
inline const QString recentProjectsDidChange = QStringLiteral("Pallastrome.recentProjectsDidChange");
// Start or stop a recording; optional user info "source" naming what to record.
inline const QString toggleRecordingRequested = QStringLiteral("Pallastrome.toggleRecordingRequested");

inline const QString commandKey = QStringLiteral("command");
inline const QString sourceKey = QStringLiteral("source");

} // namespace pal::AppNotifications
