/*
 * Checks the state AuthenticationBloc reports and the answers its operations give, with scripted
 * use cases behind it. Events sends one event to a fresh bloc per case and compares status, user
 * id and isAuthenticated. The second test awaits the operations on a single bloc, where a thrown
 * error has to come back as a failed answer. A test scripts a use case before the call that takes
 * the answer; fixture and bloc share the use case, so the recorded calls can be read afterwards.
 */
#include "app/features/auth/bloc/authentication_bloc.h"
#include "core/utils/errors.h"
#include "fakes/ui/scripted_use_case.h"
#include "support/async.h"
#include "support/ui/ui_fixture.h"

namespace {

User ada()
{
    User u;
    u.id = QStringLiteral("u1");
    u.username = QStringLiteral("ada");
    return u;
}

class AuthenticationBlocTest : public UiFixture {
protected:
    // Without a user the bloc starts as unknown, with one as authenticated; Events checks both
    // starts.
    std::unique_ptr<AuthenticationBloc> make(std::optional<User> user = std::nullopt)
    {
        return std::make_unique<AuthenticationBloc>(logout, login, autoLogin, deleteAccount, std::move(user));
    }

    std::shared_ptr<ScriptedUseCase<bool>> logout = std::make_shared<ScriptedUseCase<bool>>();
    std::shared_ptr<ScriptedUseCase<User, LoginParams>> login = std::make_shared<ScriptedUseCase<User, LoginParams>>();
    std::shared_ptr<ScriptedUseCase<bool>> autoLogin = std::make_shared<ScriptedUseCase<bool>>();
    std::shared_ptr<ScriptedUseCase<bool, DeleteAccountParams>> deleteAccount =
        std::make_shared<ScriptedUseCase<bool, DeleteAccountParams>>();
};

TEST_F(AuthenticationBlocTest, Events)
{
    using S = AuthenticationStatus;
    // A password alone does not make a user count as signed in: this value must lead to
    // unauthenticated, with no id.
    User withPassword = User();
    withPassword.password = QStringLiteral("secret"); // still the empty user
    const struct {
        const char *name;
        std::optional<User> start;
        std::function<void(AuthenticationBloc &)> send;
        S status;
        QString userId;
    } cases[] = {
        {"a user signs in", std::nullopt, [](auto &b) { b.add(AuthenticationUserChanged{ada()}); }, S::authenticated,
         "u1"},
        {"the empty user signs nobody in", std::nullopt,
         [&](auto &b) { b.add(AuthenticationUserChanged{withPassword}); }, S::unauthenticated, ""},
        {"logout", ada(), [](auto &b) { b.add(AuthenticationLogoutRequested{}); }, S::unauthenticated, ""},
        {"authenticated while nobody is signed in", std::nullopt,
         [](auto &b) { b.add(AuthenticationStatusChanged{S::authenticated}); }, S::unauthenticated, ""},
        {"authenticated keeps the user", ada(), [](auto &b) { b.add(AuthenticationStatusChanged{S::authenticated}); },
         S::authenticated, "u1"},
        {"unknown forgets the user", ada(), [](auto &b) { b.add(AuthenticationStatusChanged{S::unknown}); }, S::unknown,
         ""},
        {"unauthenticated", ada(), [](auto &b) { b.add(AuthenticationStatusChanged{S::unauthenticated}); },
         S::unauthenticated, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new bloc per case keeps one event's result from becoming the next case's start.
        auto bloc = make(c.start);
        EXPECT_EQ(bloc->state().status, c.start ? S::authenticated : S::unknown);
        c.send(*bloc);
        EXPECT_EQ(bloc->state().status, c.status);
        EXPECT_EQ(bloc->state().user.id, c.userId);
        EXPECT_EQ(bloc->isAuthenticated(), c.status == S::authenticated);
    }
}

TEST_F(AuthenticationBlocTest, OperationsAnswerTheirUseCaseAndNeverThrowNorChangeTheState)
{
    auto bloc = make();
    login->queue(DataResponse<User>::ok(ada()));
    const auto signedIn = awaitTask(bloc->login(LoginParams{.account = "ada", .password = "pw", .rememberPassword = true}));
    EXPECT_TRUE(signedIn.success);
    EXPECT_EQ(signedIn.data->id, QStringLiteral("u1"));
    ASSERT_EQ(login->calls.size(), 1);
    EXPECT_TRUE(login->calls[0].rememberPassword);

    // The use case throws, yet awaitTask must return normally, with the error held in the answer.
    login->throwNext(HttpError(QStringLiteral("connection refused"), 0));
    const auto refused = awaitTask(bloc->login(LoginParams{.account = "ada", .password = "pw"}));
    EXPECT_FALSE(refused.success);
    // ASSERT stops the test here, since rethrow_exception must not be given a null exception
    // pointer.
    ASSERT_TRUE(refused.failure && refused.failure->error);
    EXPECT_THROW(std::rethrow_exception(refused.failure->error), HttpError);

    autoLogin->throwNext(StoreError(QStringLiteral("credential store locked")));
    EXPECT_FALSE(awaitTask(bloc->autoLogin()).success);
    logout->queue(DataResponse<bool>::ok(true));
    EXPECT_TRUE(awaitTask(bloc->logout()).success);
    deleteAccount->throwNext(HttpError(QStringLiteral("gone"), 401));
    EXPECT_FALSE(awaitTask(bloc->delete_(DeleteAccountParams{.userId = "u1"})).success);

    // Login and logout both succeeded above, yet the status is still the one a bloc without a user
    // starts with; it takes an event such as AuthenticationUserChanged to sign somebody in.
    EXPECT_EQ(bloc->state().status, AuthenticationStatus::unknown);
}

} // namespace
