/*
 * Runs the REST clients of an ApiDataSource against the test service of the fixture and checks
 * both what is sent and what comes back. A test seeds the service through control(), may replace
 * its answers with script(), runs a client coroutine to its end with awaitTask(), and then looks
 * at the result, the logged requests and the collected error reports. Log, scripted answers and
 * reports last beyond a single call, so tests that loop over cases clear the ones they compare.
 * Signing key and image host come from BuildConfig::current(), which the clients and the
 * expectations share.
 */
#include "data/datasources/remote/clients/card_client.h"
#include "data/datasources/remote/clients/page_client.h"
#include "data/datasources/remote/clients/user_client.h"
#include "data/datasources/remote/clients/utility_client.h"
#include "data/datasources/remote/clients/writing_marathon_client.h"
#include "data/datasources/remote/signature.h"
#include "data/models/desktop_setting_model.h"
#include "data/models/page_model.h"
#include "core/utils/helper.h"
#include "data/remote/clients/rest_fixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

using namespace resttest;

namespace {

// Both ids have 24 lowercase hexadecimal digits, the form that the clients accept for a path;
// MalformedIdsAreRefusedBeforeAnyRequest shows how near variants fail.
const QString pageId = QStringLiteral("65f0a1b2c3d4e5f601234567");
const QString storyId = QStringLiteral("65f0a1b2c3d4e5f6012345aa");

// What every endpoint call of the table gets: the data source and the seeded user.
struct Call {
    ApiDataSource *api;
    QString userId;
    QString marathonId;
};

// One row of the endpoint table: how to make the call and what the service should have logged for
// it. The path keeps placeholders because the user and marathon ids exist only after seeding,
// while the table is built once. A row without a query expects an empty one.
struct EndpointCase {
    const char *name;
    // A plain function pointer, so the lambdas of the table cannot capture and get their data
    // through Call. Call is passed by value: the coroutine keeps its own copy across suspensions,
    // even though the caller passes a temporary.
    QCoro::Task<bool> (*call)(Call); // whether the service answered success
    const char *method;
    QString path; // {user}, {marathon} are filled in
    QStringList bodyKeys; // without "sign" and "timestamp"; empty: no body at all
    QJsonObject query;
};

// Takes the response by value so that the coroutine owns it while it runs. Reads nothing but the
// outcome; an exception from reading reaches the awaiting caller.
QCoro::Task<bool> envelopeSuccess(HttpResponse response)
{
    co_return ApiEnvelope::read(response.data).success;
}

// Builds the table on the first call and returns a reference to it afterwards. The setting and
// page keys come from serialising default objects, so a field added to those models changes the
// expectation along with the request. For these two the table therefore checks the order and the
// signature fields, not which fields the model has.
const QList<EndpointCase> &endpointCases()
{
    static const QStringList settingKeys = DesktopSettingModel::toJson(DesktopSetting()).keys();
    static const QStringList pageKeys = PageModel::toJson(Page()).keys();
    // Written out by hand, unlike the two lists above: a field added to, removed from or moved
    // within the card body has to be changed here too. The same goes for the marathon keys.
    static const QStringList cardKeys = {QStringLiteral("_id"), QStringLiteral("title"), QStringLiteral("status"),
                                         QStringLiteral("style"), QStringLiteral("content"), QStringLiteral("isTop"),
                                         QStringLiteral("author"), QStringLiteral("cTags")};
    static const QStringList marathonKeys = {QStringLiteral("_id"), QStringLiteral("startAt"), QStringLiteral("endAt"),
                                             QStringLiteral("duration"), QStringLiteral("wordGoal"),
                                             QStringLiteral("wordCount"), QStringLiteral("speed"),
                                             QStringLiteral("author"), QStringLiteral("status")};
    static const QList<EndpointCase> cases = {
        {"login",
         [](Call c) -> QCoro::Task<bool> {
             auto r = co_await c.api->user->login(QStringLiteral("alice"), QStringLiteral("digest"));
             co_return co_await envelopeSuccess(r.response);
         },
         "POST", QStringLiteral("/users/login"), {QStringLiteral("username"), QStringLiteral("password")}},
        {"logout",
         [](Call c) -> QCoro::Task<bool> {
             auto r = co_await c.api->user->logout();
             co_return co_await envelopeSuccess(r.response);
         },
         "GET", QStringLiteral("/users/logout"), {}},
        {"getDesktopSetting",
         [](Call c) -> QCoro::Task<bool> {
             auto r = co_await c.api->user->getDesktopSetting(c.userId);
             co_return co_await envelopeSuccess(r.response);
         },
         "GET", QStringLiteral("/users/{user}/desktop-setting"), {}},
        {"updateSetting",
         [](Call c) -> QCoro::Task<bool> {
             auto r = co_await c.api->user->updateSetting(c.userId, DesktopSetting());
             co_return co_await envelopeSuccess(r.response);
         },
         "POST", QStringLiteral("/users/{user}/desktop-setting"), settingKeys},
        {"checkImageQuotas",
         [](Call c) -> QCoro::Task<bool> {
             auto r = co_await c.api->user->checkImageQuotas(c.userId);
             co_return co_await envelopeSuccess(r.response);
         },
         "GET", QStringLiteral("/users/{user}/checkImageQuotas"), {}},
        {"getPage",
         [](Call c) -> QCoro::Task<bool> {
             auto r = co_await c.api->page->get(pageId);
             co_return co_await envelopeSuccess(r.response);
         },
         "GET", QStringLiteral("/pages/") + pageId, {}},
        {"syncLocal",
         [](Call c) -> QCoro::Task<bool> {
             Page upload;
             upload.title = QStringLiteral("Local title");
             upload.content = QStringLiteral("Local text");
             auto r = co_await c.api->page->syncLocal(pageId, upload);
             // This endpoint answers with a bare boolean instead of an envelope, so the outcome is
             // the payload itself. The dereference needs a payload to be there; a body that is no
             // boolean makes syncLocal throw first, as PageUploadAnswerMustBeABareBoolean checks.
             co_return *r.data;
         },
         "POST", QStringLiteral("/pages/") + pageId + QStringLiteral("/local"), pageKeys},
        {"getListByStorySync",
         [](Call c) -> QCoro::Task<bool> {
             // The numbers 20 and 10 are expected in the log as the strings "20" and "10", because
             // a query string carries text and has no number type.
             auto r = co_await c.api->page->getListByStorySync(storyId, 20, 10);
             co_return co_await envelopeSuccess(r.response);
         },
         "GET", QStringLiteral("/stories/") + storyId + QStringLiteral("/pages-full-data"), {},
         QJsonObject{{QStringLiteral("skip"), QStringLiteral("20")}, {QStringLiteral("limit"), QStringLiteral("10")}}},
        {"createCard",
         [](Call c) -> QCoro::Task<bool> {
             Card card;
             // Only the title is set, yet the row expects the full cardKeys list: unset fields
             // have to be sent as well, not left out.
             card.title = QStringLiteral("Idea");
             auto r = co_await c.api->card->create(card);
             co_return co_await envelopeSuccess(r.response);
         },
         "POST", QStringLiteral("/cards"), cardKeys},
        {"getCardByTitle",
         [](Call c) -> QCoro::Task<bool> {
             // The title travels in a signed body and not in the path, so this lookup is a POST.
             // It finds the card that the test seeds under the same title.
             auto r = co_await c.api->card->getByTitle(c.userId, QStringLiteral("Seeded card"));
             co_return co_await envelopeSuccess(r.response);
         },
         "POST", QStringLiteral("/users/{user}/cards/title"), {QStringLiteral("title")}},
        {"createMarathon",
         [](Call c) -> QCoro::Task<bool> {
             WritingMarathon marathon;
             marathon.wordGoal = 500;
             auto r = co_await c.api->writingMarathon->create(marathon);
             co_return co_await envelopeSuccess(r.response);
         },
         "POST", QStringLiteral("/writing-marathons"), marathonKeys},
        {"updateMarathon",
         [](Call c) -> QCoro::Task<bool> {
             WritingMarathon marathon;
             // The id goes into the body as "_id" and also into the path, where the row has
             // {marathon}.
             marathon.id = c.marathonId;
             marathon.wordCount = 120;
             auto r = co_await c.api->writingMarathon->update(c.marathonId, marathon);
             co_return co_await envelopeSuccess(r.response);
         },
         "PUT", QStringLiteral("/writing-marathons/{marathon}"), marathonKeys},
        {"checkUpdate",
         [](Call c) -> QCoro::Task<bool> {
             // checkUpdate hands out the unwrapped value and no response, so there is no envelope
             // to read here. A non-empty map stands for success, which needs the version that the
             // test stores beforehand; without an update the map would be empty.
             const DynamicValue update = co_await c.api->utility->checkUpdate();
             co_return !update.toMap().isEmpty();
         },
         "GET", QStringLiteral("/utilities/check-desktop-update"), {}},
        {"ocr",
         [](Call c) -> QCoro::Task<bool> {
             const QString text = co_await c.api->utility->ocr(c.userId, QStringLiteral("aGVsbG8="));
             // ocr gives just the text, so success is judged by comparing it with the text that
             // the test stores through /ocr. Both literals have to stay equal.
             co_return text == QStringLiteral("recognised text");
         },
         "POST", QStringLiteral("/vendors/ocr"), {QStringLiteral("userId"), QStringLiteral("image")}},
        {"deleteUser",
         [](Call c) -> QCoro::Task<bool> {
             // Deletes the user whose id and token the other rows depend on, so this row stays
             // last in the table. The password is passed as its HMAC-SHA1 digest, as in the login
             // test.
             auto r = co_await c.api->user->delete_(c.userId, QStringLiteral("alice"),
                                                    QStringLiteral("alice@example.org"),
                                                    Helper::hmacSha1(QStringLiteral("secret pw")));
             co_return co_await envelopeSuccess(r.response);
         },
         "DELETE", QStringLiteral("/users/{user}"),
         {QStringLiteral("username"), QStringLiteral("email"), QStringLiteral("password")}},
    };
    return cases;
}

} // namespace

