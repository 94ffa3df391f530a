#include "features/decorations/wallpaper/NetworkWallpaperFetcher.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

namespace pal {

NetworkWallpaperFetcher::NetworkWallpaperFetcher(std::chrono::milliseconds timeout, std::size_t maxBodyBytes,
                                                 QByteArray extraAuthoritiesPem)
    : m_timeout(timeout)
    , m_maxBodyBytes(maxBodyBytes)
    , m_extraAuthoritiesPem(std::move(extraAuthoritiesPem))
{
}

std::expected<WallpaperFetchResponse, QString> NetworkWallpaperFetcher::get(const std::string& address)
{
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != "https")
        return std::unexpected(QStringLiteral("Only secure web addresses (https) can be downloaded."));

    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    // Redirects are followed, but never from https to anything less safe.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    if (!m_extraAuthoritiesPem.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(QSslCertificate::fromData(m_extraAuthoritiesPem, QSsl::Pem));
        request.setSslConfiguration(tls);
    }
    request.setMaximumRedirectsAllowed(10);
    request.setTransferTimeout(int(m_timeout.count()));

    QEventLoop loop;
    QNetworkReply* reply = manager.get(request);
    bool tooLarge = false;
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64 total) {
        if (std::size_t(std::max(received, total)) > m_maxBodyBytes) {
            tooLarge = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply, &QNetworkReply::abort);
    deadline.start(m_timeout);
    if (!reply->isFinished())
        loop.exec();

    const std::unique_ptr<QNetworkReply> owned(reply);
    if (tooLarge)
        return std::unexpected(QStringLiteral("The download was larger than a wallpaper can be."));
    const auto status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // An HTTP error status still carries a response; only transport failures have none.
    if (reply->error() != QNetworkReply::NoError && !status.isValid())
        return std::unexpected(reply->errorString());
    return WallpaperFetchResponse{status.isValid() ? status.toInt() : 0, reply->readAll()};
}

} // namespace pal
