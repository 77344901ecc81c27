#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

// What a guard decides for one navigation.
struct GuardDecision {
    enum class Kind { pass, redirect, stay };
    Kind kind = Kind::pass;
    QString path; // for redirect

    static GuardDecision pass() { return {}; }
    static GuardDecision redirect(QString path) { return {Kind::redirect, std::move(path)}; }
    static GuardDecision stay() { return {Kind::stay, {}}; }
};

// One check of every navigation (and of the router's first build). `current` is ""
// before the first route is shown.
class RouteGuard {
public:
    virtual ~RouteGuard() = default;
    virtual GuardDecision check(const QString &target, const QString &current) = 0;
};

// Signed-in routes (writing, first sync and the quick-capture card, which saves drafts
// under the user) need a signed-in user; otherwise they go to "/login", or stay where
// they are when that is where they are already going or are.
class SignInGuard final : public RouteGuard {
public:
    // `signedIn` answers whether a user is signed in now (unset: nobody is).
    explicit SignInGuard(std::function<bool()> signedIn);
    GuardDecision check(const QString &target, const QString &current) override;
    static bool covers(const QString &path);

private:
    std::function<bool()> signedIn_;
};

// While a writing marathon runs, every navigation is refused and the user is told.
class MarathonGuard final : public RouteGuard {
public:
    // `running` answers whether a marathon runs now (unset: none does); `refuse` shows
    // the message of a refusal.
    MarathonGuard(std::function<bool()> running, std::function<void(const QString &message)> refuse);
    GuardDecision check(const QString &target, const QString &current) override;

private:
    std::function<bool()> running_;
    std::function<void(const QString &)> refuse_;
};

// What the guards ask the rest of the program.
struct RouteGuardChecks {
    std::function<bool()> signedIn;
    std::function<bool()> marathonRunning;
    std::function<void(const QString &message)> refuse;
};

// The guards in their order: sign-in, then the marathon.
std::vector<std::unique_ptr<RouteGuard>> routeGuards(RouteGuardChecks checks);