// Adds nothing to the fixture; the type of its own gives these tests a suite name separate from
// the utility client's.
class RestClientsTest : public RestFixture {};

// Every endpoint against the service: method, path, query, the body's keys in order
// followed by "sign" and "timestamp" on every non-GET request, the bearer token, and
// a JSON content type on each body; the service (which checks the signature and the
// token) answers success.
TEST_F(RestClientsTest, EveryEndpointSendsItsRequestAndTheServiceAcceptsIt)
{
    // Seeding comes first because the calls below need the user's id, in their path or as the
    // author of a record.
    const SeededUser user = seedUser();
    // Puts a page with exactly pageId and storyId into the service, so that the rows that read the
    // page, upload it and list the story's pages have something to work on.
    control("POST", QStringLiteral("/data/") + user.id,
            QJsonObject{{QStringLiteral("pages"),
                         QJsonArray{QJsonObject{{QStringLiteral("_id"), pageId},
                                                {QStringLiteral("title"), QStringLiteral("Remote")},
                                                {QStringLiteral("story"), storyId}}}}});
    control("POST", QStringLiteral("/cards"),
            QJsonObject{{QStringLiteral("title"), QStringLiteral("Seeded card")}, {QStringLiteral("author"), user.id}});
    // The service chooses the marathon's id, so it is dug out of the answer, an array whose first
    // object has "_id". If the answer had another shape, each step would fall back to an empty
    // value and the id would be an empty string, which shows up later as a FormatError in the
    // updateMarathon row.
    const QString marathonId = control("POST", QStringLiteral("/marathons"),
                                       QJsonObject{{QStringLiteral("author"), user.id}})
                                   .toArray()
                                   .at(0)
                                   .toObject()
                                   .value(QStringLiteral("_id"))
                                   .toString();
    // The stored version and text are what the checkUpdate and ocr rows compare against.
    control("POST", QStringLiteral("/update"), QJsonObject{{QStringLiteral("version"), QStringLiteral("2.0.0")}});
    control("POST", QStringLiteral("/ocr"), QJsonObject{{QStringLiteral("text"), QStringLiteral("recognised text")}});

    for (const EndpointCase &c : endpointCases()) {
        SCOPED_TRACE(c.name);
        // Logging out ends the token: every case starts signed in again.
        control("POST", QStringLiteral("/tokens"),
                QJsonObject{{QStringLiteral("userId"), user.id}, {QStringLiteral("token"), user.token}});
        // The service got the token back through the call above; this puts it back on the client's
        // side. Both are needed, because the login and logout rows can leave either side with a
        // different state than the next row expects.
        useToken(user.token);
        // Cleared right before the call, so the size check below means one request for this
        // endpoint and would catch a second one.
        clearLog();
        bool success = false;
        // An exception is recorded without ending the case, so the checks on the logged request
        // still run and show what was sent before the call failed.
        try {
            // Call holds a plain pointer to the data source that the fixture owns. That is enough
            // because awaitTask returns after the coroutine has ended.
            success = awaitTask(c.call(Call{api.get(), user.id, marathonId}));
        } catch (const std::exception &error) {
            ADD_FAILURE() << "threw " << error.what();
        }
        const QList<LoggedRequest> log = requests();
        // Has to be a fatal check: log.first() below may not be called on an empty list.
        ASSERT_EQ(log.size(), 1);
        const LoggedRequest &r = log.first();
        QString path = c.path;
        // For example "/users/{user}/desktop-setting" gets the seeded id between the slashes.
        // Paths without a placeholder pass through unchanged.
        path.replace(QStringLiteral("{user}"), user.id).replace(QStringLiteral("{marathon}"), marathonId);
        EXPECT_EQ(r.method, QLatin1String(c.method));
        EXPECT_EQ(r.path, path);
        EXPECT_EQ(r.query, c.query);
        EXPECT_EQ(r.header("authorization"), QStringLiteral("Bearer ") + user.token);
        // A GET carries no signature: the body must be empty and no content type announced.
        if (QByteArray(c.method) == "GET") {
            EXPECT_TRUE(r.rawBody.isEmpty()) << r.rawBody.toStdString();
            EXPECT_FALSE(r.hasHeader("content-type"));
        } else {
            // Reads the keys from the raw text, since QJsonObject sorts its keys and would hide
            // the order in which they were sent. For getCardByTitle the expected list is title,
            // sign, timestamp. The extra parentheses keep the commas inside the braces from
            // splitting the macro's arguments.
            EXPECT_EQ(topLevelKeys(r.rawBody), (c.bodyKeys + QStringList{QStringLiteral("sign"), QStringLiteral("timestamp")}))
                << r.rawBody.toStdString();
            EXPECT_TRUE(r.header("content-type").startsWith(QLatin1String("application/json")));
            // The timestamp is sent as a JSON string, not as a number.
            EXPECT_TRUE(r.body.toObject().value(QStringLiteral("timestamp")).isString());
        }
        // Login answers a failure for the made-up digest; every other endpoint succeeds.
        if (QByteArray(c.name) != "login") {
            EXPECT_TRUE(success);
        }
    }
    // Covers the login row too: a failure told through an envelope is not reported as an error.
    EXPECT_TRUE(reports.isEmpty());
}

