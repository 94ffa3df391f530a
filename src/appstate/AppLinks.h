#pragma once
// The product website's pages, the version texts and the feedback mail.

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace pal {

struct AppLinks {
    static QUrl website();
    static QUrl help();
    static QUrl changelog();
    static QUrl privacy();
};

// Opens a URL with the desktop's handler; false when none took it.
using UrlOpener = std::function<bool(const QUrl&)>;
// QDesktopServices::openUrl.
UrlOpener desktopUrlOpener();

// "—" stands in for a value the build doesn't have.
QString versionText(const std::optional<QString>& value);
QString appVersionText();
QString appBuildText();
// The running system's name and version, e.g. "Debian GNU/Linux 12 (bookworm)".
QString systemVersionText();

// Two empty lines for the user's message, then "—", "Pallastrome <version> (<build>)" and the
// system line.
QString feedbackMailBody(const QString& appVersion, const QString& appBuild, const QString& systemVersion);
QUrl feedbackMailURL(const QString& body);

// Opens the feedback mail; when no mail handler takes it, opens the website instead.
void openFeedbackMail(const UrlOpener& open);

} // namespace pal
