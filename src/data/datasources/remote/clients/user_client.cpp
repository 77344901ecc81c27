/*
 * Account requests: login and logout, account deletion, desktop settings and image quotas. Each
 * method builds its address, awaits one request and returns what it read together with the raw
 * response. A refusal reported only in the envelope is not raised here; it surfaces when
 * ApiResponseModel::fromHttpResponse reads that response. The methods with a void result do not
 * look at the body at all.
 */
#include "data/datasources/remote/clients/user_client.h"

#include "data/datasources/remote/clients/rest_endpoint.h"
#include "data/datasources/remote/http_client.h"
#include "data/models/desktop_setting_model.h"
#include "data/models/image_quota_model.h"
#include "data/models/user_model.h"

UserClient::UserClient(std::shared_ptr<HttpClient> http, QString baseUrl)
    : http_(std::move(http)), baseUrl_(std::move(baseUrl))
{
}

QCoro::Task<ApiResult<User>> UserClient::login(QString username, QString password)
{
    OrderedJsonObject body{{QStringLiteral("username"), username}, {QStringLiteral("password"), password}};
    const QUrl url = RestEndpoint::url(baseUrl_, QStringLiteral("/users/login"));
    HttpResponse response = co_await http_->post(url, body);
    // The user is read from the top level of the body, not from a "data" member. If that reading
    // throws, the caller gets the exception and no ApiResult, so the envelope's message is not
    // available through ApiResponseModel.
    User user = UserModel::fromJson(RestEndpoint::bodyObject(response, QStringLiteral("login")));
    co_return ApiResult<User>{std::move(user), std::move(response)};
}

QCoro::Task<ApiResult<void>> UserClient::autoLogin()
{
    const QUrl url = RestEndpoint::url(baseUrl_, QStringLiteral("/users/auto-login"));
    HttpResponse response = co_await http_->post(url);
    // No payload is read, so completing without an exception does not yet mean the service
    // accepted the login; the envelope's success flag tells that.
    co_return ApiResult<void>{std::move(response)};
}

QCoro::Task<ApiResult<void>> UserClient::logout()
{
    const QUrl url = RestEndpoint::url(baseUrl_, QStringLiteral("/users/logout"));
    HttpResponse response = co_await http_->get(url);
    co_return ApiResult<void>{std::move(response)};
}

// The trailing underscore is there because delete is a C++ keyword.
QCoro::Task<ApiResult<QJsonValue>> UserClient::delete_(QString id, QString username, QString email,
                                                       QString password)
{
    // The id is validated before the credentials are put into a body, so a malformed id ends the
    // call with nothing sent.
    const QUrl url = RestEndpoint::url(baseUrl_, QStringLiteral("/users/") +
                                                     RestEndpoint::objectIdSegment(id, QStringLiteral("User id")));
    OrderedJsonObject body{{QStringLiteral("username"), username},
                           {QStringLiteral("email"), email},
                           {QStringLiteral("password"), password}};
    HttpResponse response = co_await http_->delete_(url, body);
    // A copy, so the decoded body is available both as the payload and inside the raw response.
    // Its type is not checked here; a body that is no object fails later, in ApiEnvelope::read.
    QJsonValue decoded = response.data;
    co_return ApiResult<QJsonValue>{std::move(decoded), std::move(response)};
}

QCoro::Task<ApiResult<DesktopSetting>> UserClient::getDesktopSetting(QString id)
{
    const QUrl url = RestEndpoint::url(baseUrl_, QStringLiteral("/users/") +
                                                     RestEndpoint::objectIdSegment(id, QStringLiteral("User id")) +
                                                     QStringLiteral("/desktop-setting"));
    HttpResponse response = co_await http_->get(url);
    DesktopSetting setting =
        DesktopSettingModel::fromJson(RestEndpoint::bodyObject(response, QStringLiteral("desktop-setting")));
    co_return ApiResult<DesktopSetting>{std::move(setting), std::move(response)};
}

QCoro::Task<ApiResult<void>> UserClient::updateSetting(QString id, DesktopSetting setting)
{
    const QUrl url = RestEndpoint::url(baseUrl_, QStringLiteral("/users/") +
                                                     RestEndpoint::objectIdSegment(id, QStringLiteral("User id")) +
                                                     QStringLiteral("/desktop-setting"));
    // Sends the complete settings as toJson writes them; the answer is returned unread, so the
    // caller learns of a refusal from the envelope.
    HttpResponse response = co_await http_->post(url, DesktopSettingModel::toJson(setting));
    co_return ApiResult<void>{std::move(response)};
}

QCoro::Task<ApiResult<ImageQuota>> UserClient::checkImageQuotas(QString id)
{
    const QUrl url = RestEndpoint::url(baseUrl_, QStringLiteral("/users/") +
                                                     RestEndpoint::objectIdSegment(id, QStringLiteral("User id")) +
                                                     QStringLiteral("/checkImageQuotas"));
    HttpResponse response = co_await http_->get(url);
    ImageQuota quota = ImageQuotaModel::fromJson(RestEndpoint::bodyObject(response, QStringLiteral("checkImageQuotas")));
    co_return ApiResult<ImageQuota>{std::move(quota), std::move(response)};
}
