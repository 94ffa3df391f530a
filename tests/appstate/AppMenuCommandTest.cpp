#include "appstate/AppLinks.h"
#include "appstate/AppMenuCommand.h"
#include "appstate/AppNotifications.h"
#include "platform/system/NotificationCenter.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

namespace pal {
namespace {

TEST(AppMenuCommand, EveryCommandPostedReachesTheHandlerAsItself)
{
    NotificationCenter center;
    QObject context;
    std::vector<AppMenuCommand> received;
    observeAppMenuCommands(center, &context, [&](AppMenuCommand command) { received.push_back(command); });

    for (const AppMenuCommand command : allCases<AppMenuCommand>())
        postAppMenuCommand(center, command);

    const auto all = allCases<AppMenuCommand>();
    EXPECT_EQ(received, std::vector<AppMenuCommand>(all.begin(), all.end()));
}

TEST(AppMenuCommand, AnUnknownOrMistypedCommandReachesNoHandler)
{
    NotificationCenter center;
    QObject context;
    int handled = 0;
    observeAppMenuCommands(center, &context, [&](AppMenuCommand) { ++handled; });

    const QString key = AppNotifications::commandKey;
    const QVariantMap bad[] = {
        {},
        {{key, 5}},
        {{key, QStringLiteral("QuickExportToClipboard")}},
        {{key, QStringLiteral("quickExportToClipboard ")}},
        {{key, QByteArray("quickExportToClipboard")}},
        {{key, QStringList{QStringLiteral("quickExportToClipboard")}}},
        {{QStringLiteral("Command"), QStringLiteral("quickExportToClipboard")}},
    };
    for (const QVariantMap& info : bad)
        center.post(AppNotifications::appMenuCommand, info);
    EXPECT_EQ(handled, 0);

    center.post(AppNotifications::appMenuCommand, {{key, QStringLiteral("quickExportToClipboard")}});
    EXPECT_EQ(handled, 1);
}

TEST(AppLinks, TheFeedbackMailCarriesTheSignatureAndFallsBackToTheWebsite)
{
    const QString body = feedbackMailBody(versionText(std::nullopt), QStringLiteral("42"), QStringLiteral("Debian 12"));
    EXPECT_EQ(body, QStringLiteral("\n\n\u2014\nPallastrome \u2014 (42)\nDebian 12"));

    const QUrl mail = feedbackMailURL(body + QStringLiteral(" & more=1"));
    EXPECT_EQ(mail.scheme(), QStringLiteral("mailto"));
    const QString encoded = mail.toString(QUrl::FullyEncoded);
    EXPECT_FALSE(encoded.contains(QLatin1Char('\n')));
    EXPECT_FALSE(encoded.contains(QLatin1Char(' ')));
    const QUrlQuery query(mail);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), QStringLiteral("Pallastrome feedback"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded), body + QStringLiteral(" & more=1"));

    for (const bool mailHandlerExists : {true, false}) {
        QList<QUrl> opened;
        openFeedbackMail([&](const QUrl& url) {
            opened.append(url);
            return url.scheme() != QStringLiteral("mailto") || mailHandlerExists;
        });
        ASSERT_EQ(opened.size(), mailHandlerExists ? 1 : 2);
        EXPECT_EQ(opened.front().scheme(), QStringLiteral("mailto"));
        if (!mailHandlerExists) {
            EXPECT_EQ(opened.back(), AppLinks::website());
        }
    }
    EXPECT_EQ(AppLinks::help().path(), QStringLiteral("/help"));
    EXPECT_EQ(AppLinks::help().host(), AppLinks::website().host());
}

} // namespace
} // namespace pal
