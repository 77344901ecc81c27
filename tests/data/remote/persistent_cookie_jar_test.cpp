/*
 * Drives PersistentCookieJar against a fake credential store, a temporary directory and a clock
 * that the tests move by hand. Cookies enter through Set-Cookie lines, ready-made QNetworkCookie
 * objects or old cookie files, and are checked by what loadForRequest then returns for a URL. Jars
 * made within one test share the store and the directory, so making another one plays the part of
 * a program restart. Tests of the old files write them before the jar that is to read them is
 * created.
 */
#include "core/utils/errors.h"
#include "data/datasources/remote/persistent_cookie_jar.h"
#include "fakes/fake_credential_store.h"
#include "support/async.h"
#include "support/platform_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include "support/text.h"

namespace {

// GoogleTest builds a new fixture for each test, so every test starts with its own store and an
// empty directory.
class CookieJar : public PlatformFixture {
protected:
    // The base set-up runs before the clock is touched. A fixed time of noon on 1 May 2024 makes
    // the 2020 dates past, the 2038 date future and the Max-Age sums exact.
    void SetUp() override
    {
        PlatformFixture::SetUp();
        clock->set(DateTime::utc(2024, 5, 1, 12));
    }

    std::shared_ptr<PersistentCookieJar> newJar()
    {
        return std::make_shared<PersistentCookieJar>(credentials, dataDir.path());
    }

    // Keeps the order in which the jar returns the cookies, so the expected lists check sending
    // order as well as content. A failure of the load comes out of awaitTask as an exception,
    // which the EXPECT_THROW checks rely on.
    QStringList names(PersistentCookieJar &jar, const QString &url)
    {
        QStringList out;
        for (const QNetworkCookie &c : awaitTask(jar.loadForRequest(QUrl(url))))
            out.append(QString::fromLatin1(c.name() + '=' + c.value()));
        return out;
    }

