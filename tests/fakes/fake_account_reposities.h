/*
 * Answers sign-in, settings, quota, account deletion and profile calls from public members that a
 * test fills beforehand and reads afterwards. An operation first goes through enter, which logs
 * the call and may throw or ask for a refusal before any state is touched. Many then await
 * inFlight, where a test can hold them. Which side of that wait a state change or lookup stands on
 * decides what a test sees during the hold, so moving such a line changes the behaviour under
 * test.
 */
#pragma once

// In-memory user and profile repositories: a small "server" of accounts, settings and
// quotas, the local user rows, the cookie jar and the stored profile.

#include "core/utils/object_id.h"
#include "domain/reposities/profile_reposity.h"
#include "domain/reposities/uesr_reposity.h"
#include "fakes/fake_reposity_controls.h"

#include <QHash>
#include <QList>
#include <optional>

class FakeUserReposity final : public UserReposity, public FakeReposityControls {
public:
    // An account as the server keeps it; `user.token` is what a sign-in hands out.
    struct Account {
        User user;
        QString password;
    };
    // Holds the arguments exactly as passed, before any trimming.
    struct Deletion {
        QString userId, username, email, password;
    };

    QList<Account> accounts;
    // The session the server resumes on autoLogin; logout ends it.
    bool sessionActive = true;
    // Separate from sessionActive: logout leaves it alone and clearCookies changes nothing else,
    // while a successful login sets both.
    bool hasCookies = true;
    // The local user rows.
    QList<User> localUsers;
    QHash<QString, DesktopSetting> serverSettings;
    QHash<QString, ImageQuota> quotas;

    // What the use cases handed over, in order.
    QList<QPair<QString, QString>> logins;
    QList<QPair<QString, DesktopSetting>> sentSettings;
    QList<Deletion> deletions;

    static FailurePtr refusal(const QString &message, int code)
    {
        return makeFailure({.message = message, .errorCode = code});
    }

    QCoro::Task<DataResponse<User>> login(QString account, QString password) override
    {
        if (enter(QStringLiteral("login")))
            co_return refused<User>();
        // Recorded before the lookup and untrimmed, so failed sign-ins appear here too, with the
        // text as typed.
        logins.append({account, password});
        std::optional<User> found;
        // Either the username or the email may match, and the input is trimmed but the stored
        // values are not: " ann " finds "ann". The loop does not stop at a hit, so the last of
        // several matching accounts wins.
        for (const auto &a : accounts)
            if ((a.user.username == account.trimmed() || a.user.email == account.trimmed()) &&
                a.password == password.trimmed())
                found = a.user;
        // The account was copied before this wait, so editing accounts during a hold does not
        // change the answer. The session flags are set only afterwards, so a held login does not
        // count as signed in yet.
        co_await inFlight(QStringLiteral("login"));
        if (!found)
            co_return DataResponse<User>::fail(refusal(QStringLiteral("wrong account or password"), 10001));
        sessionActive = true;
        hasCookies = true;
        co_return DataResponse<User>::ok(*found);
    }

    QCoro::Task<DataResponse<void>> autoLogin() override
    {
        if (enter(QStringLiteral("autoLogin")))
            co_return refused<void>();
        co_await inFlight(QStringLiteral("autoLogin"));
        // Read after the wait: a logout made while autoLogin is held turns its answer into the 401
        // failure.
        co_return sessionActive ? DataResponse<void>::ok()
                                : DataResponse<void>::fail(refusal(QStringLiteral("not signed in"), 401));
    }

    QCoro::Task<DataResponse<void>> logout() override
    {
        if (enter(QStringLiteral("logout")))
            co_return refused<void>();
        // Ended before the wait, so the session is already gone while logout is still in flight.
        sessionActive = false;
        co_await inFlight(QStringLiteral("logout"));
        co_return DataResponse<void>::ok();
    }

    QCoro::Task<DataResponse<bool>> clearCookies() override
    {
        if (enter(QStringLiteral("clearCookies")))
            co_return refused<bool>();
        hasCookies = false;
        co_return DataResponse<bool>::ok(true);
    }

    QCoro::Task<DataResponse<User>> get(QString userId) override
    {
        if (enter(QStringLiteral("get")))
            co_return refused<User>();
        for (const auto &u : localUsers)
            if (u.id == userId)
                co_return DataResponse<User>::ok(u);
        // An unknown id is a success without a user, not a failure; callers have to check for the
        // data.
        co_return DataResponse<User>::ok();
    }

