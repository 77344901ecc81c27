#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QNetworkCookie>
#include <QString>
#include <QUrl>
#include <memory>

class CredentialStore;
struct PersistentCookieJarState;

// The cookies the service sets, "accessToken" among them, kept across runs in the
// protected credential store (never in plain files).
//
// Cookies are held by domain (set with a Domain attribute, its leading "." removed)
// or by host (without one), then by path and name, following RFC 6265: a missing
// Path gets the directory of the request path; a Domain that does not cover the
// answering host is refused; Max-Age (counted from the time of storing) wins over
// Expires; a cookie whose time has passed, or whose Max-Age is 0 or less, is
// dropped and never sent; cookies without an expiry stay across runs like the rest.
//
// At first use the contents are loaded from the credential store, and cookie files
// that an earlier version left in <data>/.cookies/ie0_ps1/ are read once: their
// unexpired cookies are moved into the credential store and the folder is deleted
// only after that write succeeded. A file that cannot be read or decoded is skipped.
//
// Operations run one after another in the order they were started; each completes
// (including its write to the credential store) before it returns. A credential
// store that cannot be read or written fails the operation with its StoreError.
class PersistentCookieJar {
public:
    // The credential-store entry that holds the contents.
    static constexpr const char *storeEntry = "cookies";

    // dataPath: the data folder that may hold the cookie files of an earlier version.
    PersistentCookieJar(std::shared_ptr<CredentialStore> store, QString dataPath);
    ~PersistentCookieJar();
    PersistentCookieJar(const PersistentCookieJar &) = delete;
    PersistentCookieJar &operator=(const PersistentCookieJar &) = delete;

    // The cookies to send to the address, longest path first.
    QCoro::Task<QList<QNetworkCookie>> loadForRequest(QUrl url);
    // Stores the cookies of "set-cookie" header values received from the address.
    QCoro::Task<void> saveFromResponse(QUrl url, QList<QByteArray> setCookieHeaders);
    // Stores cookies made by the program itself (the renewed "accessToken"): an
    // empty domain makes a host cookie, an empty path the address's default path,
    // an expiration date (if any) is absolute.
    QCoro::Task<void> saveCookies(QUrl url, QList<QNetworkCookie> cookies);
    // Deletes every cookie, the "accessToken" cookie included.
    QCoro::Task<void> deleteAll();

    // "name=value; name2=value2" for the address; "" when none applies.
    static QByteArray cookieHeader(const QList<QNetworkCookie> &cookies);

private:
    std::shared_ptr<PersistentCookieJarState> state_;
};
