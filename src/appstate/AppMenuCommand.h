#pragma once
// Menu commands for the project open in the editor. The menu bar doesn't hold the editor, so a
// command travels as the notification AppNotifications::appMenuCommand with user info
// {"command": raw value}; the editor and its export button observe it.

#include "project/EnumRawValue.h"

#include <QMetaObject>
#include <QVariantMap>

#include <functional>
#include <optional>

class QObject;

namespace pal {

class NotificationCenter;

enum class AppMenuCommand {
    renameProject,
    exportProject,
    quickExportToFile,
    quickExportToClipboard,
    exportCurrentFrameAsImage,
};

template <>
struct EnumRawValues<AppMenuCommand> {
    static constexpr std::array<std::string_view, 5> values{
        "renameProject", "exportProject", "quickExportToFile", "quickExportToClipboard", "exportCurrentFrameAsImage",
    };
};

void postAppMenuCommand(NotificationCenter& notifications, AppMenuCommand command);

// The command named by a notification's user info: none when "command" is missing, not a
// string, or not exactly one of the raw values.
std::optional<AppMenuCommand> appMenuCommand(const QVariantMap& userInfo);

// Calls handler for every posted command that names one; anything else reaches no handler.
QMetaObject::Connection observeAppMenuCommands(NotificationCenter& notifications, const QObject* context,
                                               std::function<void(AppMenuCommand)> handler);

} // namespace pal
