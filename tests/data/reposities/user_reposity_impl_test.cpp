/*
 * Runs UserReposityImpl against a test HTTP service, a temporary object store and a fake
 * credential store. The account calls go over HTTP, and the tests check both the request that was
 * sent and how the reply is turned into a response, a failure or an exception. The local calls
 * keep user rows without their access token, which belongs in the credential store. Deleting a
 * user joins both sides, since the row may go only after the service has agreed.
 */
#include "core/utils/helper.h"
#include "core/utils/object_id.h"
#include "data/datasources/local/object_store_data_source.h"
#include "data/datasources/local/preferences_data_source.h"
#include "data/local/temp_store.h"
#include "data/models/user_model_record.h"
#include "data/remote/clients/rest_fixture.h"
#include "data/reposities/user_reposity_impl.h"

using namespace resttest;

// Builds the repository on the base fixture's api and credentials, so a test can make the
// credential store fail or look at what was stored there.
class UserReposityTest : public RestFixture {
protected:
    void SetUp() override
    {
        // The base comes first, because the lines below use its api and credentials.
        RestFixture::SetUp();
        storeSource = std::make_unique<ObjectStoreDataSource>(temp.store);
        preferences = std::make_unique<PreferencesDataSource>(std::make_shared<FakePreferencesStore>(), credentials);
        reposity = std::make_unique<UserReposityImpl>(*storeSource, *api, *preferences);
    }
    void TearDown() override
    {
        // The repository was built on the base's api, so it is destroyed before the base is torn
        // down.
        reposity.reset();
        RestFixture::TearDown();
    }

    std::optional<User> storedRow(const QString &id)
    {
        return temp.store->readTxn([&] { return temp.store->users().getById(id); });
    }
    // Reads the token column of the raw row, because the users handed out by the repository have
    // an empty token even when the row still holds one. "<no row>" keeps a missing row from
    // passing as an empty token.
    QString storedToken(const QString &id)
    {
        const auto row = temp.store->readTxn([&] { return temp.store->users().table().getById(id); });
        return row ? stored::text(UserModel::deserializeProp(*row, UserModel::recordSchema().positionOf(QStringLiteral("token"))))
                   : QStringLiteral("<no row>");
    }

    TempStore temp;
    std::unique_ptr<ObjectStoreDataSource> storeSource;
    std::unique_ptr<PreferencesDataSource> preferences;
    std::unique_ptr<UserReposityImpl> reposity;
};

