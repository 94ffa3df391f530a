#pragma once
// A process-wide bus of named notifications with a user-info map, for parts of the application
// that don't hold each other (a menu item and the editor, a store and its observers).
// post() emits on the calling thread; each observer runs in its context object's thread, queued
// when asked for, so an observer can rely on the poster having returned first.

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <utility>

namespace pal {

class NotificationCenter : public QObject {
    Q_OBJECT
public:
    explicit NotificationCenter(QObject* parent = nullptr);

    // The application's centre. Tests make their own instead.
    static NotificationCenter& shared();

    void post(const QString& name, const QVariantMap& userInfo = {});

    // Calls handler(userInfo) for each notification with this name until context is destroyed
    // or the returned connection is disconnected.
    template <class Handler>
    QMetaObject::Connection observe(const QString& name, const QObject* context, Handler handler,
                                    Qt::ConnectionType type = Qt::AutoConnection)
    {
        return connect(
            this, &NotificationCenter::posted, context,
            [name, handler = std::move(handler)](const QString& posted, const QVariantMap& userInfo) {
                if (posted == name)
                    handler(userInfo);
            },
            type);
    }

signals:
    void posted(const QString& name, const QVariantMap& userInfo);
};

} // namespace pal
