#pragma once

#include "app/core/state/bloc.h"
#include "domain/core/enums.h"
#include "domain/core/usecase.h"
#include "domain/entities/user.h"

#include <memory>
#include <optional>

// Whether the user is the empty user (equality of every field but the password).
bool isEmptyUser(const User &user);

struct AuthenticationState {
    AuthenticationStatus status = AuthenticationStatus::unknown;
    User user;

    static AuthenticationState unknown() { return {}; }
    static AuthenticationState authenticated(User user) { return {AuthenticationStatus::authenticated, std::move(user)}; }
    static AuthenticationState unauthenticated() { return {AuthenticationStatus::unauthenticated, User()}; }

    bool operator==(const AuthenticationState &other) const;
};

// Events (AuthenticationEvent).
struct AuthenticationUserChanged {
    User user;
    bool operator==(const AuthenticationUserChanged &) const = default;
};
struct AuthenticationLogoutRequested {
    bool operator==(const AuthenticationLogoutRequested &) const = default;
};
struct AuthenticationStatusChanged {
    AuthenticationStatus status = AuthenticationStatus::unknown;
    bool operator==(const AuthenticationStatusChanged &) const = default;
};

// Whether a user is signed in, and which one. The operations run their use case and
// answer its response without changing the state; they never throw (an error thrown
// by a use case is a failed response carrying it).
class AuthenticationBloc
    : public Bloc<AuthenticationState, AuthenticationUserChanged, AuthenticationLogoutRequested,
                  AuthenticationStatusChanged> {
public:
    using Logout = UseCase<bool, NoParams>;
    using Login = UseCase<User, LoginParams>;
    using AutoLogin = UseCase<bool, NoParams>;
    using DeleteAccount = UseCase<bool, DeleteAccountParams>;

    // With a user, authenticated with that user; without, unknown.
    AuthenticationBloc(std::shared_ptr<Logout> logoutUseCase, std::shared_ptr<Login> loginUseCase,
                       std::shared_ptr<AutoLogin> autoLoginUseCase, std::shared_ptr<DeleteAccount> deleteAccountUseCase,
                       std::optional<User> user = std::nullopt, QObject *parent = nullptr);

    QCoro::Task<DataResponse<User>> login(LoginParams params);
    QCoro::Task<DataResponse<bool>> logout();
    QCoro::Task<DataResponse<bool>> delete_(DeleteAccountParams params);
    QCoro::Task<DataResponse<bool>> autoLogin();
    bool isAuthenticated() const { return state().status == AuthenticationStatus::authenticated; }
    // While a sign-out runs: its own outcome tells the author what happened, so a
    // request of it that the service did not answer needs no toast of its own.
    bool isSigningOut() const { return signingOut_ > 0; }
    // A sign-out done here while the service did not answer it (the unsent edits
    // stay in this data folder for the next sign-in).
    static bool signedOutWithoutTheService(const DataResponse<bool> &answer);

protected:
    QCoro::Task<void> handle(AuthenticationUserChanged event) override;
    QCoro::Task<void> handle(AuthenticationLogoutRequested event) override;
    QCoro::Task<void> handle(AuthenticationStatusChanged event) override;

private:
    std::shared_ptr<Logout> logoutUseCase_;
    std::shared_ptr<Login> loginUseCase_;
    std::shared_ptr<AutoLogin> autoLoginUseCase_;
    std::shared_ptr<DeleteAccount> deleteAccountUseCase_;
    int signingOut_ = 0;
};
