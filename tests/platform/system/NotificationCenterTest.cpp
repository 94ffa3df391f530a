#include "platform/system/NotificationCenter.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>

namespace pal {
namespace {

TEST(NotificationCenter, ObserversSeeOnlyTheirNameWithItsUserInfo)
{
    NotificationCenter center;
    QObject context;
    QList<QVariantMap> seen;
    center.observe(QStringLiteral("Pallastrome.appMenuCommand"), &context,
                   [&](const QVariantMap& info) { seen.append(info); });

    center.post(QStringLiteral("Pallastrome.copyCurrentFrame"));
    center.post(QStringLiteral("Pallastrome.appMenuCommand"), {{QStringLiteral("command"), QStringLiteral("x")}});

    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen.front().value(QStringLiteral("command")).toString(), QStringLiteral("x"));
}

TEST(NotificationCenter, QueuedObserversRunAfterThePosterReturnedAndNeverAfterTheirContextIsGone)
{
    NotificationCenter center;
    auto alive = std::make_unique<QObject>();
    auto gone = std::make_unique<QObject>();
    int aliveCalls = 0;
    int goneCalls = 0;
    const QString name = QStringLiteral("Pallastrome.recentProjectsDidChange");
    center.observe(name, alive.get(), [&](const QVariantMap&) { ++aliveCalls; }, Qt::QueuedConnection);
    center.observe(name, gone.get(), [&](const QVariantMap&) { ++goneCalls; }, Qt::QueuedConnection);

    center.post(name);
    EXPECT_EQ(aliveCalls, 0);
    gone.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(aliveCalls, 1);
    EXPECT_EQ(goneCalls, 0);
}

} // namespace
} // namespace pal
