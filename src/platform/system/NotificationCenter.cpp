#include "platform/system/NotificationCenter.h"

namespace pal {

NotificationCenter::NotificationCenter(QObject* parent) : QObject(parent) {}

NotificationCenter& NotificationCenter::shared()
{
    static NotificationCenter* const center = new NotificationCenter; // lives for the whole process
    return *center;
}

void NotificationCenter::post(const QString& name, const QVariantMap& userInfo)
{
    emit posted(name, userInfo);
}

} // namespace pal
