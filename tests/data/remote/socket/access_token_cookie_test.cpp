/*
 * Checks that the access token can be read from and renewed in the cookie jar. Cookies enter
 * through saveFromResponse as if a server had set them, then the reader and writer work on the
 * same jar, and the result is judged by what the jar would attach to a request.
 */
#include "data/datasources/remote/persistent_cookie_jar.h"
#include "data/datasources/remote/socket/access_token_cookie.h"
#include "fakes/fake_credential_store.h"
#include "support/async.h"

#include <QNetworkCookie>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kBase = QStringLiteral("https://api.velumark.test");

class AccessTokenCookieTest : public ::testing::Test {
protected:
    QList<QNetworkCookie> cookies() { return awaitTask(jar->loadForRequest(QUrl(kBase + "/users/1"))); }
    QStringList namesAndValues()
    {
        // Sorted, so that the tests do not depend on the order in which the jar returns its
        // cookies. Duplicates stay visible as extra entries.
        QStringList out;
        for (const QNetworkCookie &c : cookies())
            out.append(QString::fromUtf8(c.name() + "=" + c.value()));
        out.sort();
        return out;
    }

    QTemporaryDir dir;
    // Members are built in the order they are declared: the jar needs the store and the directory,
    // and the reader and writer need the jar.
    std::shared_ptr<FakeCredentialStore> credentials = std::make_shared<FakeCredentialStore>();
    std::shared_ptr<PersistentCookieJar> jar = std::make_shared<PersistentCookieJar>(credentials, dir.path());
    SocketClient::TokenReader read = AccessTokenCookie::reader(jar, kBase);
    SocketClient::TokenWriter write = AccessTokenCookie::writer(jar, kBase);
};

TEST_F(AccessTokenCookieTest, NoCookieReadsAsTheEmptyToken)
{
    EXPECT_EQ(awaitTask(read()), "");
    awaitTask(jar->saveFromResponse(QUrl(kBase + "/users/login"), {"theme=dark; Path=/"}));
    EXPECT_EQ(awaitTask(read()), "");
}

TEST_F(AccessTokenCookieTest, RenewalReplacesEveryAccessTokenCookieAndKeepsTheOthers)
{
    // The service set one as a host cookie and one for its whole domain.
    awaitTask(jar->saveFromResponse(QUrl(kBase + "/users/login"),
                                    {"accessToken=old-host; Path=/; HttpOnly",
                                     "accessToken=old-domain; Domain=velumark.test; Path=/", "theme=dark; Path=/"}));
    // Two cookies carry the name here and either may be read, so the test checks just their common
    // prefix.
    EXPECT_TRUE(awaitTask(read()).startsWith("old-"));

    awaitTask(write("fresh-1"));
    EXPECT_EQ(awaitTask(read()), "fresh-1");
    EXPECT_EQ(namesAndValues(), (QStringList{"accessToken=fresh-1", "theme=dark"}));
    for (const QNetworkCookie &c : cookies()) {
        if (c.name() != "accessToken")
            continue;
        EXPECT_TRUE(c.isHttpOnly());
        EXPECT_FALSE(c.isSecure());
        EXPECT_TRUE(c.domain().isEmpty()); // a host cookie
        // No expiry date makes it a session cookie by HTTP rules, yet the check at the end of the
        // test finds the jar's entry in the credential store.
        EXPECT_FALSE(c.expirationDate().isValid());
    }

    // The same token again still writes (and leaves one cookie).
    awaitTask(write("fresh-1"));
    EXPECT_EQ(namesAndValues(), (QStringList{"accessToken=fresh-1", "theme=dark"}));
    EXPECT_TRUE(credentials->entries.contains(PersistentCookieJar::storeEntry));
}

TEST_F(AccessTokenCookieTest, AFailingCookieStoreReachesTheCaller)
{
    // The jar already exists when reads begin to fail, so the error has to travel from the store
    // through the awaited read. An empty token here would look like having no cookie.
    credentials->failReads = true;
    EXPECT_THROW(awaitTask(read()), StoreError);
}

} // namespace
