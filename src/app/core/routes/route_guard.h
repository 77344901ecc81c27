#pragma once

#include <QString>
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
// under the user) need an authenticated AuthenticationBloc; otherwise they go to
// "/login", or stay where they are when that is where they are already going or are.
class SignInGuard final : public RouteGuard {
public:
    GuardDecision check(const QString &target, const QString &current) override;
    static bool covers(const QString &path);
};

// While a writing marathon runs, every navigation is refused with a toast.
class MarathonGuard final : public RouteGuard {
public:
    GuardDecision check(const QString &target, const QString &current) override;
};

// The guards in their order.
std::vector<std::unique_ptr<RouteGuard>> defaultRouteGuards();