TEST_F(RestClientsTest, AutomaticLoginSendsOnlyTheSignatureFormEncodedWithoutContentType)
{
    const SeededUser user = seedUser();
    // No credentials are passed; the service recognises the user by the token that seedUser() left
    // with the client.
    const ApiResult<void> result = awaitTask(api->user->autoLogin());
    EXPECT_TRUE(ApiEnvelope::read(result.response.data).success);

    const LoggedRequest r = lastRequest();
    EXPECT_EQ(r.method, QStringLiteral("POST"));
    EXPECT_EQ(r.path, QStringLiteral("/users/auto-login"));
    EXPECT_FALSE(r.hasHeader("content-type")) << r.header("content-type").toStdString();
    EXPECT_EQ(r.header("authorization"), QStringLiteral("Bearer ") + user.token);
    // An MD5 digest has 16 bytes, hence 32 hexadecimal digits, here in upper case. The anchors at
    // both ends leave no room for a further field in the body.
    const QRegularExpression form(QStringLiteral("^sign=([0-9A-F]{32})&timestamp=([0-9]+)$"));
    const QRegularExpressionMatch match = form.match(r.rawBody);
    ASSERT_TRUE(match.hasMatch()) << r.rawBody.toStdString();
    // With no pairs the digest input starts with "&key=".
    const QByteArray input = "&key=" + server.signingKey().toUtf8() + "&timestamp=" + match.captured(2).toUtf8();
    // Recomputes the signature with the service's key and the timestamp captured from the request,
    // so the result does not depend on the clock. With key K and time T the digest input is
    // "&key=K&timestamp=T".
    EXPECT_EQ(match.captured(1), QString::fromLatin1(QCryptographicHash::hash(input, QCryptographicHash::Md5).toHex().toUpper()));
}

