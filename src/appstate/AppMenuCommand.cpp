#include "appstate/AppMenuCommand.h"

#include "appstate/AppNotifications.h"
#include "platform/system/NotificationCenter.h"

namespace pal {

void postAppMenuCommand(NotificationCenter& notifications, AppMenuCommand command)
{
    const std::string_view raw = rawValue(command);
    notifications.post(AppNotifications::appMenuCommand,
                       {{AppNotifications::commandKey, QString::fromLatin1(raw.data(), qsizetype(raw.size()))}});
}

std::optional<AppMenuCommand> appMenuCommand(const QVariantMap& userInfo)
{
    const QVariant value = userInfo.value(AppNotifications::commandKey);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return enumFromRawValue<AppMenuCommand>(value.toString().toStdString());
}

QMetaObject::Connection observeAppMenuCommands(NotificationCenter& notifications, const QObject* context,
                                               std::function<void(AppMenuCommand)> handler)
{
    return notifications.observe(AppNotifications::appMenuCommand, context,
                                 [handler = std::move(handler)](const QVariantMap& userInfo) {
                                     if (const auto command = appMenuCommand(userInfo))
                                         handler(*command);
                                 });
}

} // namespace pal
