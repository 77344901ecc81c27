#include "data/datasources/remote/socket/access_token_cookie.h"

#include "data/datasources/remote/persistent_cookie_jar.h"
#include "data/datasources/remote/sync_client.h"

#include <QDateTime>
#include <QNetworkCookie>

// Kept in this file so that only a program that builds the client over the cookie
// store links the store.

namespace {

QCoro::Task<QString> readToken(std::shared_ptr<PersistentCookieJar> jar, QUrl url)
{
    const QList<QNetworkCookie> cookies = co_await jar->loadForRequest(url);
    for (const QNetworkCookie &cookie : cookies) {
        if (QString::fromUtf8(cookie.name()) == AccessTokenCookie::name)
            co_return QString::fromUtf8(cookie.value());
    }
    co_return QString();
}

QCoro::Task<void> writeToken(std::shared_ptr<PersistentCookieJar> jar, QUrl url, QString token)
{
    const QList<QNetworkCookie> cookies = co_await jar->loadForRequest(url);
    // The other cookies stay as stored; an expired copy evicts the stored
    // "accessToken" cookie of that domain and path.
    QList<QNetworkCookie> changed;
    for (const QNetworkCookie &cookie : cookies) {
        if (QString::fromUtf8(cookie.name()) == AccessTokenCookie::name) {
            QNetworkCookie gone = cookie;
            gone.setExpirationDate(QDateTime::fromSecsSinceEpoch(0, Qt::UTC));
            changed.append(gone);
        }
    }
    QNetworkCookie fresh(AccessTokenCookie::name.toUtf8(), token.toUtf8());
    fresh.setHttpOnly(true);
    fresh.setSecure(false);
    changed.append(fresh);
    co_await jar->saveCookies(url, changed);
}

} // namespace

namespace AccessTokenCookie {

SocketClient::TokenReader reader(std::shared_ptr<PersistentCookieJar> jar, QString baseUrl)
{
    return [jar = std::move(jar), url = QUrl(baseUrl)]() { return readToken(jar, url); };
}

SocketClient::TokenWriter writer(std::shared_ptr<PersistentCookieJar> jar, QString baseUrl)
{
    return [jar = std::move(jar), url = QUrl(baseUrl)](QString token) {
        return writeToken(jar, url, std::move(token));
    };
}

} // namespace AccessTokenCookie

SyncClient::SyncClient(std::shared_ptr<PersistentCookieJar> cookieJar, QString baseUrl)
    : SyncClient(baseUrl, AccessTokenCookie::reader(cookieJar, baseUrl), AccessTokenCookie::writer(cookieJar, baseUrl))
{
}
