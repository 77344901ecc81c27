/*
 * Checks how an HTTP answer becomes an ApiResponseModel. A raw JSON text is turned into an
 * HttpResponse by answer(), wrapped into an ApiResult with or without a payload, and passed to
 * fromHttpResponse. The outcome flag, the payload and the failure record are then compared, or a
 * FormatError is expected when a field has the wrong type or the body is no object.
 */
#include "core/utils/errors.h"
#include "data/datasources/remote/api_response_model.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

// Puts the text in brackets before parsing, because a JSON document is read as an array or object
// while some cases are bare values: true becomes [true] and is taken out at index 0. An empty body
// gives an undefined value.
HttpResponse answer(const QByteArray &json)
{
    HttpResponse r;
    r.status = 200;
    r.body = json;
    const QJsonDocument doc = QJsonDocument::fromJson("[" + json + "]");
    r.data = json.isEmpty() ? QJsonValue(QJsonValue::Undefined) : doc.array().at(0);
    return r;
}

TEST(ApiResponseModel, ReadsTheEnvelopeStrictly)
{
    // Rows with readable set to false leave the later fields at their defaults; the loop moves on
    // before it would read them.
    struct Case {
        QByteArray body;
        bool readable;
        bool success;
        QString message;
        int errorCode;
    };
    const QList<Case> cases = {
        {R"({"success":true,"action":"a","message":"ok","errorCode":0,"data":{}})", true, true, "ok", 0},
        {R"({})", true, false, "", 0},
        {R"({"success":null,"action":null,"message":null,"errorCode":null})", true, false, "", 0},
        {R"({"success":false,"message":"taken","errorCode":10002})", true, false, "taken", 10002},
        {R"({"errorCode":"7"})", false},
        {R"({"errorCode":1.5})", false},
        {R"({"success":"true"})", false},
        {R"({"success":1})", false},
        {R"({"message":3})", false},
        {R"({"action":true})", false},
        {R"([])", false},
        {R"("text")", false},
        {R"(true)", false},
        {"", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        if (!c.readable) {
            EXPECT_THROW(ApiResponseModel<int>::fromHttpResponse(ApiResult<int>{5, answer(c.body)}), FormatError);
            // The void form has no payload, so its throw shows that the envelope itself is
            // refused.
            EXPECT_THROW(ApiResponseModel<void>::fromHttpResponse(ApiResult<void>{answer(c.body)}), FormatError);
            continue;
        }
        const auto result = ApiResponseModel<int>::fromHttpResponse(ApiResult<int>{5, answer(c.body)});
        EXPECT_EQ(result.success, c.success);
        // The payload stays beside a failure.
        EXPECT_EQ(result.data, std::optional<int>(5));
        if (c.success) {
            EXPECT_FALSE(result.failure);
        } else {
            ASSERT_TRUE(result.failure);
            EXPECT_EQ(result.failure->message, c.message);
            EXPECT_EQ(result.failure->errorCode, c.errorCode);
            EXPECT_EQ(result.failure->type, ErrorType::common);
            EXPECT_FALSE(result.failure->error);
        }
    }
}

TEST(ApiResponseModel, WithoutPayloadCarriesOnlyTheOutcome)
{
    const auto ok = ApiResponseModel<void>::fromHttpResponse(ApiResult<void>{answer(R"({"success":true})")});
    EXPECT_TRUE(ok.success);
    EXPECT_FALSE(ok.failure);
    const auto none = ApiResponseModel<QString>::fromHttpResponse(
        ApiResult<QString>{std::nullopt, answer(R"({"success":false,"message":"m"})")});
    EXPECT_FALSE(none.data.has_value());
    ASSERT_TRUE(none.failure);
    EXPECT_EQ(none.failure->message, QStringLiteral("m"));
}

} // namespace