// The account goes out under "username" even when it is an e-mail address. A refused login is an
// ordinary response with a failure in it, not an exception.
TEST_F(UserReposityTest, LoginSendsTheTrimmedAccountAndTheDigestOfTheTrimmedPassword)
{
    const SeededUser seeded = seedUser(QStringLiteral("alice"), QStringLiteral("open sesame"), false);
    struct Case {
        const char *name;
        QString account;
        QString password;
        bool success;
    };
    const QList<Case> cases = {
        {"blanks around both", QStringLiteral("  alice\t"), QStringLiteral(" open sesame \n"), true},
        {"by e-mail", QStringLiteral("alice@example.org"), QStringLiteral("open sesame"), true},
        {"wrong password", QStringLiteral("alice"), QStringLiteral("open"), false},
        {"empty password", QStringLiteral("alice"), QStringLiteral("   "), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const DataResponse<User> response = awaitTask(reposity->login(c.account, c.password));
        const QJsonObject sent = lastRequest().body.toObject();
        EXPECT_EQ(sent.value(QStringLiteral("username")).toString(), c.account.trimmed());
        // The digest is taken after trimming: " open sesame \n" must give the same value as "open
        // sesame", or a stray blank would make the login fail.
        EXPECT_EQ(sent.value(QStringLiteral("password")).toString(), Helper::hmacSha1(c.password.trimmed()));
        EXPECT_EQ(response.success, c.success);
        // Data is present after a refusal too, so callers have to look at success and not at
        // whether there is a user.
        ASSERT_TRUE(response.data);
        if (c.success) {
            EXPECT_FALSE(response.failure);
            EXPECT_EQ(response.data->id, seeded.id);
            EXPECT_FALSE(response.data->token.isEmpty());
        } else {
            // A refusal without "data": the user read from the envelope, at its defaults.
            ASSERT_TRUE(response.failure);
            EXPECT_EQ(response.failure->type, ErrorType::common);
            EXPECT_EQ(response.failure->message, QStringLiteral("wrong username or password"));
            EXPECT_EQ(response.failure->errorCode, 10001);
            EXPECT_EQ(*response.data, User());
        }
    }
    // The empty password stays empty: no digest of "" is sent.
    awaitTask(reposity->login(QStringLiteral("alice"), QString()));
    // Compared as a JSON value, so a missing key fails the test as well: it would be undefined,
    // not an empty string.
    EXPECT_EQ(lastRequest().body.toObject().value(QStringLiteral("password")), QJsonValue(QString()));
}

TEST_F(UserReposityTest, AutomaticLoginAndLogoutFollowTheEnvelope)
{
    seedUser();
    EXPECT_TRUE(awaitTask(reposity->autoLogin()).success);
    // The scripted reply carries success false in its body. Such a refusal comes back as a
    // response with message and code 7, unlike the 401 further down, which throws.
    script(QJsonObject{{QStringLiteral("body"), QJsonObject{{QStringLiteral("success"), false},
                                                            {QStringLiteral("message"), QStringLiteral("expired")},
                                                            {QStringLiteral("errorCode"), 7}}}});
    const DataResponse<void> refused = awaitTask(reposity->autoLogin());
    EXPECT_FALSE(refused.success);
    ASSERT_TRUE(refused.failure);
    EXPECT_EQ(refused.failure->message, QStringLiteral("expired"));
    EXPECT_EQ(refused.failure->errorCode, 7);

    EXPECT_TRUE(awaitTask(reposity->logout()).success);
    // The service invalidated the token: the next automatic login is a 401, reported as auth only.
    EXPECT_THROW(awaitTask(reposity->autoLogin()), HttpError);
    // The list has exactly one element, so the scripted refusal above was not reported; only the
    // 401 was.
    EXPECT_EQ(reportTypes(), QList<ErrorType>{ErrorType::auth});
}

TEST_F(UserReposityTest, ClearCookiesRemovesTheTokenAndReportsAStoreFailure)
{
    const SeededUser user = seedUser();
    const DataResponse<bool> cleared = awaitTask(reposity->clearCookies());
    EXPECT_TRUE(cleared.success);
    // The cookie jar must have nothing left to send to the service.
    EXPECT_TRUE(awaitTask(cookieJar->loadForRequest(QUrl(server.baseUrl() + QStringLiteral("/")))).isEmpty());
    // The call fails because it goes out without the authorization header, which the next line
    // confirms.
    EXPECT_THROW(awaitTask(reposity->getDesktopSetting(user.id)), HttpError);
    EXPECT_FALSE(lastRequest().hasHeader("authorization"));

    // Both reads and writes fail, so clearing cannot work whichever of them it starts with.
    credentials->failReads = credentials->failWrites = true;
    const DataResponse<bool> failed = awaitTask(reposity->clearCookies());
    EXPECT_FALSE(failed.success);
    // A store failure is told by success being false; there is no failure object to show, and
    // nothing is thrown.
    EXPECT_FALSE(failed.failure);
}

TEST_F(UserReposityTest, CreateStoresTheRowWithoutTokenAndGetReadsIt)
{
    User user;
    user.username = QStringLiteral("writer");
    user.email = QStringLiteral("writer@example.org");
    // Given on purpose: create must strip it from the stored row and from the user it returns.
    user.token = QStringLiteral("must-not-be-stored");
    user.created = DateTime::local(2024, 3, 1, 8, 0);
    const DataResponse<User> created = awaitTask(reposity->create(user));
    ASSERT_TRUE(created.success);
    ASSERT_TRUE(created.data);
    EXPECT_TRUE(ObjectId::isValid(created.data->id));
    EXPECT_TRUE(created.data->token.isEmpty());
    // The creation time given by the caller is kept here, not replaced by the current time.
    EXPECT_EQ(created.data->created, user.created);
    EXPECT_EQ(storedToken(created.data->id), QString());

    const DataResponse<User> read = awaitTask(reposity->get(created.data->id));
    EXPECT_TRUE(read.success);
    EXPECT_EQ(read.data, created.data);

    // A given id is kept, and a second create replaces the row.
    user.id = created.data->id;
    user.username = QStringLiteral("renamed");
    EXPECT_EQ(awaitTask(reposity->create(user)).data->username, QStringLiteral("renamed"));
    // Still one row, so the second create overwrote the first and did not add another.
    EXPECT_EQ(temp.store->readTxn([&] { return temp.store->users().count(); }), 1);

    // An id without a row gives a success with no data.
    const DataResponse<User> missing = awaitTask(reposity->get(QStringLiteral("65f0a1b2c3d4e5f601234567")));
    EXPECT_TRUE(missing.success);
    EXPECT_FALSE(missing.data);
}

// A row written by an earlier version may still hold the access token: the first read
// moves it to the credential store (unless that already holds one) and rewrites the row.
TEST_F(UserReposityTest, ATokenLeftInAnOldRowMovesToTheCredentialStore)
{
    const QString entry = QString::fromLatin1(PreferencesDataSource::accessTokenEntry);
    // Puts the token into the serialized row and writes it straight to the table, since create
    // would leave it out. The last two characters of the id go into the name and address, which
    // keeps the users of the different cases apart.
    const auto writeOldRow = [&](const QString &id, const QString &token) {
        User user;
        user.id = id;
        user.username = QStringLiteral("old-") + id.right(2);
        user.email = user.username + QStringLiteral("@example.org");
        StoredRow row = UserModel::serialize(user);
        row[UserModel::recordSchema().positionOf(QStringLiteral("token"))] = token;
        temp.store->writeTxn([&] { temp.store->users().table().put(row); });
    };
    struct Case {
        const char *name;
        std::optional<QString> credentialBefore;
        QString credentialAfter;
    };
    const QList<Case> cases = {
        {"no entry yet", std::nullopt, QStringLiteral("old-token")},
        {"empty entry", QString(), QStringLiteral("old-token")},
        {"newer entry kept", QStringLiteral("newer-token"), QStringLiteral("newer-token")},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Appends a two-digit counter to 22 characters, giving an id of 24: the first case ends in
        // 01, the second in 02.
        const QString id = QStringLiteral("65f0a1b2c3d4e5f6012345%1").arg(++n, 2, 10, QLatin1Char('0'));
        writeOldRow(id, QStringLiteral("old-token"));
        // The entry moved by the previous case would otherwise still be there and count as the
        // newer one.
        credentials->entries.remove(entry);
        if (c.credentialBefore)
            credentials->entries.insert(entry, *c.credentialBefore);
        const DataResponse<User> read = awaitTask(reposity->get(id));
        ASSERT_TRUE(read.data);
        EXPECT_TRUE(read.data->token.isEmpty());
        EXPECT_EQ(credentials->entries.value(entry), c.credentialAfter);
        EXPECT_EQ(storedToken(id), QString());
    }

    // When the credential store fails, the row keeps its token for the next read.
    const QString id = QStringLiteral("65f0a1b2c3d4e5f601234599");
    writeOldRow(id, QStringLiteral("kept-token"));
    // Set after the row is written; the read that follows must still answer, although the token
    // cannot be moved.
    credentials->failReads = credentials->failWrites = true;
    const DataResponse<User> read = awaitTask(reposity->get(id));
    ASSERT_TRUE(read.data);
    EXPECT_TRUE(read.data->token.isEmpty());
    // Clearing the row before the token is safely in the credential store would lose it for good.
    EXPECT_EQ(storedToken(id), QStringLiteral("kept-token"));
}

TEST_F(UserReposityTest, DeleteRemovesTheLocalRowOnlyWhenTheServiceAgrees)
{
    const SeededUser seeded = seedUser(QStringLiteral("alice"), QStringLiteral("pw"));
    User local;
    local.id = seeded.id;
    local.username = seeded.username;
    local.email = seeded.email;
    // Creates the local row under the same id that the service knows, so the test can see when it
    // disappears.
    awaitTask(reposity->create(local));

    // A wrong password gives a failure with data false and code 10002, and the local row must
    // still be there afterwards.
    const DataResponse<bool> refused =
        awaitTask(reposity->delete_(seeded.id, seeded.username, seeded.email, QStringLiteral("wrong")));
    EXPECT_FALSE(refused.success);
    EXPECT_EQ(refused.data, false);
    ASSERT_TRUE(refused.failure);
    EXPECT_EQ(refused.failure->errorCode, 10002);
    EXPECT_TRUE(storedRow(seeded.id));

    const DataResponse<bool> deleted = awaitTask(reposity->delete_(
        seeded.id, QStringLiteral(" alice "), QStringLiteral(" alice@example.org "), QStringLiteral(" pw ")));
    const LoggedRequest sent = lastRequest();
    EXPECT_EQ(sent.method, QStringLiteral("DELETE"));
    // Taken from the raw body, because a parsed QJsonObject does not keep the order in which the
    // keys were sent.
    EXPECT_EQ(topLevelKeys(sent.rawBody), (QStringList{QStringLiteral("username"), QStringLiteral("email"),
                                                      QStringLiteral("password"), QStringLiteral("sign"),
                                                      QStringLiteral("timestamp")}));
    EXPECT_EQ(sent.body.toObject().value(QStringLiteral("username")).toString(), QStringLiteral("alice"));
    EXPECT_EQ(sent.body.toObject().value(QStringLiteral("password")).toString(), Helper::hmacSha1(QStringLiteral("pw")));
    EXPECT_TRUE(deleted.success);
    EXPECT_EQ(deleted.data, true);
    EXPECT_FALSE(storedRow(seeded.id));
}

TEST_F(UserReposityTest, DesktopSettingsAndQuotaTravelThroughTheService)
{
    // The total of 5368709120 is larger than a 32-bit integer can hold, so the quota must be read
    // as a 64-bit number to come back unchanged.
    const SeededUser user = seedUser(QStringLiteral("alice"), QStringLiteral("pw"), true,
                                     QJsonObject{{QStringLiteral("quota"),
                                                  QJsonObject{{QStringLiteral("quotaUsed"), 1024},
                                                              {QStringLiteral("quotaTotal"), 5368709120LL}}}});
    const DataResponse<DesktopSetting> defaults = awaitTask(reposity->getDesktopSetting(user.id));
    ASSERT_TRUE(defaults.success);
    // A user seeded without settings gets the default ones.
    EXPECT_EQ(defaults.data, DesktopSetting());

    DesktopSetting changed;
    changed.fontFamily = QStringLiteral("Noto Serif");
    changed.snapshotInterval = 120000;
    changed.enableAlwaysOnTop = false;
    const DataResponse<bool> updated = awaitTask(reposity->updateSetting(user.id, changed));
    EXPECT_TRUE(updated.success);
    // A successful update brings no data, so success is the value to check.
    EXPECT_FALSE(updated.data);
    // Reads the settings back from the service and compares them as a whole, so a field lost in
    // either direction is noticed.
    EXPECT_EQ(awaitTask(reposity->getDesktopSetting(user.id)).data, changed);

    const DataResponse<ImageQuota> quota = awaitTask(reposity->checkImageQuotas(user.id));
    ASSERT_TRUE(quota.data);
    EXPECT_EQ(quota.data->quotaUsed, 1024);
    EXPECT_EQ(quota.data->quotaTotal, 5368709120LL);

    // Another user's id is refused by the service with 403, which is an error.
    const SeededUser other = seedUser(QStringLiteral("bob"), QStringLiteral("pw"), false);
    EXPECT_THROW(awaitTask(reposity->getDesktopSetting(other.id)), HttpError);
    // One report in all, of type common: the 403 is not counted as an auth error, and the calls
    // before it reported nothing.
    EXPECT_EQ(reportTypes(), QList<ErrorType>{ErrorType::common});
}
