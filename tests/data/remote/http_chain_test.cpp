// The HTTP client with the chain that ApiDataSource installs, against the local test
// service: report order, signing on the wire, token and cookie scope, redirects.
#include "core/platform/crash_reporter.h"
#include "core/utils/build_config.h"
#include "core/utils/errors.h"
#include "core/utils/helper.h"
#include "core/utils/logger.h"
#include "data/datasources/remote/api_data_source.h"
#include "data/datasources/remote/api_response_model.h"
#include "data/datasources/remote/http_client.h"
#include "data/datasources/remote/persistent_cookie_jar.h"
#include "data/datasources/remote/signature.h"
#include "fakes/fake_credential_store.h"
#include "support/async.h"
#include "support/platform_fixture.h"
#include "support/test_server.h"
#include "support/test_server_control.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include "support/text.h"

namespace {

// The switch has no default branch; a value outside the three enumerators falls through to "?".
const char *typeName(ErrorType t)
{
    switch (t) {
    case ErrorType::common: return "common";
    case ErrorType::network: return "network";
    case ErrorType::auth: return "auth";
    }
    return "?";
}

// Turns the types into one text, so that a failed comparison prints names. {network, common}
// becomes "[network, common]" and an empty list "[]"; the order counts in the comparison.
std::string typeList(const QList<ErrorType> &types)
{
    std::string out;
    for (ErrorType t : types)
        out += std::string(out.empty() ? "" : ", ") + typeName(t);
    return "[" + out + "]";
}

// Runs the client against one service that is reachable under two origins, url() and
// otherOrigin(). Both lead to the same request log and the same scripted answers, so a test can
// see what crossed from one origin to the other.
class HttpChain : public PlatformFixture {
protected:
    void SetUp() override
    {
        PlatformFixture::SetUp();
        ASSERT_TRUE(server.isRunning()) << server.errors().toStdString();
        saved = BuildConfig::current();
        // The service verifies signatures, so the client has to sign with the key this server
        // instance uses.
        BuildConfig::current().signingKey = server.signingKey();
        BuildConfig::current().apiBaseUrl = server.baseUrl();
        startClient();
    }
    void TearDown() override
    {
        // The data source goes first, while the configuration it was built under is still in
        // place.
        api.reset();
        BuildConfig::current() = saved;
        PlatformFixture::TearDown();
    }

    // A new client over the same credential store: what a restart of the program sees.
    void startClient()
    {
        // The old data source is released before its jar and client are replaced. The new jar gets
        // the same credential store and data folder, so it can only know what the old one had
        // saved.
        api.reset();
        jar = std::make_shared<PersistentCookieJar>(credentials, dataDir.path());
        http = std::make_shared<HttpClient>();
        api = std::make_unique<ApiDataSource>(http, jar, [this](FailurePtr f) { reports.append(f); },
                                              server.baseUrl());
    }

    QUrl url(const QString &path) const { return QUrl(server.baseUrl() + path); }
    // The same service under another origin: another loopback address, the same port.
    // (Not "localhost": the cookie jar's own host match would keep cookies from it.)
    QUrl otherOrigin(const QString &path) const
    {
        // The path is appended after arg() has run, so a percent sign in it is not taken for a
        // placeholder.
        return QUrl(QStringLiteral("http://127.0.0.2:%1").arg(server.port()) + path);
    }

    QList<ErrorType> reportTypes() const
    {
        QList<ErrorType> types;
        for (const auto &f : reports)
            types.append(f->type);
        return types;
    }

    // Signs in "ann" for real; returns her token and id.
    std::pair<QString, QString> signIn()
    {
        const QJsonObject created = control.createUser(
            QJsonObject{{QStringLiteral("username"), QStringLiteral("ann")}, {QStringLiteral("password"), QStringLiteral("pw")}});
        // The account is created with the plain password, but the login sends its HMAC-SHA1, as
        // the client does on the wire. The login's answer also leaves the access token cookie in
        // the jar, which later requests of a test depend on.
        const HttpResponse answer = awaitTask(http->post(
            url(s(u"/users/login")),
            OrderedJsonObject{{s(u"username"), s(u"ann")}, {s(u"password"), Helper::hmacSha1(s(u"pw"))}}));
        // A refused login can still be an HTTP success with a failure envelope, so the envelope
        // has to be checked and not just the absence of an exception.
        EXPECT_TRUE(ApiEnvelope::read(answer.data).success) << answer.body.toStdString();
        return {answer.data[QStringLiteral("data")][QStringLiteral("token")].toString(),
                created[QStringLiteral("user")][QStringLiteral("_id")].toString()};
    }

    // Returns an empty object when nothing was logged for the path. Lookups in it give undefined
    // values, so a caller's comparison fails instead of crashing.
    QJsonObject lastRequest(const QString &path)
    {
        const QJsonArray log = control.requests(path);
        return log.isEmpty() ? QJsonObject() : log.last().toObject();
    }

