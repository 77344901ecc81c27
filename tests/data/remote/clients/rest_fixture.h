/*
 * Runs the client's HTTP stack against a live local test service and lets tests read back what
 * arrived there. RestFixture::SetUp points the global BuildConfig at the server, then builds the
 * credential store, cookie jar, HttpClient and ApiDataSource in that order, because each later
 * object takes earlier ones. Tests prepare the service with seedUser() and script(), send through
 * http or api, and compare requests() with what they expect. Failures that reach the error
 * callback collect in reports until the test ends. TearDown releases the client before it puts the
 * saved configuration back, since BuildConfig is shared by the whole process.
 */
#pragma once

#include "core/platform/credential_store.h"
#include "core/platform/preferences_store.h"
#include "core/utils/build_config.h"
#include "core/utils/errors.h"
#include "data/datasources/remote/api_data_source.h"
#include "data/datasources/remote/http_client.h"
#include "data/datasources/remote/persistent_cookie_jar.h"
#include "domain/core/failure.h"
#include "fakes/fake_credential_store.h"
#include "fakes/fake_preferences_store.h"
#include "support/async.h"
#include "support/platform_fixture.h"
#include "support/test_server.h"
#include "support/test_server_control.h"

#include <QEventLoop>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace resttest {

// One request as the test service logged it.
struct LoggedRequest {
    QString method;
    QString path;
    QJsonObject query;
    QJsonObject headers;
    QJsonValue body;
    QString rawBody;
    QJsonArray parts;

    // The lookup is case-sensitive, so the name must be spelled as the service logs it. A missing
    // header and an empty one both give an empty string; hasHeader() tells them apart.
    QString header(const char *name) const { return headers.value(QLatin1String(name)).toString(); }
    bool hasHeader(const char *name) const { return headers.contains(QLatin1String(name)); }
};

// The top-level keys of a JSON object text, in the order they were written.
inline QStringList topLevelKeys(const QString &text)
{
    QStringList keys;
    int depth = 0;
    bool inString = false;
    // True only where the next string at depth 1 is a key. In {"b":"x","a":[1]} the brace sets it,
    // "b" is taken and clears it, so "x" is passed over; the comma sets it again for "a".
    bool expectKey = false;
    QString current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (inString) {
            // The escape and the character after it are taken as a pair, so an escaped quote does
            // not end the string. They are kept undecoded, so a key comes back as it was written.
            if (c == QLatin1Char('\\')) {
                current += text.mid(i, 2);
                ++i;
            } else if (c == QLatin1Char('"')) {
                inString = false;
                if (depth == 1 && expectKey) {
                    keys.append(current);
                    expectKey = false;
                }
            } else {
                current += c;
            }
            continue;
        }
        if (c == QLatin1Char('"')) {
            inString = true;
            current.clear();
        } else if (c == QLatin1Char('{') || c == QLatin1Char('[')) {
            ++depth;
            // Opening a nested object or array makes this false, and closing it does not set it
            // again. Only the next comma at depth 1 does, so nested keys are never collected.
            expectKey = depth == 1 && c == QLatin1Char('{');
        } else if (c == QLatin1Char('}') || c == QLatin1Char(']')) {
            --depth;
        } else if (c == QLatin1Char(',') && depth == 1) {
            expectKey = true;
        }
    }
    return keys;
}

// A test service per test, the client's build settings pointed at it, and the real
// HTTP client with ApiDataSource's chain. Every report to the error callback is kept.
class RestFixture : public PlatformFixture {
protected:
    void SetUp() override
    {
        PlatformFixture::SetUp();
        ASSERT_TRUE(server.isRunning()) << server.errors().toStdString();
        // The copy must be taken before the assignments below, which write through a reference
        // into the global settings.
        savedConfig = BuildConfig::current();
        BuildConfig &config = BuildConfig::current();
        config.apiBaseUrl = server.baseUrl();
        config.imageHost = server.baseUrl() + QStringLiteral("/images/");
        config.uploadHost = server.baseUrl() + QStringLiteral("/upload");
        config.fontBaseUrl = server.baseUrl();
        config.soundBaseUrl = server.baseUrl();
        config.signingKey = server.signingKey();
        credentials = std::make_shared<FakeCredentialStore>();
        cookieJar = std::make_shared<PersistentCookieJar>(credentials, dataDir.path());
        http = std::make_shared<HttpClient>();
        // The callback writes into this fixture's reports, so api must not outlive the fixture;
        // TearDown resets it explicitly.
        api = std::make_unique<ApiDataSource>(http, cookieJar, [this](FailurePtr failure) { reports.append(failure); },
                                              server.baseUrl());
    }
    void TearDown() override
    {
        api.reset();
        http.reset();
        BuildConfig::current() = savedConfig;
        PlatformFixture::TearDown();
    }

