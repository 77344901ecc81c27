/*
 * Gives tests a way to steer and inspect the socket side of the test service, and to wait for
 * asynchronous results on the Qt event loop. The named helpers build a JSON body, pass through
 * get, post or del into one private call, and unpack the answer. A missing or mistyped field
 * becomes an empty string, 0 or an empty array through Qt's JSON conversions, so a failed request
 * shows up as an unexpected value in the test.
 */
#pragma once

#include "support/test_server.h"
#include "support/test_server_control.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QThread>
#include <functional>

// Runs the event loop until the condition holds or the time is up; answers the condition.
inline bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 5000)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is checked before the clock, so one that already holds returns true without
    // running any events. It is evaluated again on every round and should therefore have no side
    // effects.
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        // Events are handled for up to 20 ms a round; the short sleep keeps an idle wait from
        // using a whole core.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

// Runs the event loop for a while, for things that must NOT happen.
inline void runFor(int ms)
{
    // The condition never holds, so the wait always lasts the full time and its false result
    // carries no meaning.
    waitUntil([] { return false; }, ms);
}

// The control routes of the test service's socket side (/__test/sync/...), called
// synchronously from test bodies.
class SyncServerControl {
public:
    explicit SyncServerControl(const TestServer &server) : control_(server) {}

    QJsonValue get(const QString &path) { return call("GET", path, {}); }
    QJsonValue post(const QString &path, const QJsonValue &body) { return call("POST", path, body); }
    QJsonValue del(const QString &path) { return call("DELETE", path, {}); }

    // A valid access token of the user.
    QString token(const QString &userId, const QString &token = {})
    {
        QJsonObject body{{"userId", userId}};
        // The key is left out when no token is given, so the token to use is the one read from the
        // answer.
        if (!token.isEmpty())
            body["token"] = token;
        return post("/__test/sync/tokens", body).toObject().value("token").toString();
    }
    int emitEvent(const QString &event, const QJsonValue &data, const QString &userId = {})
    {
        QJsonObject body{{"event", event}, {"data", data}};
        if (!userId.isEmpty())
            body["userId"] = userId;
        return post("/__test/sync/emit", body).toObject().value("sent").toInt();
    }
    int drop(const QString &mode, const QString &userId = {})
    {
        QJsonObject body{{"mode", mode}};
        if (!userId.isEmpty())
            body["userId"] = userId;
        return post("/__test/sync/drop", body).toObject().value("dropped").toInt();
    }
    QJsonArray connections() { return get("/__test/sync/connections").toArray(); }
    QJsonArray liveConnections()
    {
        QJsonArray out;
        for (const QJsonValue &c : connections())
            if (c.toObject().value("connected").toBool())
                out.append(c);
        return out;
    }
    QJsonArray events(const QString &event = {})
    {
        // With "push" the path becomes "/__test/sync/events?event=push"; without a name there is
        // no query. The name is appended as it is, without percent-encoding.
        return get(QStringLiteral("/__test/sync/events") + (event.isEmpty() ? QString() : "?event=" + event)).toArray();
    }
    void seed(const QString &userId, const QJsonObject &items) { post("/__test/data/" + userId, items); }
    QJsonObject data(const QString &userId) { return get("/__test/data/" + userId).toObject(); }

private:
    QJsonValue call(const QByteArray &verb, const QString &path, const QJsonValue &body)
    {
        return control_.send(verb, path, body);
    }

    TestServerControl control_;
};
