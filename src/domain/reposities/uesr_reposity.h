/*
 * Abstract access to the user's session, account, desktop settings and image quota, implemented
 * elsewhere and shared by the auth use cases. Each call is a coroutine whose answer carries a
 * success flag apart from its data, and callers here test both.
 */
#pragma once

#include "domain/core/data_response.h"
#include "domain/entities/desktop_setting.h"
#include "domain/entities/image_quota.h"
#include "domain/entities/user.h"

#include <QCoroTask>

class UserReposity {
public:
    virtual ~UserReposity() = default;
    // Signs in with the trimmed account and the digest of the trimmed password.
    virtual QCoro::Task<DataResponse<User>> login(QString account, QString password) = 0;
    // Carries no data: AutoLoginUseCase turns the success flag itself into its bool answer.
    virtual QCoro::Task<DataResponse<void>> autoLogin() = 0;
    virtual QCoro::Task<DataResponse<void>> logout() = 0;
    virtual QCoro::Task<DataResponse<bool>> clearCookies() = 0;
    // LoginUseCase takes an answer without data as "no such user yet" and calls create().
    virtual QCoro::Task<DataResponse<User>> get(QString userId) = 0;
    virtual QCoro::Task<DataResponse<User>> create(User user) = 0;
    virtual QCoro::Task<DataResponse<DesktopSetting>> getDesktopSetting(QString userId) = 0;
    virtual QCoro::Task<DataResponse<bool>> updateSetting(QString userId, DesktopSetting setting) = 0;
    virtual QCoro::Task<DataResponse<ImageQuota>> checkImageQuotas(QString userId) = 0;
    virtual QCoro::Task<DataResponse<bool>> delete_(QString userId, QString username, QString email,
                                                    QString password) = 0;
};
