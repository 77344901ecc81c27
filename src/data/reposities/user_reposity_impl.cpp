/*
 * Sends account requests through the API's user client and turns each HTTP result into a
 * DataResponse, while the user's row is kept in the local store. Signing in writes no row; that
 * takes a separate call to create. Both create and get keep the access token out of what they
 * return, and get also has a token left in a row moved to the credential store. Account deletion
 * touches both sides, the service first.
 */
#include "data/reposities/user_reposity_impl.h"

#include "core/platform/credential_store.h"
#include "core/utils/helper.h"
#include "core/utils/logger.h"
#include "core/utils/object_id.h"
#include "data/datasources/local/object_store_data_source.h"
#include "data/datasources/local/preferences_data_source.h"
#include "data/datasources/remote/api_data_source.h"
#include "data/datasources/remote/clients/user_client.h"
#include "data/datasources/remote/persistent_cookie_jar.h"

UserReposityImpl::UserReposityImpl(ObjectStoreDataSource &store, ApiDataSource &api,
                                   PreferencesDataSource &preferences)
    : store_(store), api_(api), preferences_(preferences)
{
}

QCoro::Task<DataResponse<User>> UserReposityImpl::login(QString account, QString password)
{
    // The password is trimmed before hashing, so " abc " and "abc" give the same digest. Account
    // deletion derives its digest the same way, and the two must stay alike for one password to
    // work in both.
    const QString digest = Helper::hmacSha1(password.trimmed());
    ApiResult<User> result = co_await api_.user->login(account.trimmed(), digest);
    co_return ApiResponseModel<User>::fromHttpResponse(std::move(result));
}

QCoro::Task<DataResponse<void>> UserReposityImpl::autoLogin()
{
    ApiResult<void> result = co_await api_.user->autoLogin();
    co_return ApiResponseModel<void>::fromHttpResponse(std::move(result));
}

QCoro::Task<DataResponse<void>> UserReposityImpl::logout()
{
    ApiResult<void> result = co_await api_.user->logout();
    co_return ApiResponseModel<void>::fromHttpResponse(std::move(result));
}

// An exception while deleting is logged and becomes a failed response, so callers check the
// success flag instead of catching.
QCoro::Task<DataResponse<bool>> UserReposityImpl::clearCookies()
{
    bool cleared = false;
    try {
        co_await api_.cookieJar().deleteAll();
        cleared = true;
    } catch (...) {
        Logger::error(QStringLiteral("Deleting the stored cookies failed"), std::current_exception());
    }
    if (!cleared)
        co_return DataResponse<bool>::fail();
    co_return DataResponse<bool>::ok(true);
}

QCoro::Task<DataResponse<User>> UserReposityImpl::get(QString userId)
{
    // The read transaction ends here, before anything is awaited, so none stays open while the
    // credential store is at work.
    std::optional<User> stored = store_.readTxn([&] { return store_.users().getById(userId); });
    if (!stored)
        co_return DataResponse<User>::ok();
    if (!stored->token.isEmpty()) {
        co_await moveStoredToken(*stored);
        // Cleared even when the move failed: the row may still hold the token, but the caller
        // never receives it from here.
        stored->token.clear();
    }
    co_return DataResponse<User>::ok(std::move(*stored));
}

QCoro::Task<void> UserReposityImpl::moveStoredToken(User stored)
{
    CredentialStore &credentials = preferences_.credentials();
    const QString entry = QString::fromLatin1(PreferencesDataSource::accessTokenEntry);
    // The credential store is written before the row is blanked. If the work stops between the
    // two, the token exists in both places, and the next read of the row finds the credential
    // present and only has to rewrite the row.
    try {
        const std::optional<QString> current = co_await credentials.read(entry);
        // A token already in the credential store wins: if it holds "B" and the row holds "A", "B"
        // stays and "A" is dropped with the rewrite of the row. Only a missing or empty entry is
        // filled from the row.
        if (!current || current->isEmpty())
            co_await credentials.write(entry, stored.token);
    } catch (...) {
        // Keep the token in the row so that nothing is lost; the next read tries again.
        Logger::error(QStringLiteral("Moving a stored access token to the credential store failed"),
                      std::current_exception());
        co_return;
    }
    // The codec writes the token empty.
    store_.writeTxn([&] { store_.users().put(stored); });
}

QCoro::Task<DataResponse<User>> UserReposityImpl::create(User user)
{
    if (user.id.isEmpty())
        user.id = ObjectId::generate();
    user.token.clear();
    // The row is read back within the same transaction, so the response shows the user as the
    // store holds it, not as the caller passed it.
    const std::optional<User> stored = store_.writeTxn([&] {
        store_.users().put(user);
        return store_.users().getById(user.id);
    });
    // A row missing right after the write is thrown as an exception, not returned as a failed
    // response.
    if (!stored)
        throw StoreError(QStringLiteral("The user row was not stored"));
    co_return DataResponse<User>::ok(*stored);
}

QCoro::Task<DataResponse<DesktopSetting>> UserReposityImpl::getDesktopSetting(QString userId)
{
    ApiResult<DesktopSetting> result = co_await api_.user->getDesktopSetting(userId);
    co_return ApiResponseModel<DesktopSetting>::fromHttpResponse(std::move(result));
}

QCoro::Task<DataResponse<bool>> UserReposityImpl::updateSetting(QString userId, DesktopSetting setting)
{
    ApiResult<void> result = co_await api_.user->updateSetting(userId, setting);
    const ApiResponseModel<void> answer = ApiResponseModel<void>::fromHttpResponse(std::move(result));
    // The service's answer has no body to pass on, so the data stays empty even on success;
    // callers must read the success flag.
    co_return DataResponse<bool>{answer.success, answer.failure, std::nullopt};
}

QCoro::Task<DataResponse<ImageQuota>> UserReposityImpl::checkImageQuotas(QString userId)
{
    ApiResult<ImageQuota> result = co_await api_.user->checkImageQuotas(userId);
    co_return ApiResponseModel<ImageQuota>::fromHttpResponse(std::move(result));
}

QCoro::Task<DataResponse<bool>> UserReposityImpl::delete_(QString userId, QString username, QString email,
                                                          QString password)
{
    const QString digest = Helper::hmacSha1(password.trimmed());
    ApiResult<QJsonValue> result =
        co_await api_.user->delete_(userId, username.trimmed(), email.trimmed(), digest);
    const ApiResponseModel<QJsonValue> answer = ApiResponseModel<QJsonValue>::fromHttpResponse(std::move(result));
    // The local row goes only once the service has confirmed the deletion, so after a refused or
    // failed request the user is still stored here. Whether a row was there to delete does not
    // affect the answer.
    if (answer.success)
        store_.writeTxn([&] { store_.users().deleteById(userId); });
    // Unlike updateSetting, the data repeats the success flag.
    co_return DataResponse<bool>{answer.success, answer.failure, answer.success};
}