    // A failed ASSERT here returns from this helper only; the calling test carries on. The content
    // is flushed when the QFile is destroyed at the end of the call.
    void writeFile(const QString &relative, const QByteArray &content)
    {
        const QString path = dataDir.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // Whole seconds, the unit of the "_crt" times in the old files.
    qint64 nowSeconds() const { return clock->now().millisecondsSinceEpoch() / 1000; }

    QTemporaryDir dataDir;
    std::shared_ptr<FakeCredentialStore> credentials = std::make_shared<FakeCredentialStore>();
};

TEST_F(CookieJar, SendsCookiesByHostDomainPathSecurityAndExpiry)
{
    auto jar = newJar();
    // "b" names no domain and so stays with its exact host, while "c" also reaches the parent
    // domain and its other subdomains. "d" names a foreign domain, "g" and "h" are expired on
    // arrival, and the last two lines lack a value or a name; none of these five is ever sent.
    awaitTask(jar->saveFromResponse(QUrl(s(u"http://api.example.com/users/login")),
                                    {"a=1", "b=2; Path=/", "c=3; Domain=.example.com; Path=/",
                                     "d=4; Domain=other.com; Path=/", "e=5; Path=/; Secure", "f=6; Path=/; Max-Age=60",
                                     "g=7; Path=/; Max-Age=0", "h=8; Path=/; Expires=Wed, 01 Jan 2020 00:00:00 GMT",
                                     "i=9; Path=/; Expires=Fri, 01 Jan 2038 00:00:00 GMT", "noequals", "=nameless"}));
    struct Case {
        QString url;
        QStringList expected;
    };
    // The near misses matter: "/usersX" begins with "/users" but not at a slash, and
    // "badexample.com" ends in "example.com" but not at a dot. Host names compare without regard
    // to case, and a URL without a path counts as "/".
    const QList<Case> cases = {
        // "a" has the default path "/users"; "e" goes over https only.
        {s(u"http://api.example.com/"), {s(u"b=2"), s(u"c=3"), s(u"f=6"), s(u"i=9")}},
        {s(u"http://api.example.com"), {s(u"b=2"), s(u"c=3"), s(u"f=6"), s(u"i=9")}},
        {s(u"https://api.example.com/users/me"), {s(u"a=1"), s(u"b=2"), s(u"c=3"), s(u"e=5"), s(u"f=6"), s(u"i=9")}},
        {s(u"http://api.example.com/users"), {s(u"a=1"), s(u"b=2"), s(u"c=3"), s(u"f=6"), s(u"i=9")}},
        {s(u"http://api.example.com/usersX"), {s(u"b=2"), s(u"c=3"), s(u"f=6"), s(u"i=9")}},
        {s(u"http://API.Example.com/"), {s(u"b=2"), s(u"c=3"), s(u"f=6"), s(u"i=9")}},
        {s(u"http://www.example.com/"), {s(u"c=3")}},
        {s(u"http://example.com/"), {s(u"c=3")}},
        {s(u"http://badexample.com/"), {}},
        {s(u"http://other.com/"), {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(names(*jar, c.url), c.expected) << c.url.toStdString();

    // 61 seconds outlast the 60 of "f" and leave the rest alone.
    clock->advanceMs(61000);
    EXPECT_EQ(names(*jar, s(u"http://api.example.com/")), (QStringList{s(u"b=2"), s(u"c=3"), s(u"i=9")}));
}

TEST_F(CookieJar, ANewCookieReplacesItsSlotAndAnExpiredOneDeletesIt)
{
    auto jar = newJar();
    const QUrl api(s(u"http://api.example.com/"));
    // Three cookies of one name live side by side, because a slot is name, domain and path
    // together. The next save has the slot of "t=old" only.
    awaitTask(jar->saveFromResponse(api, {"t=old; Path=/", "t=domain; Domain=example.com; Path=/", "t=deep; Path=/x"}));
    awaitTask(jar->saveFromResponse(api, {"t=new; Path=/"}));
    // The longer path goes first. "t=new" was saved last but still precedes "t=domain", so a
    // replacement keeps the place of the cookie it replaces.
    EXPECT_EQ(names(*jar, s(u"http://api.example.com/x")), (QStringList{s(u"t=deep"), s(u"t=new"), s(u"t=domain")}));

    // The value plays no part in a deletion; each line removes the cookie whose domain and path it
    // matches, which leaves the one set for the whole domain.
    awaitTask(jar->saveFromResponse(api, {"t=; Path=/; Max-Age=0", "t=gone; Path=/x; Expires=Wed, 01 Jan 2020 00:00:00 GMT"}));
    EXPECT_EQ(names(*jar, s(u"http://api.example.com/x")), (QStringList{s(u"t=domain")}));
}

TEST_F(CookieJar, KeepsItsContentsInTheCredentialStoreOnly)
{
    {
        auto jar = newJar();
        awaitTask(jar->saveFromResponse(QUrl(s(u"http://api.example.com/")),
                                        {"accessToken=tok; Path=/; HttpOnly", "session=1", "brief=1; Path=/; Max-Age=10"}));
    }
    EXPECT_TRUE(credentials->entries.contains(QString::fromLatin1(PersistentCookieJar::storeEntry)));
    // Hidden entries are listed too, otherwise a directory such as ".cookies" would go unnoticed.
    EXPECT_TRUE(QDir(dataDir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());

    clock->advanceMs(11000);
    auto restarted = newJar();
    // "session" has no expiry and still survives the restart; "brief" had 10 seconds and 11 have
    // passed.
    EXPECT_EQ(names(*restarted, s(u"http://api.example.com/")), (QStringList{s(u"accessToken=tok"), s(u"session=1")}));

    awaitTask(restarted->deleteAll());
    EXPECT_FALSE(credentials->entries.contains(QString::fromLatin1(PersistentCookieJar::storeEntry)));
    EXPECT_TRUE(names(*restarted, s(u"http://api.example.com/")).isEmpty());
    EXPECT_TRUE(names(*newJar(), s(u"http://api.example.com/")).isEmpty());
}

TEST_F(CookieJar, StoreFailuresFailTheOperationAndChangeNothing)
{
    auto jar = newJar();
    awaitTask(jar->saveFromResponse(QUrl(s(u"http://api.example.com/")), {"a=1; Path=/"}));
    credentials->failWrites = true;
    EXPECT_THROW(awaitTask(jar->saveFromResponse(QUrl(s(u"http://api.example.com/")), {"b=2; Path=/"})), StoreError);
    // The cookie whose write failed must not linger in memory either, or this jar would send
    // something that a restart loses.
    EXPECT_EQ(names(*jar, s(u"http://api.example.com/")), QStringList{s(u"a=1")});

    credentials->failReads = true;
    // A new jar has nothing loaded yet, so it has to read the store and meets the failure.
    EXPECT_THROW(names(*newJar(), s(u"http://api.example.com/")), StoreError);

    // Contents that cannot be decoded count as none rather than failing every request.
    credentials->failReads = false;
    credentials->entries.insert(QString::fromLatin1(PersistentCookieJar::storeEntry), s(u"{not json"));
    // Writes are still set to fail here, so passing over unreadable contents must not depend on a
    // successful write.
    EXPECT_TRUE(names(*newJar(), s(u"http://api.example.com/")).isEmpty());
}

TEST_F(CookieJar, ProgramMadeCookiesReplaceTheStoredToken)
{
    auto jar = newJar();
    const QUrl base(s(u"http://api.example.com"));
    awaitTask(jar->saveFromResponse(base, {"accessToken=first; Path=/; HttpOnly", "other=1; Path=/"}));
    // What the sync channel does when the service renews the token.
    QList<QNetworkCookie> change;
    // The stored cookie is sent back with a past expiry, so that its own domain and path select
    // the slot to delete.
    for (QNetworkCookie c : awaitTask(jar->loadForRequest(base))) {
        if (c.name() == "accessToken") {
            c.setExpirationDate(QDateTime::fromSecsSinceEpoch(0, Qt::UTC));
            change.append(c);
        }
    }
    // Added after the expired one, since the list is applied in order and a deletion coming last
    // could remove the new token. Deleting first also gives up the old place, which is why
    // "accessToken" now follows "other".
    change.append(QNetworkCookie("accessToken", "second"));
    awaitTask(jar->saveCookies(base, change));
    EXPECT_EQ(names(*jar, s(u"http://api.example.com/")), (QStringList{s(u"other=1"), s(u"accessToken=second")}));
    EXPECT_EQ(names(*newJar(), s(u"http://api.example.com/")), (QStringList{s(u"other=1"), s(u"accessToken=second")}));
}

TEST_F(CookieJar, MovesCookieFilesOfAnEarlierVersionOnceAndDeletesThem)
{
    const qint64 now = nowSeconds();
    auto at = [](qint64 seconds) { return ";_crt=" + QByteArray::number(seconds); };
    // Besides a good host, the index names a path leading out of the directory, a file that is not
    // JSON and a file that does not exist. None of them may stop the move of the others.
    writeFile(s(u".cookies/ie0_ps1/.index"), R"(["api.example.com", "../escape", "broken.example.com", "missing.example.com"])");
    // "old" had 5 seconds and was stored 100 seconds ago, so it is not moved. "kept" has 1000 -
    // 100 = 900 seconds left.
    writeFile(s(u".cookies/ie0_ps1/api.example.com"),
              "{\"/\": {\"accessToken\": \"accessToken=tok; HttpOnly; Path=/" + at(now - 10) +
                  "\", \"old\": \"old=1; Max-Age=5; Path=/" + at(now - 100) + "\", \"kept\": \"kept=1; Max-Age=1000; Path=/" +
                  at(now - 100) + "\"}, \"/users\": {\"deep\": \"deep=1; Path=/users" + at(now - 5) + "\"}}");
    writeFile(s(u".cookies/ie0_ps1/broken.example.com"), "not json");
    writeFile(s(u".cookies/escape"), R"({"/": {"x": "x=1; Path=/"}})");
    writeFile(s(u".cookies/ie0_ps1/.domains"),
              "{\".example.com\": {\"/\": {\"dc\": \"dc=1; Domain=example.com; Path=/" + at(now - 50) + "\"}}}");

    // A failed write keeps the files for the next try.
    credentials->failWrites = true;
    EXPECT_THROW(names(*newJar(), s(u"https://api.example.com/")), StoreError);
    EXPECT_TRUE(QDir(dataDir.filePath(s(u".cookies/ie0_ps1"))).exists());
    credentials->failWrites = false;

    auto jar = newJar();
    // For equal paths the older storing time goes first: 100, 50, then 10 seconds ago. "deep" is
    // the newest, yet leads for "/users" because its path is longer.
    const QStringList expected{s(u"kept=1"), s(u"dc=1"), s(u"accessToken=tok")};
    EXPECT_EQ(names(*jar, s(u"https://api.example.com/")), expected);
    EXPECT_EQ(names(*jar, s(u"https://api.example.com/users")),
              (QStringList{s(u"deep=1"), s(u"kept=1"), s(u"dc=1"), s(u"accessToken=tok")}));
    EXPECT_FALSE(QDir(dataDir.filePath(s(u".cookies/ie0_ps1"))).exists());
    EXPECT_TRUE(QFile::exists(dataDir.filePath(s(u".cookies/escape")))); // not ours to delete
    EXPECT_TRUE(credentials->entries.contains(QString::fromLatin1(PersistentCookieJar::storeEntry)));

    // Moved, not copied: a restart finds them in the credential store alone.
    EXPECT_EQ(names(*newJar(), s(u"https://api.example.com/")), expected);
    // Max-Age counts from the time the old version stored the cookie.
    clock->advanceMs(901000);
    // 901 seconds exceed the 900 that "kept" had left; counted from the move it would have had
    // 1000 and still be sent.
    EXPECT_EQ(names(*newJar(), s(u"https://api.example.com/")), (QStringList{s(u"dc=1"), s(u"accessToken=tok")}));
}

TEST_F(CookieJar, CredentialStoreContentsWinOverOldFiles)
{
    {
        auto jar = newJar();
        awaitTask(jar->saveFromResponse(QUrl(s(u"https://api.example.com/")), {"accessToken=newer; Path=/"}));
    }
    writeFile(s(u".cookies/ie0_ps1/.index"), R"(["api.example.com"])");
    writeFile(s(u".cookies/ie0_ps1/api.example.com"),
              "{\"/\": {\"accessToken\": \"accessToken=older; Path=/;_crt=" + QByteArray::number(nowSeconds()) + "\"}}");
    EXPECT_EQ(names(*newJar(), s(u"https://api.example.com/")), QStringList{s(u"accessToken=newer")});
    // The old files go even though nothing was taken from them.
    EXPECT_FALSE(QDir(dataDir.filePath(s(u".cookies"))).exists());
}

// Lifetimes from a server or an old file at and past the limits of 64-bit milliseconds:
// each gives a cookie that lives as long as a time can say, or is gone, never a wrapped time.
TEST_F(CookieJar, HostileLifetimesGiveTheLongestTimeOrNone)
{
    const qint64 latest = 8'640'000'000'000'000; // the last time a cookie may carry
    const qint64 now = clock->now().millisecondsSinceEpoch();
    struct Case {
        QByteArray line;
        std::optional<qint64> expiresMs; // when sent; nullopt: sent without expiry
        bool sent = true;
    };
    // "a" overflows when seconds become milliseconds, and "b" does not even fit 64 bits. "c" gives
    // 9223372036854775000, which fits with 807 to spare, so it overflows only when the current
    // time is added. In "k" Max-Age outranks Expires.
    const Case cases[] = {
        {"a=1; Path=/; Max-Age=9223372036854775807", latest},
        {"b=1; Path=/; Max-Age=99999999999999999999999999", latest},
        {"c=1; Path=/; Max-Age=9223372036854775", latest},
        {"d=1; Path=/; Max-Age=-9223372036854775808", std::nullopt, false},
        {"e=1; Path=/; Max-Age=-99999999999999999999999999", std::nullopt, false},
        {"f=1; Path=/; Max-Age=1e9", std::nullopt},    // not a number of seconds: ignored
        {"g=1; Path=/; Max-Age=+60", std::nullopt},    // ignored as well
        {"h=1; Path=/; Max-Age=", std::nullopt},
        {"i=1; Path=/; Max-Age=60", now + 60000},
        {"j=1; Path=/; Max-Age=60; Max-Age=9223372036854775807", latest},     // the last one counts
        {"k=1; Path=/; Expires=Fri, 31 Dec 9999 23:59:59 GMT; Max-Age=30", now + 30000},
    };
    // The old cookie files carry their storing time as seconds (";_crt="), multiplied to
    // milliseconds: a time beyond the range is ignored and the cookie counts from now.
    writeFile(s(u".cookies/ie0_ps1/.index"), R"(["old.example.com"])");
    // "x" and "y" fit 64 bits as seconds but not as milliseconds; "z" fits neither way. All three
    // should therefore expire at now + 100000.
    writeFile(s(u".cookies/ie0_ps1/old.example.com"),
              R"({"/": {"x": "x=1; Max-Age=100; Path=/;_crt=9223372036854775807",)"
              R"( "y": "y=1; Max-Age=100; Path=/;_crt=-9223372036854775808",)"
              R"( "z": "z=1; Max-Age=100; Path=/;_crt=99999999999999999999"}})");

    auto jar = newJar();
    const QUrl api(s(u"https://api.example.com/"));
    for (const Case &c : cases)
        awaitTask(jar->saveFromResponse(api, {c.line}));

    // The first pass asks the jar that took the cookies, the second a new one that has only the
    // store.
    for (int restart = 0; restart < 2; ++restart) { // the stored form reads back the same
        SCOPED_TRACE(restart);
        std::shared_ptr<PersistentCookieJar> reader = restart == 0 ? jar : newJar();
        QHash<QString, QNetworkCookie> sent;
        for (const QNetworkCookie &c : awaitTask(reader->loadForRequest(api)))
            sent.insert(QString::fromLatin1(c.name()), c);
        for (const Case &c : cases) {
            const QString name = QString::fromLatin1(c.line.left(1));
            SCOPED_TRACE(c.line.constData());
            ASSERT_EQ(sent.contains(name), c.sent);
            if (!c.sent)
                continue;
            const QDateTime expires = sent.value(name).expirationDate();
            // A cookie without expiry carries an invalid date.
            EXPECT_EQ(expires.isValid(), c.expiresMs.has_value());
            if (c.expiresMs) {
                EXPECT_EQ(expires.toMSecsSinceEpoch(), *c.expiresMs);
            }
        }
        const QUrl old(s(u"https://old.example.com/"));
        for (const QNetworkCookie &c : awaitTask(reader->loadForRequest(old)))
            EXPECT_EQ(c.expirationDate().toMSecsSinceEpoch(), now + 100000) << c.name().constData();
        // Without this count the loop above would also pass if no cookie had been moved.
        EXPECT_EQ(awaitTask(reader->loadForRequest(old)).size(), 3);
    }
}

} // namespace
