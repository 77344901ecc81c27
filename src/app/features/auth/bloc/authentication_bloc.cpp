/*
 * Holds who is signed in as a single state, changed here only by the event handlers, each of which
 * emits one state and finishes. Login, logout, deletion and automatic sign-in run their use case
 * and hand its answer back, so a caller that wants the state to follow an answer adds an event
 * afterwards. Users are compared without their password throughout.
 */
#include "app/features/auth/bloc/authentication_bloc.h"

#include "app/core/state/async.h"
#include "domain/usecases/auth/auto_login_usecase.h"

namespace {
// Takes the user by value, so the password is cleared in a copy and the caller's user keeps it.
User withoutPassword(User user)
{
    user.password.clear();
    return user;
}

AuthenticationState initialState(const std::optional<User> &user)
{
    return user ? AuthenticationState::authenticated(*user) : AuthenticationState::unknown();
}
} // namespace

bool isEmptyUser(const User &user)
{
    return withoutPassword(user) == User();
}

// Two states that differ only in the user's password count as equal.
bool AuthenticationState::operator==(const AuthenticationState &other) const
{
    return status == other.status && withoutPassword(user) == withoutPassword(other.user);
}

AuthenticationBloc::AuthenticationBloc(std::shared_ptr<Logout> logoutUseCase, std::shared_ptr<Login> loginUseCase,
                                       std::shared_ptr<AutoLogin> autoLoginUseCase,
                                       std::shared_ptr<DeleteAccount> deleteAccountUseCase, std::optional<User> user,
                                       QObject *parent)
    : Bloc(initialState(user), parent),
      logoutUseCase_(std::move(logoutUseCase)),
      loginUseCase_(std::move(loginUseCase)),
      autoLoginUseCase_(std::move(autoLoginUseCase)),
      deleteAccountUseCase_(std::move(deleteAccountUseCase))
{
}

QCoro::Task<void> AuthenticationBloc::handle(AuthenticationUserChanged event)
{
    // An empty user means nobody is signed in, even when its password is filled.
    if (isEmptyUser(event.user))
        emitState(AuthenticationState::unauthenticated());
    else
        emitState(AuthenticationState::authenticated(std::move(event.user)));
    co_return;
}

QCoro::Task<void> AuthenticationBloc::handle(AuthenticationLogoutRequested)
{
    emitState(AuthenticationState::unauthenticated());
    co_return;
}

QCoro::Task<void> AuthenticationBloc::handle(AuthenticationStatusChanged event)
{
    switch (event.status) {
    case AuthenticationStatus::unauthenticated:
        emitState(AuthenticationState::unauthenticated());
        break;
    case AuthenticationStatus::authenticated:
        // This event brings no user, so the one already in the state is kept. Coming from unknown
        // that user is empty, and the result is unauthenticated rather than authenticated with
        // nobody.
        if (isEmptyUser(state().user))
            emitState(AuthenticationState::unauthenticated());
        else
            emitState(AuthenticationState::authenticated(state().user));
        break;
    case AuthenticationStatus::unknown:
        emitState(AuthenticationState::unknown());
        break;
    }
    co_return;
}

QCoro::Task<DataResponse<User>> AuthenticationBloc::login(LoginParams params)
{
    DataResponse<User> answer = co_await guarded(loginUseCase_->call(std::move(params)));
    co_return answer;
}

QCoro::Task<DataResponse<bool>> AuthenticationBloc::logout()
{
    // Taken before the wait, because the bloc may be gone when the use case answers; the counter
    // is then left alone.
    const LifetimeToken alive = lifetime();
    // A count, not a flag: with two sign-outs overlapping it reaches 2, and isSigningOut() stays
    // true until both have ended.
    ++signingOut_;
    const NoParams none;
    DataResponse<bool> answer = co_await guarded(logoutUseCase_->call(none));
    if (alive)
        --signingOut_;
    co_return answer;
}

// Needs success and a failure together: a plain success carries no failure and a failed sign-out
// has no success, so both give false.
bool AuthenticationBloc::signedOutWithoutTheService(const DataResponse<bool> &answer)
{
    // The local sign-out succeeded; the failure is the service's.
    return answer.success && answer.failure && AutoLoginUseCase::serviceDidNotAnswer(DataResponse<bool>::fail(answer.failure));
}

QCoro::Task<DataResponse<bool>> AuthenticationBloc::delete_(DeleteAccountParams params)
{
    DataResponse<bool> answer = co_await guarded(deleteAccountUseCase_->call(std::move(params)));
    co_return answer;
}

QCoro::Task<DataResponse<bool>> AuthenticationBloc::autoLogin()
{
    const NoParams none;
    DataResponse<bool> answer = co_await guarded(autoLoginUseCase_->call(none));
    co_return answer;
}