// The service refuses a body signed with another key; the refusal is an envelope,
// not an error.
TEST_F(RestClientsTest, ABodySignedWithAnotherKeyIsRefusedByTheService)
{
    seedUser();
    // Changes the key on the client's side after the service has its own, so the digest that the
    // client sends no longer matches the one the service computes.
    BuildConfig::current().signingKey = QStringLiteral("another-key-another-key-another-key-0000");
    const ApiResult<User> result = awaitTask(api->user->login(QStringLiteral("alice"), QStringLiteral("x")));
    // The call returns normally although it was refused, so the reason has to be read from the
    // envelope. Callers cannot rely on an exception for this kind of failure.
    const ApiEnvelope envelope = ApiEnvelope::read(result.response.data);
    EXPECT_FALSE(envelope.success);
    EXPECT_EQ(envelope.errorCode, 40003);
    EXPECT_TRUE(reports.isEmpty());
}

TEST_F(RestClientsTest, LoginReadsTheUserAndTheServiceSetsTheTokenCookie)
{
    const SeededUser seeded = seedUser(QStringLiteral("alice"), QStringLiteral("pw"), false);
    // The user is seeded with the plain password, while the client is given its digest: hashing is
    // up to the caller of login.
    const ApiResult<User> result =
        awaitTask(api->user->login(QStringLiteral("alice"), Helper::hmacSha1(QStringLiteral("pw"))));
    // Fatal, because the lines below dereference the payload.
    ASSERT_TRUE(result.data);
    EXPECT_EQ(result.data->id, seeded.id);
    EXPECT_EQ(result.data->username, QStringLiteral("alice"));
    EXPECT_FALSE(result.data->token.isEmpty());
    EXPECT_TRUE(result.data->password.isEmpty());

    // The next request carries the new token, taken from the cookie.
    awaitTask(api->user->getDesktopSetting(seeded.id));
    // Compares the header with the token from the answer's body, which also shows that cookie and
    // body carry the same token.
    EXPECT_EQ(lastRequest().header("authorization"), QStringLiteral("Bearer ") + result.data->token);
}

// The typed payload of each answer form: a record in "data", a failure without
// "data" (a record at its defaults), and answers that cannot be read at all.
TEST_F(RestClientsTest, AnswerBodiesAreReadOrRefused)
{
    const SeededUser user = seedUser();
    struct Case {
        const char *name;
        QJsonValue scripted; // the answer body, or undefined for an empty body
        bool throws;
        int customFontSize;
    };
    // The record uses 20 because it differs from the default 14: reading 20 proves that the field
    // was taken from the answer. The failure row expects 14, the value of an untouched
    // DesktopSetting. A missing "data" is thus accepted there, while a "data" that is null or a
    // list is refused even with success true.
    const QList<Case> cases = {
        {"record in data",
         QJsonObject{{QStringLiteral("success"), true},
                     {QStringLiteral("data"), QJsonObject{{QStringLiteral("customFontSize"), 20}}}},
         false, 20},
        {"failure without data", QJsonObject{{QStringLiteral("success"), false}, {QStringLiteral("message"), QStringLiteral("no")}},
         false, 14},
        {"data null", QJsonObject{{QStringLiteral("success"), true}, {QStringLiteral("data"), QJsonValue::Null}}, true, 0},
        {"data is a list", QJsonObject{{QStringLiteral("success"), true}, {QStringLiteral("data"), QJsonArray{1}}}, true, 0},
        {"empty body", QJsonValue::Undefined, true, 0},
        {"text body", QStringLiteral("<html>busy</html>"), true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject answer{{QStringLiteral("match"), QJsonObject{{QStringLiteral("method"), QStringLiteral("GET")}}}};
        // Inserting an undefined value into a QJsonObject removes the key instead of storing it,
        // so the empty body is scripted as a bare status 200 without a body member.
        if (!c.scripted.isUndefined())
            answer.insert(QStringLiteral("body"), c.scripted);
        else
            answer.insert(QStringLiteral("status"), 200);
        script(answer);
        if (c.throws) {
            // For these rows the font size of 0 in the table is a filler and is not compared.
            EXPECT_THROW(awaitTask(api->user->getDesktopSetting(user.id)), FormatError);
        } else {
            const ApiResult<DesktopSetting> result = awaitTask(api->user->getDesktopSetting(user.id));
            ASSERT_TRUE(result.data);
            EXPECT_EQ(result.data->customFontSize, c.customFontSize);
        }
    }
    EXPECT_TRUE(reports.isEmpty());
}

TEST_F(RestClientsTest, PageUploadAnswerMustBeABareBoolean)
{
    seedUser();
    // The optional gives three outcomes: true, false, or no value when the call has to throw. A
    // plain bool could not tell a refused answer from a false one.
    struct Case {
        const char *name;
        QString body;
        std::optional<bool> accepted; // none: the call throws
    };
    // The envelope row is refused although both its success and its data are true: the boolean
    // must be the whole body. The text row fails because a quoted "true" is a JSON string, not a
    // boolean.
    const QList<Case> cases = {
        {"true", QStringLiteral("true"), true},
        {"false", QStringLiteral("false"), false},
        {"envelope", QStringLiteral("{\"success\":true,\"data\":true}"), std::nullopt},
        {"text", QStringLiteral("\"true\""), std::nullopt},
        {"empty", QString(), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The body is given as text to control what is sent, and the header declares it as JSON so
        // that the type of the value decides, not the content type.
        script(QJsonObject{{QStringLiteral("status"), 200},
                           {QStringLiteral("body"), c.body},
                           {QStringLiteral("headers"), QJsonObject{{QStringLiteral("content-type"), QStringLiteral("application/json")}}}});
        if (!c.accepted) {
            EXPECT_THROW(awaitTask(api->page->syncLocal(pageId, Page())), FormatError);
            continue;
        }
        const ApiResult<bool> result = awaitTask(api->page->syncLocal(pageId, Page()));
        // Compares two optionals, so a result without a payload fails here instead of passing for
        // false.
        EXPECT_EQ(result.data, c.accepted);
    }
}

TEST_F(RestClientsTest, StoryPageListPassesTheServiceAnswerOn)
{
    const SeededUser user = seedUser();
    QJsonArray pages;
    // Each prefix has 23 digits and the counter adds the last one, which gives ids of the usual
    // 24. The order and the text carry the same number, so a page can be recognised by its
    // content.
    for (int i = 0; i < 3; ++i)
        pages.append(QJsonObject{{QStringLiteral("_id"), QStringLiteral("65f0a1b2c3d4e5f60123450") + QString::number(i)},
                                 {QStringLiteral("order"), i},
                                 {QStringLiteral("content"), QStringLiteral("text %1").arg(i)},
                                 {QStringLiteral("story"), storyId}});
    control("POST", QStringLiteral("/data/") + user.id, QJsonObject{{QStringLiteral("pages"), pages}});

    // Skips 1 of the 3 pages with a limit of 10. That leaves two in the list, starting with "text
    // 1", while "total" still counts 3.
    const ApiResult<QJsonValue> result = awaitTask(api->page->getListByStorySync(storyId, 1, 10));
    ASSERT_TRUE(result.data);
    // The payload is the complete answer including its envelope, so the caller has to step through
    // "data" to reach the list.
    const QJsonObject data = result.data->toObject().value(QStringLiteral("data")).toObject();
    EXPECT_EQ(data.value(QStringLiteral("total")).toInt(), 3);
    const QJsonArray list = data.value(QStringLiteral("list")).toArray();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list.at(0).toObject().value(QStringLiteral("content")).toString(), QStringLiteral("text 1"));
}

// Ids go into paths only when they are well-formed; anything else is refused before
// a request is made, so that no value can reach another endpoint.
TEST_F(RestClientsTest, MalformedIdsAreRefusedBeforeAnyRequest)
{
    // With a user signed in, a refusal below cannot come from a missing token.
    seedUser();
    // The values are, in turn: empty, a path that climbs to another endpoint, upper-case digits,
    // 23 digits, 25 digits, and two with the right length of 24 but a slash or a question mark
    // among the digits. The last two show that a length check alone would not do.
    const QStringList badObjectIds = {QString(), QStringLiteral("../users/65f0a1b2c3d4e5f601234567"),
                                      QStringLiteral("65F0A1B2C3D4E5F601234567"), QStringLiteral("65f0a1b2c3d4e5f60123456"),
                                      QStringLiteral("65f0a1b2c3d4e5f6012345678"), QStringLiteral("65f0a1b2c3d4e5f6/1234567"),
                                      QStringLiteral("65f0a1b2c3d4e5f60123456?")};
    clearLog();
    for (const QString &id : badObjectIds) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_THROW(awaitTask(api->user->getDesktopSetting(id)), FormatError);
        EXPECT_THROW(awaitTask(api->user->updateSetting(id, DesktopSetting())), FormatError);
        EXPECT_THROW(awaitTask(api->user->checkImageQuotas(id)), FormatError);
        EXPECT_THROW(awaitTask(api->user->delete_(id, {}, {}, {})), FormatError);
        EXPECT_THROW(awaitTask(api->page->get(id)), FormatError);
        EXPECT_THROW(awaitTask(api->page->syncLocal(id, Page())), FormatError);
        EXPECT_THROW(awaitTask(api->page->getListByStorySync(id, 0, 10)), FormatError);
        EXPECT_THROW(awaitTask(api->card->getByTitle(id, QStringLiteral("t"))), FormatError);
    }
    // Marathon ids have a list of their own. It covers an empty value, path steps, a slash, a
    // space, percent escapes and a length of 65, and makes no claim that such an id must be 24
    // hexadecimal digits.
    for (const QString &id : {QString(), QStringLiteral(".."), QStringLiteral("a/b"), QStringLiteral("a b"),
                              QStringLiteral("%2e%2e"), QString(65, QLatin1Char('a'))}) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_THROW(awaitTask(api->writingMarathon->update(id, WritingMarathon())), FormatError);
    }
    // One check for both loops: the log was cleared before the first one, so a single request from
    // any of the calls would show here.
    EXPECT_TRUE(requests().isEmpty());
    EXPECT_TRUE(reports.isEmpty());
}

