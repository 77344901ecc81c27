#pragma once

#include "data/datasources/remote/api_response_model.h"
#include "domain/entities/desktop_setting.h"
#include "domain/entities/image_quota.h"
#include "domain/entities/user.h"

#include <QCoroTask>
#include <QJsonValue>
#include <QString>
#include <memory>

class HttpClient;

// The account endpoints. Each operation is one request through the shared client
// (which signs non-GET bodies and adds the token); its result is the payload read
// for the endpoint together with the raw answer, for ApiResponseModel. Transport
// failures, error statuses and unreadable answers are thrown; ids that are not
// well-formed throw FormatError before anything is sent.
class UserClient {
public:
    UserClient(std::shared_ptr<HttpClient> http, QString baseUrl);

    // POST /users/login {username, password}; password is the digest, not the password.
    QCoro::Task<ApiResult<User>> login(QString username, QString password);
    // POST /users/auto-login without a body of its own: signing adds sign and
    // timestamp, and the body goes out form-encoded without a content type.
    QCoro::Task<ApiResult<void>> autoLogin();
    // GET /users/logout
    QCoro::Task<ApiResult<void>> logout();
    // DELETE /users/{id} {username, email, password}; the decoded body, unchanged.
    QCoro::Task<ApiResult<QJsonValue>> delete_(QString id, QString username, QString email, QString password);
    // GET /users/{id}/desktop-setting
    QCoro::Task<ApiResult<DesktopSetting>> getDesktopSetting(QString id);
    // POST /users/{id}/desktop-setting with the settings' JSON
    QCoro::Task<ApiResult<void>> updateSetting(QString id, DesktopSetting setting);
    // GET /users/{id}/checkImageQuotas
    QCoro::Task<ApiResult<ImageQuota>> checkImageQuotas(QString id);

private:
    std::shared_ptr<HttpClient> http_;
    QString baseUrl_;
};
