#pragma once

#include "domain/reposities/uesr_reposity.h"

class ApiDataSource;
class ObjectStoreDataSource;
class PreferencesDataSource;

// The account: sign-in, settings, quota and deletion through the service, and the
// signed-in user's row in the local store. The row's token is always stored empty:
// the access token lives in the credential store, where a token that an earlier
// version left in a row is moved the first time that row is read.
class UserReposityImpl final : public UserReposity {
public:
    // preferences: the holder of the credential store that keeps the access token.
    UserReposityImpl(ObjectStoreDataSource &store, ApiDataSource &api, PreferencesDataSource &preferences);

    QCoro::Task<DataResponse<User>> login(QString account, QString password) override;
    QCoro::Task<DataResponse<void>> autoLogin() override;
    QCoro::Task<DataResponse<void>> logout() override;
    QCoro::Task<DataResponse<bool>> clearCookies() override;
    QCoro::Task<DataResponse<User>> get(QString userId) override;
    QCoro::Task<DataResponse<User>> create(User user) override;
    QCoro::Task<DataResponse<DesktopSetting>> getDesktopSetting(QString userId) override;
    QCoro::Task<DataResponse<bool>> updateSetting(QString userId, DesktopSetting setting) override;
    QCoro::Task<DataResponse<ImageQuota>> checkImageQuotas(QString userId) override;
    QCoro::Task<DataResponse<bool>> delete_(QString userId, QString username, QString email,
                                            QString password) override;

private:
    // Moves a token found in a stored row to the credential store and rewrites the
    // row without it. On a credential-store failure the row keeps its token.
    QCoro::Task<void> moveStoredToken(User stored);

    ObjectStoreDataSource &store_;
    ApiDataSource &api_;
    PreferencesDataSource &preferences_;
};