TEST_F(RestClientsTest, ErrorStatusesAreThrownAfterTheyWereReported)
{
    const SeededUser user = seedUser();
    struct Case {
        const char *name;
        QJsonObject answer;
        int status;
        QList<ErrorType> reported;
    };
    // A dropped connection brings no HTTP status, so the error carries 0. The drop is scripted
    // three times because Qt may repeat a request by itself, and the repeat must not meet a normal
    // answer.
    const QList<Case> cases = {
        {"401", QJsonObject{{QStringLiteral("status"), 401}, {QStringLiteral("body"), QStringLiteral("{}")}}, 401, {ErrorType::auth}},
        {"500", QJsonObject{{QStringLiteral("status"), 500}, {QStringLiteral("body"), QStringLiteral("oops")}}, 500, {ErrorType::common}},
        {"dropped", QJsonObject{{QStringLiteral("drop"), true}, {QStringLiteral("times"), 3}}, 0, {ErrorType::common}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        script(c.answer);
        // Caught by hand instead of with EXPECT_THROW because the status of the error is compared.
        // If nothing is thrown, the line after the call records the failure.
        try {
            awaitTask(api->card->getByTitle(user.id, QStringLiteral("t")));
            ADD_FAILURE() << "no error";
        } catch (const HttpError &error) {
            EXPECT_EQ(error.status(), c.status);
        }
        // Compares the whole list, so an error that was reported twice would fail as well as one
        // that was not reported.
        EXPECT_EQ(reportTypes(), c.reported);
        // Drops that were not used up would otherwise hit the next case or the final check.
        control("DELETE", QStringLiteral("/script"));
    }
    // Without a token the service itself answers 401.
    awaitTask(cookieJar->deleteAll());
    // The client takes its token from the cookie jar, which is why emptying the jar signs it out.
    // The reports of the last case are cleared so that the list below holds just the one from this
    // call.
    reports.clear();
    EXPECT_THROW(awaitTask(api->user->checkImageQuotas(user.id)), HttpError);
    EXPECT_EQ(reportTypes(), QList<ErrorType>{ErrorType::auth});
}

// ---- utility client -------------------------------------------------------------------

class UtilityClientTest : public RestFixture {
protected:
    // Writes the bytes below the test's data directory and returns the path. The file is closed
    // when the function ends, so the content is on disk before a client reads it. The check on
    // opening is not fatal because gtest's fatal checks cannot be used in a function that returns
    // a value.
    QString writeImage(const QByteArray &bytes, const QString &name = QStringLiteral("picture.png"))
    {
        const QString path = dataDir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // The token request, whose path also contains "/upload", does not count here: the first test
    // expects one entry after a token request and an upload.
    QList<LoggedRequest> uploads() { return requests(QStringLiteral("/upload")); }
};

TEST_F(UtilityClientTest, ImageUploadAsksForATokenAndPostsTheFileWithItsCustomVariable)
{
    const SeededUser user = seedUser();
    // Makes 3003 bytes. The byte 0x89 is not valid UTF-8 on its own, so a detour of the content
    // through text would change it and be noticed.
    const QByteArray image = QByteArray(3000, '\x89') + "PNG";
    const QString path = writeImage(image);
    // Starting at -1 tells "no progress was reported" apart from a reported 0. If the callback
    // were not called, both would stay equal at -1, and the check that the total exceeds the image
    // size would fail.
    qint64 mostDone = -1;
    qint64 mostTotal = -1;
    // The callback holds references to the two locals, which is sound because awaitTask does not
    // return before the upload has ended.
    const QString url = awaitTask(api->utility->uploadImageQiniu(user.id, path, [&](qint64 done, qint64 total) {
        mostDone = std::max(mostDone, done);
        mostTotal = std::max(mostTotal, total);
    }));

    const QList<LoggedRequest> tokenRequests = requests(QStringLiteral("/vendors/qiniu/upload/token"));
    ASSERT_EQ(tokenRequests.size(), 1);
    const QJsonObject tokenBody = tokenRequests.first().body.toObject();
    EXPECT_EQ(topLevelKeys(tokenRequests.first().rawBody),
              (QStringList{QStringLiteral("userId"), QStringLiteral("fileSize"), QStringLiteral("isDesktop"),
                           QStringLiteral("sign"), QStringLiteral("timestamp")}));
    // The size announced for the token is that of the file alone, 3003 here, not that of the form
    // that is posted later.
    EXPECT_EQ(tokenBody.value(QStringLiteral("fileSize")).toInteger(), image.size());
    EXPECT_EQ(tokenBody.value(QStringLiteral("isDesktop")), QJsonValue(true));

    const QList<LoggedRequest> posted = uploads();
    ASSERT_EQ(posted.size(), 1);
    const LoggedRequest &upload = posted.first();
    // The storage is no part of the service: no token, no cookie, no signature.
    EXPECT_FALSE(upload.hasHeader("authorization"));
    EXPECT_FALSE(upload.hasHeader("cookie"));
    EXPECT_FALSE(upload.rawBody.contains(QLatin1String("name=\"sign\"")));
    QStringList names;
    for (const QJsonValue &part : upload.parts)
        names.append(part.toObject().value(QStringLiteral("name")).toString());
    // The order counts too: the file comes last, and the lookup at index 2 below depends on it.
    EXPECT_EQ(names, (QStringList{QStringLiteral("token"), QStringLiteral("x:user"), QStringLiteral("file")}));
    const QJsonObject filePart = upload.parts.at(2).toObject();
    EXPECT_EQ(filePart.value(QStringLiteral("filename")).toString(), QStringLiteral("picture.png"));
    // The log delivers the file part in Base64, as raw bytes do not fit into JSON; it is decoded
    // before the comparison.
    EXPECT_EQ(QByteArray::fromBase64(filePart.value(QStringLiteral("base64")).toString().toLatin1()), image);

    const QJsonArray stored = control("GET", QStringLiteral("/uploads")).toArray();
    ASSERT_EQ(stored.size(), 1);
    // The address is the configured host directly followed by the object's key, with no separator
    // added in between.
    EXPECT_EQ(url, BuildConfig::current().imageHost + stored.at(0).toObject().value(QStringLiteral("key")).toString());
    // Progress counts the whole form, so the total is larger than the image: the other parts and
    // the boundaries add to it.
    EXPECT_GT(mostTotal, image.size());
    EXPECT_EQ(mostDone, mostTotal);
}

TEST_F(UtilityClientTest, ImageUploadFallsBackToTheEmptyAddress)
{
    const SeededUser user = seedUser();
    const QString path = writeImage("image bytes");
    struct Case {
        // reachesStorage tells on which side of the upload a case fails: false when the token step
        // already ends it, true when the file was sent and the storage's answer is the problem.
        const char *name;
        QJsonArray scripted;
        bool reachesStorage;
    };
    // Scripts are bound to a path so that each hits one of the two requests. With uploadPath the
    // token request still gets the service's normal answer, without which the storage would not be
    // reached.
    const QJsonObject tokenPath{{QStringLiteral("path"), QStringLiteral("/vendors/qiniu/upload/token")}};
    const QJsonObject uploadPath{{QStringLiteral("path"), QStringLiteral("/upload")}};
    const QList<Case> cases = {
        {"token refused",
         {QJsonObject{{QStringLiteral("match"), tokenPath},
                      {QStringLiteral("body"), QJsonObject{{QStringLiteral("success"), false}, {QStringLiteral("message"), QStringLiteral("quota")}}}}},
         false},
        {"token without hashId",
         {QJsonObject{{QStringLiteral("match"), tokenPath},
                      {QStringLiteral("body"), QJsonObject{{QStringLiteral("success"), true},
                                                           {QStringLiteral("data"), QJsonObject{{QStringLiteral("token"), QStringLiteral("t")}}}}}}},
         false},
        {"token data not an object",
         {QJsonObject{{QStringLiteral("match"), tokenPath},
                      {QStringLiteral("body"), QJsonObject{{QStringLiteral("success"), true}, {QStringLiteral("data"), QStringLiteral("t")}}}}},
         false},
        {"token request fails", {QJsonObject{{QStringLiteral("match"), tokenPath}, {QStringLiteral("status"), 500}}}, false},
        {"storage answers success false",
         {QJsonObject{{QStringLiteral("match"), uploadPath}, {QStringLiteral("body"), QJsonObject{{QStringLiteral("success"), false}}}}},
         true},
        {"storage error without a key",
         {QJsonObject{{QStringLiteral("match"), uploadPath}, {QStringLiteral("status"), 401}, {QStringLiteral("body"), QStringLiteral("{\"error\":\"bad token\"}")}}},
         true},
        {"storage connection dropped",
         {QJsonObject{{QStringLiteral("match"), uploadPath}, {QStringLiteral("drop"), true}, {QStringLiteral("times"), 3}}},
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clearLog();
        script(c.scripted);
        EXPECT_EQ(awaitTask(api->utility->uploadImageQiniu(user.id, path)), QString());
        // Qt may send a request once more when the connection closed without an answer.
        EXPECT_EQ(uploads().isEmpty(), !c.reachesStorage);
        // Removes what is left of a script, for example unused repeats of a dropped connection,
        // before the next case adds its own.
        control("DELETE", QStringLiteral("/script"));
    }

    clearLog();
    // An empty user id and a missing file end the upload before the token is asked for, which the
    // empty log below confirms.
    EXPECT_EQ(awaitTask(api->utility->uploadImageQiniu(QString(), path)), QString());
    EXPECT_EQ(awaitTask(api->utility->uploadImageQiniu(user.id, dataDir.filePath(QStringLiteral("missing.png")))), QString());
    EXPECT_TRUE(requests().isEmpty());
}

// A storage error that names the object holding the same content gives that object's
// address: the first "key" member counts, in any letter case.
TEST_F(UtilityClientTest, StorageErrorNamingAKeyGivesThatObjectsAddress)
{
    const SeededUser user = seedUser();
    const QString path = writeImage("same content");
    const QString first = awaitTask(api->utility->uploadImageQiniu(user.id, path));
    // Without this check two failed uploads would both give an empty string and the comparison
    // below would pass.
    ASSERT_FALSE(first.isEmpty());
    // The service stores one object per content: the second upload is refused with its key.
    EXPECT_EQ(awaitTask(api->utility->uploadImageQiniu(user.id, path)), first);

    const QString host = BuildConfig::current().imageHost;
    // The last two rows limit the match. A space after the colon is equal JSON but gives no
    // address, so the member must be written without one, and an empty key must not lead to the
    // bare host. A line break before the member does no harm.
    const QList<std::pair<QString, QString>> cases = {
        {QStringLiteral("{\"error\":\"file exists\",\"KEY\":\"abc/def.png\"}"), host + QStringLiteral("abc/def.png")},
        {QStringLiteral("{\"key\":\"one\",\"Key\":\"two\"}"), host + QStringLiteral("one")},
        {QStringLiteral("{\"error\":\"x\",\n\"key\":\"line2\"}"), host + QStringLiteral("line2")},
        {QStringLiteral("{\"key\": \"spaced\"}"), QString()},
        {QStringLiteral("{\"key\":\"\"}"), QString()},
    };
    for (const auto &[body, expected] : cases) {
        SCOPED_TRACE(body.toStdString());
        // Replaces the service's own refusal of this repeated content, which would name the key of
        // the first upload and give its address. The path match leaves the token request alone.
        script(QJsonObject{{QStringLiteral("match"), QJsonObject{{QStringLiteral("path"), QStringLiteral("/upload")}}},
                           {QStringLiteral("status"), 614},
                           {QStringLiteral("body"), body}});
        EXPECT_EQ(awaitTask(api->utility->uploadImageQiniu(user.id, path)), expected);
    }
}

TEST_F(UtilityClientTest, UpdateCheckAndTextRecognitionUnwrapTheEnvelope)
{
    const SeededUser user = seedUser();
    // The Chinese text checks that characters outside ASCII pass through unchanged; the recognised
    // text further down does the same together with a line break.
    control("POST", QStringLiteral("/update"),
            QJsonObject{{QStringLiteral("version"), QStringLiteral("2.1.0")},
                        {QStringLiteral("updateContentCN"), QStringLiteral("修复")},
                        {QStringLiteral("updateContentEN"), QStringLiteral("Fixes")},
                        {QStringLiteral("windowsDownloadUrl"), QStringLiteral("https://example.org/setup.exe")}});
    const QVariantMap update = awaitTask(api->utility->checkUpdate()).toMap();
    EXPECT_EQ(update.value(QStringLiteral("version")).toString(), QStringLiteral("2.1.0"));
    EXPECT_EQ(update.value(QStringLiteral("updateContentCN")).toString(), QStringLiteral("修复"));

    control("POST", QStringLiteral("/update"), QJsonValue::Null);
    const DynamicValue none = awaitTask(api->utility->checkUpdate());
    EXPECT_TRUE(none.toMap().isEmpty());
    // toMap() gives an empty map for an invalid value as well, so the type is checked too: without
    // an update the caller gets a real, empty map.
    EXPECT_EQ(none.typeId(), QMetaType::QVariantMap);

    control("POST", QStringLiteral("/ocr"), QJsonObject{{QStringLiteral("text"), QStringLiteral("第一行\nline two")}});
    EXPECT_EQ(awaitTask(api->utility->ocr(user.id, QStringLiteral("aGVsbG8="))), QStringLiteral("第一行\nline two"));
    // The image reaches the service exactly as it was passed in, still in Base64.
    EXPECT_EQ(lastRequest().body.toObject().value(QStringLiteral("image")).toString(), QStringLiteral("aGVsbG8="));
    // The service refuses what is no Base64 image.
    EXPECT_EQ(awaitTask(api->utility->ocr(user.id, QStringLiteral("not base64!"))), QString());
    script(QJsonObject{{QStringLiteral("body"), QJsonObject{{QStringLiteral("success"), true}, {QStringLiteral("data"), 42}}}});
    // A refusal gives an empty string, as above, but a success whose data is a number breaks the
    // expected form and throws.
    EXPECT_THROW(awaitTask(api->utility->ocr(user.id, QStringLiteral("aGVsbG8="))), FormatError);
    EXPECT_TRUE(reports.isEmpty());
}

TEST_F(UtilityClientTest, DownloadWritesOnlyACompleteAnswerToTheGivenPath)
{
    // The length 13 is given explicitly, 10 characters of text plus three control bytes, since the
    // zero byte would otherwise end the content early. It also shows that the file is handled as
    // binary data.
    control("POST", QStringLiteral("/files"),
            QJsonObject{{QStringLiteral("path"), QStringLiteral("/fonts/Serif-Regular.ttf")},
                        {QStringLiteral("base64"), QString::fromLatin1(QByteArray("font bytes\0\1\2", 13).toBase64())}});
    // The test does not create the fonts directory itself, so the download has to cope with a
    // target in a subdirectory.
    const QString target = dataDir.filePath(QStringLiteral("fonts/Serif-Regular.ttf"));
    const QString fontUrl = server.baseUrl() + QStringLiteral("/fonts/Serif-Regular.ttf");

    const std::optional<HttpResponse> done = awaitTask(api->utility->download(fontUrl, target));
    ASSERT_TRUE(done);
    EXPECT_EQ(done->status, 200);
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("font bytes\0\1\2", 13));
    // Closed so that the loop below can open the same QFile object again; opening one that is
    // already open fails.
    written.close();

    struct Case {
        const char *name;
        QJsonObject scripted;
    };
    // The "cut off" row is the subtle one: the status 200 has arrived, but the connection ends
    // after 100 of 4000 bytes. The status alone must not count as a finished download.
    const QList<Case> failures = {
        {"not found", QJsonObject{{QStringLiteral("status"), 404}, {QStringLiteral("body"), QStringLiteral("gone")}}},
        {"cut off", QJsonObject{{QStringLiteral("status"), 200}, {QStringLiteral("body"), QString(4000, QLatin1Char('x'))},
                                {QStringLiteral("dropAfterBytes"), 100}, {QStringLiteral("times"), 5}}},
        {"dropped", QJsonObject{{QStringLiteral("drop"), true}, {QStringLiteral("times"), 3}}},
    };
    for (const Case &c : failures) {
        SCOPED_TRACE(c.name);
        // The case name becomes the file name, so "cut off" writes to sound/cut_off.mp3. With a
        // path per case, a file left by one of them cannot affect the check of another.
        const QString fresh = dataDir.filePath(QStringLiteral("sound/%1.mp3").arg(QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('_'))));
        script(c.scripted);
        EXPECT_FALSE(awaitTask(api->utility->download(server.baseUrl() + QStringLiteral("/sound/rain.mp3"), fresh)));
        EXPECT_FALSE(QFile::exists(fresh));
        // The same failure is scripted again below, so what remains of the first run is removed to
        // give both runs the same start.
        control("DELETE", QStringLiteral("/script"));
        // An earlier file at the path stays as it was.
        script(c.scripted);
        // This address delivered the file before; the script now makes it fail, which tests the
        // case where the target already exists.
        EXPECT_FALSE(awaitTask(api->utility->download(fontUrl, target)));
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll(), QByteArray("font bytes\0\1\2", 13));
        written.close();
        control("DELETE", QStringLiteral("/script"));
    }
    // Hidden files are listed too, so that a partial file under a temporary name starting with a
    // dot would be found.
    const QStringList leftovers = QDir(dataDir.filePath(QStringLiteral("fonts"))).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(leftovers, QStringList{QStringLiteral("Serif-Regular.ttf")});

    // Only web addresses are fetched.
    clearLog();
    for (const QString &address : {QStringLiteral("file:///etc/hostname"), QStringLiteral("not an address"), QString()})
        EXPECT_FALSE(awaitTask(api->utility->download(address, dataDir.filePath(QStringLiteral("x")))));
    EXPECT_TRUE(requests().isEmpty());
}

TEST_F(UtilityClientTest, DownloadFollowsARedirectToTheFile)
{
    control("POST", QStringLiteral("/files"),
            QJsonObject{{QStringLiteral("path"), QStringLiteral("/sound/rain.mp3")}, {QStringLiteral("text"), QStringLiteral("rain")}});
    // The location is relative, so it has to be resolved against the address of the request. The
    // script is bound to the old path and leaves the second request to the service.
    script(QJsonObject{{QStringLiteral("match"), QJsonObject{{QStringLiteral("path"), QStringLiteral("/sound/old-rain.mp3")}}},
                       {QStringLiteral("status"), 302},
                       {QStringLiteral("headers"), QJsonObject{{QStringLiteral("location"), QStringLiteral("/sound/rain.mp3")}}}});
    // The name and directory on disk come from this argument, not from either of the two
    // addresses.
    const QString target = dataDir.filePath(QStringLiteral("white_noises/rain.mp3"));
    ASSERT_TRUE(awaitTask(api->utility->download(server.baseUrl() + QStringLiteral("/sound/old-rain.mp3"), target)));
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The content must be that of the final file, not the body of the redirect answer.
    EXPECT_EQ(file.readAll(), QByteArray("rain"));
}
