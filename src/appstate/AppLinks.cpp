#include "appstate/AppLinks.h"

#include <QDesktopServices>
#include <QSysInfo>
#include <QUrlQuery>

namespace pal {
namespace {

constexpr auto websiteAddress = "https://pallastrome.app";
constexpr auto supportAddress = "feedback@pallastrome.app";

QUrl page(const char* path)
{
    QUrl url(QString::fromLatin1(websiteAddress));
    url.setPath(QString::fromLatin1(path));
    return url;
}

std::optional<QString> compiledText(const char* text)
{
    const QString value = QString::fromUtf8(text);
    return value.isEmpty() ? std::nullopt : std::optional(value);
}

} // namespace

QUrl AppLinks::website()
{
    return page("/");
}

QUrl AppLinks::help()
{
    return page("/help");
}

QUrl AppLinks::changelog()
{
    return page("/changelog");
}

QUrl AppLinks::privacy()
{
    return page("/privacy");
}

UrlOpener desktopUrlOpener()
{
    return [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

QString versionText(const std::optional<QString>& value)
{
    return value.value_or(QStringLiteral("\u2014"));
}

QString appVersionText()
{
    return versionText(compiledText(PAL_APP_VERSION));
}

QString appBuildText()
{
    return versionText(compiledText(PAL_BUILD_ID));
}

QString systemVersionText()
{
    return QSysInfo::prettyProductName();
}

QString feedbackMailBody(const QString& appVersion, const QString& appBuild, const QString& systemVersion)
{
    return QStringLiteral("\n\n\u2014\nPallastrome %1 (%2)\n%3").arg(appVersion, appBuild, systemVersion);
}

QUrl feedbackMailURL(const QString& body)
{
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(QString::fromLatin1(supportAddress));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), QStringLiteral("Pallastrome feedback"));
    query.addQueryItem(QStringLiteral("body"), body);
    url.setQuery(query);
    return url;
}

void openFeedbackMail(const UrlOpener& open)
{
    const QUrl mail = feedbackMailURL(feedbackMailBody(appVersionText(), appBuildText(), systemVersionText()));
    if (mail.isValid() && open(mail))
        return;
    open(AppLinks::website());
}

} // namespace pal