    // ---- control API of the test service ------------------------------------------
    QJsonValue control(const QByteArray &method, const QString &path, const QJsonValue &body = QJsonValue(QJsonValue::Undefined))
    {
        return control_.call(method, path, body);
    }

    struct SeededUser {
        QString id;
        QString token;
        QString username;
        QString email;
    };
    // A user of the service; with signIn, its token is already the "accessToken" cookie.
    SeededUser seedUser(const QString &username = QStringLiteral("alice"),
                        const QString &password = QStringLiteral("secret pw"), bool signIn = true,
                        QJsonObject extra = {})
    {
        // These inserts replace entries of the same name, so username, email and password in extra
        // have no effect. Since extra is passed by value, the caller's object stays as it was.
        extra.insert(QStringLiteral("username"), username);
        extra.insert(QStringLiteral("email"), username + QStringLiteral("@example.org"));
        extra.insert(QStringLiteral("password"), password);
        const QJsonObject answer = control("POST", QStringLiteral("/users"), extra).toObject();
        SeededUser user{answer.value(QStringLiteral("user")).toObject().value(QStringLiteral("_id")).toString(),
                        answer.value(QStringLiteral("token")).toString(), username,
                        username + QStringLiteral("@example.org")};
        if (signIn)
            useToken(user.token);
        return user;
    }
    void useToken(const QString &token)
    {
        // The root path makes the cookie match every address of the service. Waiting for the save
        // means that the next request already finds it.
        QNetworkCookie cookie(QByteArrayLiteral("accessToken"), token.toUtf8());
        cookie.setPath(QStringLiteral("/"));
        awaitTask(cookieJar->saveCookies(QUrl(server.baseUrl() + QStringLiteral("/")), {cookie}));
    }
    void script(const QJsonValue &answer) { control("POST", QStringLiteral("/script"), answer); }
    void clearLog() { control("DELETE", QStringLiteral("/requests")); }

    QList<LoggedRequest> requests(const QString &path = {})
    {
        // Encoding keeps the path a single query value: "/users" is asked for as "?path=%2Fusers".
        // An empty path asks for the whole log.
        const QString query = path.isEmpty() ? QString() : QStringLiteral("?path=") + QString::fromLatin1(QUrl::toPercentEncoding(path));
        QList<LoggedRequest> list;
        for (const QJsonValue &v : control("GET", QStringLiteral("/requests") + query).toArray()) {
            const QJsonObject o = v.toObject();
            list.append(LoggedRequest{o.value(QStringLiteral("method")).toString(), o.value(QStringLiteral("path")).toString(),
                                      o.value(QStringLiteral("query")).toObject(), o.value(QStringLiteral("headers")).toObject(),
                                      o.value(QStringLiteral("body")), o.value(QStringLiteral("rawBody")).toString(),
                                      o.value(QStringLiteral("parts")).toArray()});
        }
        return list;
    }
    LoggedRequest lastRequest()
    {
        // An empty log gives a default LoggedRequest, so a request that was never sent shows up as
        // an empty method and path, not as a crash.
        const QList<LoggedRequest> list = requests();
        return list.isEmpty() ? LoggedRequest{} : list.last();
    }

    QList<ErrorType> reportTypes() const
    {
        QList<ErrorType> types;
        for (const FailurePtr &f : reports)
            types.append(f->type);
        return types;
    }

    // Must stay declared before control_, which is constructed from it.
    TestServer server;
    BuildConfig savedConfig;
    QTemporaryDir dataDir;
    std::shared_ptr<FakeCredentialStore> credentials;
    std::shared_ptr<PersistentCookieJar> cookieJar;
    std::shared_ptr<HttpClient> http;
    std::unique_ptr<ApiDataSource> api;
    QList<FailurePtr> reports;

private:
    TestServerControl control_{server};
};

} // namespace resttest