    // The second listening address is what makes otherOrigin() reachable.
    TestServer server{QStringList{QStringLiteral("--also-listen"), QStringLiteral("127.0.0.2")}};
    TestServerControl control{server};
    BuildConfig saved;
    QTemporaryDir dataDir;
    std::shared_ptr<FakeCredentialStore> credentials = std::make_shared<FakeCredentialStore>();
    std::shared_ptr<PersistentCookieJar> jar;
    std::shared_ptr<HttpClient> http;
    std::unique_ptr<ApiDataSource> api;
    QList<FailurePtr> reports;
};

// Being offline puts a network report in front of the one that classifies the failure: auth for a
// 401, common for the rest. The error thrown to the caller has the same status whether online or
// offline.
TEST_F(HttpChain, ReportsEachFailureInTheOrderOfTheChain)
{
    struct Case {
        const char *name;
        bool online;
        QJsonObject answer;            // scripted; empty: ask a port where nothing listens
        QList<ErrorType> reports;
        int status;                    // of the HttpError the caller gets
    };
    const QJsonObject serverError{{"status", 500}, {"body", QJsonObject{{"success", false}}}};
    const QJsonObject unauthorized{{"status", 401}, {"body", QJsonObject{{"success", false}}}};
    // Qt itself sends a GET again (twice) when the connection closes before the whole
    // answer arrived; every attempt is dropped or cut short here.
    const QJsonObject dropped{{"drop", true}, {"times", 5}};
    // Status 0 stands for a request without a complete answer. In the redirect case the first
    // request and five followed redirects use up six 302 answers; the sixth is not followed and
    // reaches the caller as an error with status 302.
    const QList<Case> cases = {
        {"500 online", true, serverError, {ErrorType::common}, 500},
        {"500 offline", false, serverError, {ErrorType::network, ErrorType::common}, 500},
        {"401 online", true, unauthorized, {ErrorType::auth}, 401},
        {"401 offline", false, unauthorized, {ErrorType::network, ErrorType::auth}, 401},
        {"404 with an HTML body", true,
         QJsonObject{{"status", 404}, {"body", "<html>gone</html>"}, {"headers", QJsonObject{{"Content-Type", "text/html"}}}},
         {ErrorType::common}, 404},
        {"dropped connection", true, dropped, {ErrorType::common}, 0},
        {"dropped connection offline", false, dropped, {ErrorType::network, ErrorType::common}, 0},
        {"answer cut short", true,
         QJsonObject{{"status", 200}, {"body", R"({"success":true,"data":{}})"}, {"dropAfterBytes", 6}, {"times", 5}},
         {ErrorType::common}, 0},
        {"redirected more than five times", true,
         QJsonObject{{"status", 302}, {"headers", QJsonObject{{"Location", "/again"}}}, {"times", 6}}, {ErrorType::common}, 302},
        {"nothing listens", true, {}, {ErrorType::common}, 0},
        {"nothing listens offline", false, {}, {ErrorType::network, ErrorType::common}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        // Qt makes at most three attempts at a dropped GET, so some of the five scripted drops are
        // left over. Without clearing they would answer the next case.
        control.clearScript();
        connectivity->setConnected(c.online);
        // Nothing listens: a client whose service address has nothing behind it.
        const QString base = c.answer.isEmpty() ? QStringLiteral("http://127.0.0.1:1") : server.baseUrl();
        // Each case has its own client because the service address is fixed when ApiDataSource is
        // constructed. The data source is declared second and is therefore destroyed before the
        // client it was attached to.
        auto client = std::make_shared<HttpClient>();
        ApiDataSource chained(client, jar, [this](FailurePtr f) { reports.append(f); }, base);
        if (!c.answer.isEmpty())
            control.script(c.answer);

        // Starts at -1 so that a request that does not fail is told apart from the expected status
        // 0.
        int status = -1;
        QByteArray body;
        try {
            awaitTask(client->get(QUrl(base + s(u"/utilities/check-desktop-update"))));
        } catch (const HttpError &e) {
            status = e.status();
            body = e.body();
        }
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(typeList(reportTypes()), typeList(c.reports));
        for (const auto &f : reports) {
            // Every report carries the error the caller gets, and nothing of its own.
            EXPECT_EQ(f->message, QString());
            EXPECT_EQ(f->errorCode, 0);
            try {
                // The report holds the error as an exception pointer, so its type and content can
                // only be inspected by throwing it again.
                std::rethrow_exception(f->error);
            } catch (const HttpError &e) {
                EXPECT_EQ(e.status(), c.status);
                EXPECT_EQ(e.body(), body);
            } catch (...) {
                ADD_FAILURE() << "the report carries another error";
            }
        }
        // A body that is not JSON must reach the caller byte for byte, even on an error answer.
        if (c.status == 404) {
            EXPECT_EQ(body, QByteArray("<html>gone</html>"));
        }
    }
}

// Unlike the GET in the previous test, a request with a body may already have taken effect when
// the connection drops, so it must reach the service exactly once.
TEST_F(HttpChain, ABodyIsNeverSentTwiceWhenTheConnectionDrops)
{
    const QString path = dataDir.filePath(s(u"upload.bin"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(1000, 'u'));
    file.close();
    struct Case {
        const char *name;
        // Held as a function so that the request starts only when the loop calls it, after the log
        // has been cleared and the drop scripted.
        std::function<QCoro::Task<HttpResponse>()> send;
        QList<ErrorType> reports;
    };
    const QList<Case> cases = {
        {"POST", [&] { return http->post(url(s(u"/once")), OrderedJsonObject{{s(u"a"), 1}}); }, {ErrorType::common}},
        {"PUT", [&] { return http->put(url(s(u"/once")), OrderedJsonObject{{s(u"a"), 1}}); }, {ErrorType::common}},
        {"DELETE with a body", [&] { return http->delete_(url(s(u"/once")), OrderedJsonObject{{s(u"a"), 1}}); },
         {ErrorType::common}},
        {"upload", [&] {
             // The last argument keeps the upload outside the chain. It fails with status 0 like
             // the others, but nothing is reported.
             return http->upload(url(s(u"/once")), HttpMultipartBody{{HttpFormPart{.name = s(u"file"), .filePath = path}}},
                                 {}, false);
         }, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        control.clearScript();
        control.clearRequests();
        // More drops are scripted than one request needs, so a repeated attempt would be dropped
        // too and would raise the log count to two.
        control.script(QJsonObject{{"drop", true}, {"times", 5}});
        int status = -1;
        try {
            awaitTask(c.send());
        } catch (const HttpError &e) {
            status = e.status();
        }
        EXPECT_EQ(status, 0);
        EXPECT_EQ(control.requests(s(u"/once")).size(), 1);
        EXPECT_EQ(typeList(reportTypes()), typeList(c.reports));
    }
}

// The chain judges by the HTTP status alone. Whether the body is a usable envelope is decided
// later, when ApiResponseModel reads it.
TEST_F(HttpChain, AnswersInsideTwoHundredsAreNeverReportedEvenWhenUnreadable)
{
    struct Case {
        const char *name;
        QJsonObject answer;
        bool readable;
    };
    const QList<Case> cases = {
        {"HTML body", QJsonObject{{"status", 200}, {"body", "<html>hi</html>"}, {"headers", QJsonObject{{"Content-Type", "text/html"}}}}, false},
        {"empty body", QJsonObject{{"status", 204}}, false},
        {"success of the wrong type", QJsonObject{{"body", QJsonObject{{"success", "yes"}}}}, false},
        {"error code as text", QJsonObject{{"body", QJsonObject{{"success", false}, {"errorCode", "7"}}}}, false},
        {"failure envelope", QJsonObject{{"body", QJsonObject{{"success", false}, {"message", "no"}, {"errorCode", 7}}}}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        control.script(c.answer);
        const HttpResponse answer = awaitTask(http->get(url(s(u"/utilities/check-desktop-update"))));
        if (c.readable) {
            // A well-formed failure envelope is converted into a failure object with the service's
            // message and code, without an exception.
            const auto result = ApiResponseModel<void>::fromHttpResponse(ApiResult<void>{answer});
            EXPECT_FALSE(result.success);
            ASSERT_TRUE(result.failure);
            EXPECT_EQ(result.failure->message, s(u"no"));
            EXPECT_EQ(result.failure->errorCode, 7);
            EXPECT_EQ(result.failure->type, ErrorType::common);
        } else {
            // The request above has already returned normally; it is the conversion that throws,
            // so the error callback has no part in it.
            EXPECT_THROW(ApiResponseModel<void>::fromHttpResponse(ApiResult<void>{answer}), FormatError);
        }
        EXPECT_TRUE(reports.isEmpty());
    }
}

TEST_F(HttpChain, SignsEveryBodyButGetsOnTheWire)
{
    // The service checks each signature: a bad one is answered with error code 40003.
    const HttpResponse login = awaitTask(
        http->post(url(s(u"/users/login")), OrderedJsonObject{{s(u"username"), s(u"nobody")}, {s(u"password"), s(u"")}}));
    // Any code other than 40003 means that the signature was accepted. Here the login itself is
    // refused, because the user does not exist.
    EXPECT_EQ(ApiEnvelope::read(login.data).errorCode, 10001) << login.body.toStdString();
    const QJsonObject sent = lastRequest(s(u"/users/login"));
    const QByteArray raw = sent[QStringLiteral("rawBody")].toString().toUtf8();
    // The raw text is compared because QJsonObject sorts its keys and would hide the order. The
    // fields must be sent in the order they were given, with the signature after them.
    EXPECT_TRUE(raw.startsWith(R"({"username":"nobody","password":"","sign":")")) << raw.toStdString();
    EXPECT_TRUE(sent[QStringLiteral("headers")][QStringLiteral("content-type")].toString().startsWith(s(u"application/json")));

    struct Case {
        QByteArray method;
        bool signedBody;
    };
    for (const Case &c : {Case{"POST", true}, Case{"PUT", true}, Case{"DELETE", true}, Case{"GET", false}}) {
        SCOPED_TRACE(c.method.toStdString());
        control.clearRequests();
        HttpRequest request{.method = c.method, .url = url(s(u"/nowhere?skip=20&limit=10"))};
        // The keys are deliberately not in alphabetical order, and the value has slashes, a colon
        // and a space. Client and service must derive the same text from them, or the answer is
        // the signature error and not a 404.
        if (c.method != "GET")
            request.body = OrderedJsonObject{{s(u"b"), 1}, {s(u"a"), s(u"https://x.y/a b")}};
        int status = 0;
        try {
            awaitTask(http->send(request));
        } catch (const HttpError &e) {
            status = e.status();
        }
        // Past the signature check, the unknown path is a 404.
        EXPECT_EQ(status, 404);
        // The log is searched by the bare path; the query is logged apart from it, which shows
        // that signing leaves the address parameters alone.
        const QJsonObject logged = lastRequest(s(u"/nowhere"));
        EXPECT_EQ(logged[QStringLiteral("query")].toObject(),
                  (QJsonObject{{QStringLiteral("skip"), QStringLiteral("20")}, {QStringLiteral("limit"), QStringLiteral("10")}}));
        const QJsonObject body = logged[QStringLiteral("body")].toObject();
        EXPECT_EQ(body.contains(QStringLiteral("sign")), c.signedBody);
        EXPECT_EQ(body.contains(QStringLiteral("timestamp")), c.signedBody);
        if (c.signedBody) {
            // The four keys are b, a, sign and timestamp, so signing adds exactly two.
            EXPECT_EQ(body.keys().size(), 4);
        }
    }

    // Without a body of its own the request gets one holding only the signature, sent
    // form-encoded and without a content type, because the content type was chosen
    // before the signing.
    control.clearRequests();
    // The path is unknown to the service, so the call ends in an error; what matters is the
    // request that was logged.
    EXPECT_THROW(awaitTask(http->post(url(s(u"/nowhere")))), HttpError);
    const QJsonObject bare = lastRequest(s(u"/nowhere"));
    const QString rawBare = bare[QStringLiteral("rawBody")].toString();
    // Signs an absent body again to get the expected values. The comparison holds only if both
    // signings see the same timestamp.
    const OrderedJsonObject expected = Signature::sign(std::nullopt);
    EXPECT_EQ(rawBare, s(u"sign=") + expected.value(s(u"sign")).toString() + s(u"&timestamp=") +
                           expected.value(s(u"timestamp")).toString());
    EXPECT_FALSE(bare[QStringLiteral("headers")].toObject().contains(QStringLiteral("content-type")));
}

TEST_F(HttpChain, TokenAndCookiesGoOnlyToTheServiceOrigin)
{
    const auto [token, userId] = signIn();
    ASSERT_FALSE(token.isEmpty());
    control.addFile(s(u"/fonts/Lora-Regular.ttf"), QByteArray("font bytes"));
    // The answers are tied to paths, so the requests in between that match neither path are served
    // normally and do not use them up.
    control.script(QJsonArray{
        QJsonObject{{"match", QJsonObject{{"path", "/away"}}}, {"status", 302},
                    {"headers", QJsonObject{{"Location", otherOrigin(s(u"/fonts/Lora-Regular.ttf")).toString()}}}},
        QJsonObject{{"match", QJsonObject{{"path", "/home"}}}, {"status", 307},
                    {"headers", QJsonObject{{"Location", s(u"/users/") + userId + s(u"/desktop-setting")}}}},
    });
    // Removes the login from the log, so the positions below count from the first request of the
    // test proper.
    control.clearRequests();

    awaitTask(http->get(url(s(u"/users/") + userId + s(u"/desktop-setting"))));
    awaitTask(http->get(otherOrigin(s(u"/fonts/Lora-Regular.ttf"))));
    // Asks for raw bytes, because the redirect ends at a font file and not at JSON.
    const HttpResponse away = awaitTask(http->get(url(s(u"/away")), HttpResponseType::bytes));
    const HttpResponse home = awaitTask(http->get(url(s(u"/home"))));
    EXPECT_EQ(away.body, QByteArray("font bytes"));
    EXPECT_EQ(away.redirects.size(), 1);
    EXPECT_EQ(home.status, 200);

    const QJsonArray log = control.requests();
    // Four calls make six requests, because /away and /home each add the request to their redirect
    // target.
    ASSERT_EQ(log.size(), 6);
    const QString bearer = s(u"Bearer ") + token;
    struct Expect {
        QString path;
        bool credentials;
    };
    const QList<Expect> expected = {
        {s(u"/users/") + userId + s(u"/desktop-setting"), true},
        {s(u"/fonts/Lora-Regular.ttf"), false}, // another origin
        {s(u"/away"), true},
        {s(u"/fonts/Lora-Regular.ttf"), false}, // redirected to another origin
        {s(u"/home"), true},
        {s(u"/users/") + userId + s(u"/desktop-setting"), true}, // redirected within the origin
    };
    // Compares position by position, since the same path occurs twice and only its place in the
    // log tells the direct request from the redirected one.
    for (int i = 0; i < log.size(); ++i) {
        const QJsonObject r = log[i].toObject();
        const QJsonObject headers = r[QStringLiteral("headers")].toObject();
        SCOPED_TRACE(std::to_string(i) + " " + r[QStringLiteral("path")].toString().toStdString());
        EXPECT_EQ(r[QStringLiteral("path")].toString(), expected[i].path);
        if (expected[i].credentials) {
            EXPECT_EQ(headers[QStringLiteral("authorization")].toString(), bearer);
            EXPECT_EQ(headers[QStringLiteral("cookie")].toString(), s(u"accessToken=") + token);
        } else {
            EXPECT_FALSE(headers.contains(QStringLiteral("authorization")));
            EXPECT_FALSE(headers.contains(QStringLiteral("cookie")));
        }
    }
}

TEST_F(HttpChain, CookiesNeitherGoToNorComeFromAnotherOrigin)
{
    const auto [token, userId] = signIn();
    Q_UNUSED(userId);
    // Asks the jar directly, past the chain. This separates what is stored for an address from
    // what is actually sent there.
    const auto cookieNames = [this](const QUrl &address) {
        QStringList names;
        for (const QNetworkCookie &c : awaitTask(jar->loadForRequest(address)))
            names.append(QString::fromLatin1(c.name()));
        return names;
    };
    // Expects exactly one logged request and returns its cookie header, or an empty string if
    // there was none.
    const auto cookieSent = [](const QJsonArray &log) {
        EXPECT_EQ(log.size(), 1);
        return log.isEmpty() ? QString() : log.last()[QStringLiteral("headers")][QStringLiteral("cookie")].toString();
    };

    // The same host on another port: the jar would match its cookies by host alone.
    TestServer otherPort;
    ASSERT_TRUE(otherPort.isRunning()) << otherPort.errors().toStdString();
    TestServerControl otherControl{otherPort};
    otherControl.addFile(s(u"/fonts/Lora-Regular.ttf"), QByteArray("font"));
    const QUrl sameHostOtherPort(otherPort.baseUrl() + s(u"/fonts/Lora-Regular.ttf"));
    // Without this the check below would prove nothing: the jar does offer the token for this
    // address, so its absence on the wire is the chain's doing.
    ASSERT_EQ(cookieNames(sameHostOtherPort), QStringList{s(u"accessToken")});
    awaitTask(http->get(sameHostOtherPort, HttpResponseType::bytes));
    EXPECT_EQ(cookieSent(otherControl.requests(s(u"/fonts/Lora-Regular.ttf"))), QString());

    // Another host setting a cookie: not stored, so not sent back to it either.
    control.addFile(s(u"/fonts/Other-Regular.ttf"), QByteArray("font"));
    // The answer carries a cookie from the other origin. The jar is checked first, then a second
    // request shows that nothing is sent back.
    control.script(QJsonObject{{"match", QJsonObject{{"path", "/fonts/Other-Regular.ttf"}}},
                               {"headers", QJsonObject{{"Set-Cookie", "elsewhere=1; Path=/"}}},
                               {"body", "font"}});
    awaitTask(http->get(otherOrigin(s(u"/fonts/Other-Regular.ttf")), HttpResponseType::bytes));
    EXPECT_EQ(cookieNames(otherOrigin(s(u"/"))), QStringList());
    control.clearRequests();
    awaitTask(http->get(otherOrigin(s(u"/fonts/Other-Regular.ttf")), HttpResponseType::bytes));
    EXPECT_EQ(cookieSent(control.requests(s(u"/fonts/Other-Regular.ttf"))), QString());

    // A cookie the jar holds for another host (cookie files of an earlier version kept
    // every host's) is not sent there by the service's client.
    awaitTask(jar->saveFromResponse(otherOrigin(s(u"/")), {QByteArray("legacy=1; Path=/")}));
    // Makes sure the cookie really is in the jar, so that its absence from the request below comes
    // from the origin check.
    ASSERT_EQ(cookieNames(otherOrigin(s(u"/"))), QStringList{s(u"legacy")});
    control.clearRequests();
    awaitTask(http->get(otherOrigin(s(u"/fonts/Other-Regular.ttf")), HttpResponseType::bytes));
    EXPECT_EQ(cookieSent(control.requests(s(u"/fonts/Other-Regular.ttf"))), QString());
    // ... while the service itself still gets its own.
    control.clearRequests();
    control.script(QJsonObject{{"body", QJsonObject{{"success", true}}}});
    awaitTask(http->get(url(s(u"/mine"))));
    // Comparing the whole header also shows that the other host's cookie does not leak into
    // requests to the service.
    EXPECT_EQ(cookieSent(control.requests(s(u"/mine"))), s(u"accessToken=") + token);
}

TEST_F(HttpChain, FailuresOfOtherHostsAreNeverReported)
{
    signIn();
    const QString path = dataDir.filePath(s(u"picture.png"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(100, 'p'));
    file.close();
    struct Case {
        const char *name;
        bool online;
        QJsonObject answer;
        std::function<QCoro::Task<HttpResponse>()> send;
    };
    // Returns a function that starts the download when called. It keeps only the pointer to the
    // path, which is sound because the callers pass string literals.
    const auto download = [this](const char16_t *p) {
        return [this, p] { return http->download(otherOrigin(s(p)), dataDir.filePath(s(u"got.bin"))); };
    };
    const QList<Case> cases = {
        {"401 from the font host", true, QJsonObject{{"status", 401}}, download(u"/fonts/Lora-Regular.ttf")},
        {"401 from the font host offline", false, QJsonObject{{"status", 401}}, download(u"/fonts/Lora-Regular.ttf")},
        {"404 from the sound host", true, QJsonObject{{"status", 404}}, download(u"/sound/rain.mp3")},
        {"500 from the sound host offline", false, QJsonObject{{"status", 500}}, download(u"/sound/rain.mp3")},
        {"dropped by the font host", true, QJsonObject{{"drop", true}, {"times", 5}}, download(u"/fonts/Lora-Regular.ttf")},
        {"401 from the object store", true, QJsonObject{{"status", 401}},
         [&] {
             return http->upload(otherOrigin(s(u"/upload")),
                                 HttpMultipartBody{{HttpFormPart{.name = s(u"file"), .filePath = path}}}, {}, false);
         }},
        {"the service redirects to a host that answers 401", true,
         QJsonObject{}, [this] { return http->get(url(s(u"/moved"))); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        control.clearScript();
        connectivity->setConnected(c.online);
        // An empty answer marks the redirect case. It needs two scripted answers: a 302 from the
        // service and a 401 from the address it points to.
        if (c.answer.isEmpty()) {
            control.script(QJsonArray{
                QJsonObject{{"match", QJsonObject{{"path", "/moved"}}}, {"status", 302},
                            {"headers", QJsonObject{{"Location", otherOrigin(s(u"/fonts/Gone-Regular.ttf")).toString()}}}},
                QJsonObject{{"match", QJsonObject{{"path", "/fonts/Gone-Regular.ttf"}}}, {"status", 401}},
            });
        } else {
            control.script(c.answer);
        }
        // The caller still gets the error in each case; only the report is left out, also when the
        // device is offline.
        EXPECT_THROW(awaitTask(c.send()), HttpError);
        EXPECT_EQ(typeList(reportTypes()), typeList({}));
    }
    // The same 401 from the service itself signs the user out.
    reports.clear();
    // The path is the same as in the first case, so the origin alone makes the difference. The
    // last case left the connection on, so no network report precedes the auth one.
    control.script(QJsonObject{{"status", 401}});
    EXPECT_THROW(awaitTask(http->get(url(s(u"/fonts/Lora-Regular.ttf")))), HttpError);
    EXPECT_EQ(typeList(reportTypes()), typeList({ErrorType::auth}));
}

TEST_F(HttpChain, DownloadsFromTheServiceHostAreNotReportedEither)
{
    // The font and sound hosts may be the service's own host: a failed download is
    // still the downloader's to show, and a 401 there never signs the user out.
    signIn();
    struct Case {
        const char *name;
        bool online;
        QJsonObject answer;
    };
    const QList<Case> cases = {
        {"401", true, QJsonObject{{"status", 401}}},
        {"404", true, QJsonObject{{"status", 404}}},
        {"500 offline", false, QJsonObject{{"status", 500}}},
    };
    // These requests go to the same address for which a plain get() reported a 401 in the previous
    // test. The report is left out because of download(), not because of the host or the path.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        control.clearScript();
        connectivity->setConnected(c.online);
        control.script(c.answer);
        const QString target = dataDir.filePath(s(u"font.ttf"));
        EXPECT_THROW(awaitTask(http->download(url(s(u"/fonts/Lora-Regular.ttf")), target)), HttpError);
        // A failed download must not leave the error answer's body behind under the font's name.
        EXPECT_FALSE(QFileInfo::exists(target));
        EXPECT_EQ(typeList(reportTypes()), typeList({}));
    }
}

TEST_F(HttpChain, ABodyIsNeverRedirectedToAnotherOrigin)
{
    signIn();
    struct Case {
        const char *name;
        QByteArray method;
        int status;
        bool sameOrigin;
        QList<QByteArray> expected; // the methods that arrived at the redirect's target
    };
    // A 307, 308 or 302 to another origin stops there, and the caller gets the redirect's own
    // status. A 303 may go on, because it turns the request into a GET without the body. Within
    // the origin, a 307 repeats the POST with its body.
    const QList<Case> cases = {
        {"307 POST elsewhere", "POST", 307, false, {}},
        {"308 PUT elsewhere", "PUT", 308, false, {}},
        {"302 DELETE elsewhere", "DELETE", 302, false, {}},
        {"303 POST elsewhere continues as GET", "POST", 303, false, {"GET"}},
        {"307 POST within the origin", "POST", 307, true, {"POST"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        control.clearScript();
        control.clearRequests();
        const QUrl target = c.sameOrigin ? url(s(u"/target")) : otherOrigin(s(u"/target"));
        control.script(QJsonArray{
            QJsonObject{{"match", QJsonObject{{"path", "/users/login"}}}, {"status", c.status},
                        {"headers", QJsonObject{{"Location", target.toString()}}}},
            QJsonObject{{"match", QJsonObject{{"path", "/target"}}}, {"body", QJsonObject{{"success", true}}}},
        });
        HttpRequest request{.method = c.method, .url = url(s(u"/users/login"))};
        // The password digest serves as a marker: finding it in the target's raw body shows that
        // the body was sent along.
        request.body = OrderedJsonObject{{s(u"username"), s(u"ann")}, {s(u"password"), Helper::hmacSha1(s(u"pw"))}};
        // Stays at 200 unless an HttpError is thrown, so it stands for a redirect that was
        // followed to a successful answer.
        int status = 200;
        QString message;
        try {
            awaitTask(http->send(request));
        } catch (const HttpError &e) {
            status = e.status();
            message = e.message();
        }
        EXPECT_EQ(status, c.expected.isEmpty() ? c.status : 200) << message.toStdString();
        QList<QByteArray> arrived;
        for (const QJsonValue &r : control.requests(s(u"/target"))) {
            arrived.append(r[QStringLiteral("method")].toString().toLatin1());
            const QString raw = r[QStringLiteral("rawBody")].toString();
            // Only within the origin does the signed body travel on.
            EXPECT_EQ(raw.contains(Helper::hmacSha1(s(u"pw"))), c.sameOrigin) << raw.toStdString();
        }
        // Comparing the whole list also catches a request that arrives twice, or one that should
        // not have been sent.
        EXPECT_EQ(arrived, c.expected);
    }
}

TEST_F(HttpChain, AnswersPastTheSizeCeilingFailAndLeaveNothing)
{
    // Changes the global configuration; TearDown puts the saved value back, so the low ceiling
    // ends with this test.
    BuildConfig::current().maxResponseBytes = 4096;
    // The limit is inclusive: an answer of 4096 bytes passes and one of 4097 fails.
    const QByteArray atLimit(4096, 'a');
    const QByteArray pastLimit(4097, 'b');
    struct Case {
        const char *name;
        QJsonObject answer;
        bool fits;
    };
    const QList<Case> cases = {
        {"at the ceiling", QJsonObject{{"body", QString::fromLatin1(atLimit)}}, true},
        {"one byte past it", QJsonObject{{"body", QString::fromLatin1(pastLimit)}}, false},
        {"past it without an announced length", QJsonObject{{"body", QString::fromLatin1(pastLimit)}, {"chunked", true}},
         false},
        {"an error answer past it", QJsonObject{{"status", 500}, {"body", QString::fromLatin1(pastLimit)}}, false},
        // Only the length is announced, the body never follows: an answer stopped at its
        // end would fail as cut short instead.
        {"announced past it, the body held back",
         QJsonObject{{"body", QString::fromLatin1(pastLimit)}, {"dropAfterBytes", 16}}, false},
    };
    const QString folder = dataDir.filePath(s(u"fonts"));
    const QString target = folder + s(u"/Big-Regular.ttf");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Both ways of receiving an answer must respect the ceiling, since one collects it in
        // memory and the other writes it to disk.
        for (const bool toFile : {false, true}) {
            SCOPED_TRACE(toFile ? "download" : "in memory");
            // The case that fits leaves a downloaded file behind. It has to go before the next
            // round, whose check expects an empty folder.
            QFile::remove(target);
            control.clearScript();
            control.script(c.answer);
            QString message;
            int status = -1;
            try {
                if (toFile)
                    awaitTask(http->download(url(s(u"/fonts/Big-Regular.ttf")), target));
                else
                    awaitTask(http->get(url(s(u"/anything")), HttpResponseType::bytes));
            } catch (const HttpError &e) {
                message = e.message();
                status = e.status();
            }
            if (c.fits) {
                EXPECT_EQ(message, QString());
                // The flag is also the expectation: the file exists after a download and not after
                // a request kept in memory.
                EXPECT_EQ(QFile::exists(target), toFile);
            } else {
                // The ceiling takes precedence over the answer's own status: the 500 with 4097
                // bytes also comes out as status 0 with the size message.
                EXPECT_EQ(status, 0);
                EXPECT_TRUE(message.contains(s(u"larger than the limit of 4096 bytes"))) << message.toStdString();
                // Hidden files are listed too, so that a temporary file left by a stopped download
                // would be noticed. A folder that was never created gives an empty list as well.
                EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
            }
        }
    }
}

TEST_F(HttpChain, RequestsCarryNoCacheHeaders)
{
    // The answer is scripted for two uses, one for the GET and one for the POST.
    control.script(QJsonObject{{"times", 2}, {"body", QJsonObject{{"success", true}}}});
    awaitTask(http->get(url(s(u"/plain"))));
    awaitTask(http->post(url(s(u"/plain")), OrderedJsonObject{{s(u"a"), 1}}));
    const QJsonArray log = control.requests(s(u"/plain"));
    ASSERT_EQ(log.size(), 2);
    for (const QJsonValue &r : log) {
        SCOPED_TRACE(r[QStringLiteral("method")].toString().toStdString());
        const QJsonObject headers = r[QStringLiteral("headers")].toObject();
        EXPECT_FALSE(headers.contains(QStringLiteral("cache-control")));
        EXPECT_FALSE(headers.contains(QStringLiteral("pragma")));
    }
}

TEST_F(HttpChain, CookiesOutliveARestartOfTheClient)
{
    const auto [token, userId] = signIn();
    // One answer sets two cookies. The second expires at once through Max-Age=0, so it must not
    // show up after the restart.
    control.script(QJsonObject{{"headers", QJsonObject{{"Set-Cookie", QJsonArray{"session=s1; Path=/", "short=1; Max-Age=0"}}}},
                               {"body", QJsonObject{{"success", true}}}});
    awaitTask(http->get(url(s(u"/anything"))));
    // Shows that the jar has written to the credential store. If it kept the cookies only in
    // memory, the restart below would lose them.
    EXPECT_FALSE(credentials->entries.value(QString::fromLatin1(PersistentCookieJar::storeEntry)).isEmpty());

    startClient();
    control.clearRequests();
    const HttpResponse settings = awaitTask(http->get(url(s(u"/users/") + userId + s(u"/desktop-setting"))));
    EXPECT_TRUE(ApiEnvelope::read(settings.data).success) << settings.body.toStdString();
    const QJsonObject headers = lastRequest(s(u"/users/") + userId + s(u"/desktop-setting"))[QStringLiteral("headers")].toObject();
    EXPECT_EQ(headers[QStringLiteral("authorization")].toString(), s(u"Bearer ") + token);
    // Both lasting cookies are sent, in the order they were set; the expired one is missing.
    EXPECT_EQ(headers[QStringLiteral("cookie")].toString(), s(u"accessToken=") + token + s(u"; session=s1"));
}

TEST_F(HttpChain, ARedirectsCookiesAreStoredAlsoUnderItsLocation)
{
    // Without a Path attribute a cookie takes the directory of the address it is stored under.
    control.script(QJsonArray{
        QJsonObject{{"match", QJsonObject{{"path", "/from/here"}}}, {"status", 302},
                    {"headers", QJsonObject{{"Location", "/to/there"}, {"Set-Cookie", "hop=1"}}}},
        QJsonObject{{"match", QJsonObject{{"path", "/to/there"}}}, {"body", QJsonObject{{"success", true}}}},
    });
    awaitTask(http->get(url(s(u"/from/here"))));
    // The cookie is set by /from/here, which gives it the path /from, and is stored again for
    // /to/there under /to. Sibling addresses in both directories must therefore each find it once.
    for (const QString &path : {s(u"/from/x"), s(u"/to/x")}) {
        SCOPED_TRACE(path.toStdString());
        QStringList names;
        for (const QNetworkCookie &c : awaitTask(jar->loadForRequest(url(path))))
            names.append(QString::fromLatin1(c.name()));
        EXPECT_EQ(names, QStringList{s(u"hop")});
    }
}

TEST_F(HttpChain, StoredCookiesAreAddedToACookieHeaderTheRequestNames)
{
    awaitTask(jar->saveFromResponse(url(s(u"/")), {QByteArray("stored=2; Path=/")}));
    control.script(QJsonObject{{"body", QJsonObject{{"success", true}}}});
    HttpRequest request{.method = "GET", .url = url(s(u"/x"))};
    // A cookie header set on the request is kept and comes first; the jar's cookies are appended
    // after "; ".
    request.setHeader("cookie", "given=1");
    awaitTask(http->send(request));
    EXPECT_EQ(lastRequest(s(u"/x"))[QStringLiteral("headers")].toObject()[QStringLiteral("cookie")].toString(),
              s(u"given=1; stored=2"));
}

TEST_F(HttpChain, ErrorAnswersSetCookiesExceptA401)
{
    // The answers name no path and are used in order, so /a gets the 401 and /b the 500.
    control.script(QJsonArray{
        QJsonObject{{"status", 401}, {"headers", QJsonObject{{"Set-Cookie", "after401=1; Path=/"}}}},
        QJsonObject{{"status", 500}, {"headers", QJsonObject{{"Set-Cookie", "after500=1; Path=/"}}}},
    });
    EXPECT_THROW(awaitTask(http->get(url(s(u"/a")))), HttpError);
    EXPECT_THROW(awaitTask(http->get(url(s(u"/b")))), HttpError);
    QStringList names;
    for (const QNetworkCookie &c : awaitTask(jar->loadForRequest(url(s(u"/")))))
        names.append(QString::fromLatin1(c.name()));
    // Only the cookie of the 500 is in the jar. Comparing the full list proves both halves of the
    // rule at once.
    EXPECT_EQ(names, QStringList{s(u"after500")});
}

TEST_F(HttpChain, AnEmptyAccessTokenCookieAddsNoAuthorization)
{
    // The cookie exists but has an empty value. Testing only for its presence would produce an
    // authorization header without a token.
    awaitTask(jar->saveFromResponse(url(s(u"/")), {QByteArray("accessToken=; Path=/")}));
    control.script(QJsonObject{{"body", QJsonObject{{"success", true}}}});
    awaitTask(http->get(url(s(u"/x"))));
    EXPECT_FALSE(lastRequest(s(u"/x"))[QStringLiteral("headers")].toObject().contains(QStringLiteral("authorization")));
}

TEST_F(HttpChain, AStoreThatCannotBeReadFailsTheRequestAndIsReported)
{
    // The request needs the stored cookies before it can be sent, so a failing store stops it
    // early. The caller gets the StoreError itself, not an HttpError.
    credentials->failReads = true;
    EXPECT_THROW(awaitTask(http->get(url(s(u"/x")))), StoreError);
    EXPECT_EQ(typeList(reportTypes()), typeList({ErrorType::common}));
    EXPECT_TRUE(control.requests(s(u"/x")).isEmpty()); // nothing was sent
}

TEST_F(HttpChain, DownloadsLeaveAFileOnlyAfterACompleteAnswer)
{
    const QByteArray content(200000, 'f');
    control.addFile(s(u"/fonts/Big-Regular.ttf"), content);
    const QString folder = dataDir.filePath(s(u"fonts"));
    const QString target = folder + s(u"/Big-Regular.ttf");

    // The callback overwrites both values at each call, so only the last progress report is
    // compared below; it must have reached the full size.
    qint64 lastDone = 0, lastTotal = 0;
    const HttpResponse done = awaitTask(http->download(url(s(u"/fonts/Big-Regular.ttf")), target,
                                                       [&](qint64 d, qint64 t) { lastDone = d, lastTotal = t; }));
    EXPECT_EQ(done.status, 200);
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), content);
    file.close();
    EXPECT_EQ(lastDone, content.size());
    EXPECT_EQ(lastTotal, content.size());

    struct Case {
        const char *name;
        QJsonObject answer;
    };
    // Three ways to fail: a complete error answer, a body that breaks off after 70000 of its
    // 200000 bytes, and no answer at all.
    const QList<Case> failures = {
        {"not found", QJsonObject{{"status", 404}, {"body", "missing"}}},
        {"cut short", QJsonObject{{"status", 200}, {"bodyBase64", QString::fromLatin1(content.toBase64())}, {"dropAfterBytes", 70000},
                                   {"times", 5}}},
        {"dropped", QJsonObject{{"drop", true}, {"times", 5}}},
    };
    for (const auto &c : failures) {
        SCOPED_TRACE(c.name);
        control.clearScript();
        control.script(c.answer);
        // Each failure is tried twice, first with a new file name and then over the existing
        // download. The first must create nothing and the second must not damage what is there.
        EXPECT_ANY_THROW(awaitTask(http->download(url(s(u"/fonts/Big-Regular.ttf")), folder + s(u"/Other.ttf"))));
        // Scripted afresh, because the first attempt may have used up the answer or left
        // repetitions of it.
        control.clearScript();
        control.script(c.answer);
        EXPECT_ANY_THROW(awaitTask(http->download(url(s(u"/fonts/Big-Regular.ttf")), target)));
        // No partial file, no temporary left over, the earlier download untouched.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{s(u"Big-Regular.ttf")});
        // The listing above shows only names, so the content is read again to make sure the old
        // file was not cut or overwritten.
        QFile again(target);
        ASSERT_TRUE(again.open(QIODevice::ReadOnly));
        EXPECT_EQ(again.readAll(), content);
    }
}

TEST_F(HttpChain, MultipartUploadOutsideTheChainCarriesNoCredentials)
{
    // Puts a token cookie in the jar, so that the missing headers below are the effect of the
    // upload's last argument and not of an empty jar.
    signIn();
    const QString path = dataDir.filePath(s(u"picture.png"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray image(50000, 'p');
    file.write(image);
    file.close();
    control.script(QJsonObject{{"match", QJsonObject{{"path", "/upload"}}}, {"body", QJsonObject{{"success", true}}}});
    control.clearRequests();

    // Starting values that fail the checks below if progress is never reported.
    qint64 sent = 0, total = -1;
    const HttpResponse answer = awaitTask(http->upload(
        url(s(u"/upload")),
        HttpMultipartBody{{HttpFormPart{.name = s(u"token"), .value = "up-token"},
                           HttpFormPart{.name = s(u"x:user"), .value = "hash"},
                           HttpFormPart{.name = s(u"file"), .filePath = path, .contentType = "image/png"}}},
        [&](qint64 d, qint64 t) { sent = d, total = t; }, false));
    EXPECT_EQ(answer.status, 200);
    // The total counts the whole multipart body, including the two text fields and the separators,
    // so it is larger than the image alone.
    EXPECT_GT(total, image.size());
    EXPECT_EQ(sent, total);

    const QJsonObject logged = lastRequest(s(u"/upload"));
    const QJsonObject headers = logged[QStringLiteral("headers")].toObject();
    EXPECT_FALSE(headers.contains(QStringLiteral("authorization")));
    EXPECT_FALSE(headers.contains(QStringLiteral("cookie")));
    // The logged body holds just the two text fields. Equality also shows that the upload was not
    // given a signature or a timestamp.
    EXPECT_EQ(logged[QStringLiteral("body")].toObject(),
              (QJsonObject{{QStringLiteral("token"), QStringLiteral("up-token")}, {QStringLiteral("x:user"), QStringLiteral("hash")}}));
    const QJsonArray parts = logged[QStringLiteral("parts")].toArray();
    ASSERT_EQ(parts.size(), 3);
    // The part was given only a file path, so the name sent is the last component of that path and
    // does not reveal the folder.
    EXPECT_EQ(parts[2][QStringLiteral("filename")].toString(), s(u"picture.png"));
    EXPECT_EQ(parts[2][QStringLiteral("contentType")].toString(), s(u"image/png"));
    EXPECT_EQ(parts[2][QStringLiteral("size")].toInt(), image.size());
}

TEST_F(HttpChain, SecretsStayOutOfMessagesLogsAndCrashReports)
{
    QStringList lines;
    // The sink writes into a local list, so it has to be removed before this function returns.
    Logger::setSink([&](Logger::Level, const QString &line) { lines.append(line); });
    const auto [token, userId] = signIn();
    const QString digest = Helper::hmacSha1(s(u"pw"));

    QStringList texts;
    // One answer for each pass of the loop: an error status, a dropped connection and a 401. A
    // POST is not sent again after a drop, so each pass uses up exactly one.
    control.script(QJsonArray{QJsonObject{{"status", 500}, {"body", "boom"}}, QJsonObject{{"drop", true}},
                              QJsonObject{{"status", 401}}});
    for (int i = 0; i < 3; ++i) {
        try {
            // The token is placed in the address and the digest in the body, so that both could
            // end up in an error message or a log line.
            awaitTask(http->post(url(s(u"/users/login?token=") + token),
                                 OrderedJsonObject{{s(u"username"), s(u"ann")}, {s(u"password"), digest}}));
        } catch (const HttpError &e) {
            texts << e.message() << QString::fromUtf8(e.what());
        }
    }
    // An error callback that throws is logged, not passed on.
    reports.clear();
    api.reset();
    http = std::make_shared<HttpClient>();
    api = std::make_unique<ApiDataSource>(http, jar, [](FailurePtr) { throw std::runtime_error("callback failed"); },
                                          server.baseUrl());
    control.script(QJsonObject{{"status", 500}});
    // The caller must still get the HttpError of the 500, not the exception thrown by the
    // callback.
    EXPECT_THROW(awaitTask(http->get(url(s(u"/y")))), HttpError);
    Logger::setSink({});

    // Crash reports are gathered with both their message and their description of the exception,
    // since either could carry the address or the body.
    for (const auto &r : crashReporter->reports)
        texts << r.message << describeException(r.error);
    texts << lines;
    // Without any collected text the loop below would pass without checking anything.
    ASSERT_FALSE(texts.isEmpty());
    for (const QString &text : std::as_const(texts)) {
        EXPECT_FALSE(text.contains(token)) << text.toStdString();
        EXPECT_FALSE(text.contains(digest)) << text.toStdString();
        // Looks for the bare word, so a message that merely contains "sign" inside a longer word
        // would fail here too.
        EXPECT_FALSE(text.contains(s(u"sign"))) << text.toStdString();
    }
    // Confirms that the failure of the callback was logged, which also shows that the sink was
    // receiving lines.
    EXPECT_TRUE(lines.join(QLatin1Char('\n')).contains(s(u"HTTP error callback failed")));
}

} // namespace