    QCoro::Task<DataResponse<User>> create(User user) override
    {
        if (enter(QStringLiteral("create")))
            co_return refused<User>();
        // An id supplied by the caller is kept; one is generated only when it is empty.
        if (user.id.isEmpty())
            user.id = ObjectId::generate();
        // Neither the stored row nor the answer carries the token, even if the caller passed one.
        user.token.clear();
        // Dropping any row with this id first keeps ids unique, so creating the same user twice
        // replaces the row and moves it to the end.
        localUsers.removeIf([&](const User &u) { return u.id == user.id; });
        localUsers.append(user);
        co_await inFlight(QStringLiteral("create"));
        co_return DataResponse<User>::ok(user);
    }

    QCoro::Task<DataResponse<DesktopSetting>> getDesktopSetting(QString userId) override
    {
        if (enter(QStringLiteral("getDesktopSetting")))
            co_return refused<DesktopSetting>();
        co_await inFlight(QStringLiteral("getDesktopSetting"));
        // Looked up after the wait, so settings stored during a hold are returned, and the
        // iterator never lives across a suspension in which the hash could change.
        if (const auto it = serverSettings.constFind(userId); it != serverSettings.cend())
            co_return DataResponse<DesktopSetting>::ok(*it);
        co_return DataResponse<DesktopSetting>::ok();
    }

    QCoro::Task<DataResponse<bool>> updateSetting(QString userId, DesktopSetting setting) override
    {
        if (enter(QStringLiteral("updateSetting")))
            co_return refused<bool>();
        sentSettings.append({userId, setting});
        // Replaces the whole setting of this user, with no merging of fields, and does so before
        // the wait.
        serverSettings.insert(userId, setting);
        co_await inFlight(QStringLiteral("updateSetting"));
        co_return DataResponse<bool>::ok();
    }

    QCoro::Task<DataResponse<ImageQuota>> checkImageQuotas(QString userId) override
    {
        if (enter(QStringLiteral("checkImageQuotas")))
            co_return refused<ImageQuota>();
        // A user with no entry gets a default-constructed quota, still as a success.
        co_return DataResponse<ImageQuota>::ok(quotas.value(userId));
    }

    QCoro::Task<DataResponse<bool>> delete_(QString userId, QString username, QString email,
                                            QString password) override
    {
        if (enter(QStringLiteral("delete_")))
            co_return refused<bool>();
        // Recorded before the details are compared, so rejected deletions are listed as well.
        deletions.append({userId, username, email, password});
        // All four details must belong to the same account. The id is compared as given, the other
        // three after trimming the input.
        const auto removed = accounts.removeIf([&](const Account &a) {
            return a.user.id == userId && a.user.username == username.trimmed() && a.user.email == email.trimmed() &&
                   a.password == password.trimmed();
        });
        co_await inFlight(QStringLiteral("delete_"));
        if (removed == 0)
            co_return DataResponse<bool>::fail(refusal(QStringLiteral("account details do not match"), 10002),
                                               false);
        // Reached only when an account matched, and only after the wait: during a hold the server
        // account is gone but the local row is still there.
        localUsers.removeIf([&](const User &u) { return u.id == userId; });
        co_return DataResponse<bool>::ok(true);
    }
};

class FakeProfileReposity final : public ProfileReposity, public FakeReposityControls {
public:
    // The stored profile; none: nothing stored yet (getProfile answers the default one).
    std::optional<Profile> profile;
    // Every profile handed to saveProfile, in order.
    QList<Profile> saved;
    // Answers getProfile with success true but no profile.
    bool answerWithoutProfile = false;

    QCoro::Task<DataResponse<Profile>> getProfile() override
    {
        if (enter(QStringLiteral("getProfile")))
            co_return refused<Profile>();
        // Copied before the wait, so a saveProfile that runs while this call is held does not
        // alter its answer.
        const Profile current = profile.value_or(Profile());
        co_await inFlight(QStringLiteral("getProfile"));
        co_return answerWithoutProfile ? DataResponse<Profile>::ok() : DataResponse<Profile>::ok(current);
    }

    // The profile is stored before the call completes, as the preferences store takes
    // the value at once and writes it out afterwards.
    QCoro::Task<void> saveProfile(Profile p) override
    {
        // The task carries no response to refuse with, so the result of enter is not used; an
        // error set through throwIn is what stops the profile from being stored.
        enter(QStringLiteral("saveProfile"));
        saved.append(p);
        profile = p;
        co_await inFlight(QStringLiteral("saveProfile"));
    }
};
