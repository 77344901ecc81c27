/*
 * Serves log queries from one list and records pull and push requests, whose replies come
 * separately through the newest fake socket. connect attaches the handlers to a fresh socket, so
 * it must have produced one before deliverPulled or deliverPushed is called. A log's lastPulledAt
 * splits the list in two roles: positive values compete for the current log, while a finished log
 * with 0 marks the first sync. Changes to logs are made before any wait, so a held create or
 * update is already visible in the list.
 */
#pragma once

// An in-memory sync repository: the logs with the lookups of the real one, and a
// channel whose sockets are FakeSyncSockets. "pull" and "push" are recorded; the
// test answers them by delivering "pulled" and "pushed" on the latest socket.

#include "core/utils/object_id.h"
#include "domain/reposities/sync_reposity.h"
#include "fakes/fake_reposity_controls.h"
#include "fakes/fake_sync_socket.h"

#include <QJsonObject>
#include <algorithm>

class FakeSyncReposity final : public SyncReposity, public FakeReposityControls {
public:
    struct PullCall {
        qint64 lastPulledAt = 0;
        QString schemaVersion;
        QString userId;
    };
    struct PushCall {
        qint64 lastPulledAt = 0;
        SyncChange<Notebook> notebooks;
        SyncChange<Page> pages;
        SyncChange<Story> stories;
        QString userId;
    };

    // The stored logs in the order they were created. Tests may fill and read them.
    QList<SyncLog> logs;
    QList<PullCall> pulls;
    QList<PushCall> pushes;
    // Every socket handed out by connect, the latest last.
    QList<std::shared_ptr<FakeSyncSocket>> sockets;
    // connect answers success true but no socket.
    bool connectWithoutSocket = false;
    // Whether the latest connect was given a "pushed" handler.
    bool hasPushedHandler = false;

    // Null until connect has made a socket. After a reconnect this is the new one, while older
    // sockets stay in the list for inspection.
    std::shared_ptr<FakeSyncSocket> socket() const { return sockets.isEmpty() ? nullptr : sockets.last(); }
    // Requires an earlier connect that produced a socket, because the pointer is used unchecked.
    void deliverPulled(const QJsonValue &message) { socket()->deliver(QStringLiteral("pulled"), message); }
    // Has the same precondition as deliverPulled, and reaches nobody when connect was given no
    // "pushed" handler.
    void deliverPushed(const QJsonValue &message) { socket()->deliver(QStringLiteral("pushed"), message); }

    // The current log as the real repository picks it: the newest with lastPulledAt > 0.
    std::optional<SyncLog> current(const QString &userId) const
    {
        std::optional<SyncLog> newest;
        for (const auto &log : logs) {
            if (ownerOf(log) != userId || log.lastPulledAt <= 0)
                continue;
            // Later in the list wins a tie of creation times.
            if (!newest || log.created.value_or(DateTime()) >= newest->created.value_or(DateTime()))
                newest = log;
        }
        // For example, with logs created at 10:00 (lastPulledAt 5), 11:00 (lastPulledAt 0) and
        // 10:00 (lastPulledAt 7), the second is skipped and the third wins the tie. Empty when no
        // log of the user qualifies.
        return newest;
    }
    QList<SyncLog> logsOf(const QString &userId) const
    {
        QList<SyncLog> out;
        for (const auto &log : logs)
            if (ownerOf(log) == userId)
                out.append(log);
        return out;
    }
    // Stores a log as the real create would; answers it with its id.
    SyncLog seed(SyncLog log)
    {
        if (log.id.isEmpty())
            log.id = ObjectId::generate();
        // One reading serves both fields, so they are equal on a new log. Times set by the caller
        // are overwritten; a test that needs a log of a certain age has to put it into logs
        // directly.
        const auto now = DateTime::now();
        log.created = now;
        log.updated = now;
        logs.append(log);
        return log;
    }

    QCoro::Task<DataResponse<SyncLog>> getLastByUser(QString userId) override
    {
        if (enter(QStringLiteral("getLastByUser")))
            co_return refused<SyncLog>();
        const auto log = current(userId);
        // No current log is a success without data, not a failure.
        co_return log ? DataResponse<SyncLog>::ok(*log) : DataResponse<SyncLog>::ok();
    }

    QCoro::Task<DataResponse<QList<SyncLog>>> getListByUser(QString userId) override
    {
        if (enter(QStringLiteral("getListByUser")))
            co_return refused<QList<SyncLog>>();
        co_return DataResponse<QList<SyncLog>>::ok(logsOf(userId));
    }

    QCoro::Task<DataResponse<SyncLog>> create(SyncLog log) override
    {
        if (enter(QStringLiteral("create")))
            co_return refused<SyncLog>();
        const SyncLog stored = seed(log);
        co_await inFlight(QStringLiteral("create"));
        co_return DataResponse<SyncLog>::ok(stored);
    }

    QCoro::Task<DataResponse<bool>> update(SyncLog log) override
    {
        if (enter(QStringLiteral("update")))
            co_return refused<bool>();
        // Points into logs, so it is valid only until the list changes. The fields are therefore
        // all written before the wait below, during which a test may add or remove logs.
        SyncLog *target = find(log.id);
        if (!target)
            co_return DataResponse<bool>::fail();
        // Only the fields listed here are taken over. The owner, created and lastPulledAt keep
        // their stored values, so an update does not change which log current picks.
        target->status = log.status;
        // A message " done " is stored as "done", and an absent message clears the earlier one.
        target->message = log.message ? std::optional<QString>(log.message->trimmed()) : std::nullopt;
        target->updated = DateTime::now();
        target->timestamp = log.timestamp;
        target->currentSchemaVersion = log.currentSchemaVersion;
        target->enableSchemaVersion = log.enableSchemaVersion;
        target->lastSyncedSchemaVersion = log.lastSyncedSchemaVersion;
        co_await inFlight(QStringLiteral("update"));
        co_return DataResponse<bool>::ok();
    }

    QCoro::Task<DataResponse<bool>> delete_(QString id) override
    {
        if (enter(QStringLiteral("delete_")))
            co_return refused<bool>();
        const bool removed = logs.removeIf([&](const SyncLog &l) { return l.id == id; }) > 0;
        co_return removed ? DataResponse<bool>::ok() : DataResponse<bool>::fail();
    }

    QCoro::Task<DataResponse<bool>> deleteAll(QList<QString> ids) override
    {
        if (enter(QStringLiteral("deleteAll")))
            co_return refused<bool>();
        // Success means one removed log per requested id. With ids a and b where only a exists, a
        // is removed and the answer is still a failure, since 1 differs from 2. An empty list
        // succeeds.
        const auto removed = logs.removeIf([&](const SyncLog &l) { return ids.contains(l.id); });
        co_return removed == ids.size() ? DataResponse<bool>::ok() : DataResponse<bool>::fail();
    }

    QCoro::Task<DataResponse<std::shared_ptr<SyncSocket>>> connect(MessageHandler onPulled, QString userId,
                                                                   MessageHandler onPushed = {}) override
    {
        if (enter(QStringLiteral("connect")))
            co_return refused<std::shared_ptr<SyncSocket>>();
        // Returns before the previous socket is destroyed, so that one stays the latest and
        // hasPushedHandler keeps its value.
        if (connectWithoutSocket)
            co_return DataResponse<std::shared_ptr<SyncSocket>>::ok(nullptr);
        // The client keeps one connection: the previous socket goes.
        if (auto previous = socket())
            previous->destroy();
        // This local hides the socket() method for the rest of the function, so the previous
        // socket has to be fetched above.
        auto socket = std::make_shared<FakeSyncSocket>(userId);
        socket->on(QStringLiteral("pulled"), onPulled);
        hasPushedHandler = bool(onPushed);
        if (onPushed)
            socket->on(QStringLiteral("pushed"), onPushed);
        sockets.append(socket);
        co_return DataResponse<std::shared_ptr<SyncSocket>>::ok(socket);
    }

    QCoro::Task<void> pull(qint64 lastPulledAt, QString schemaVersion, QString userId) override
    {
        // There is no response to refuse with, so only a configured throw keeps the request from
        // being recorded.
        enter(QStringLiteral("pull"));
        pulls.append({lastPulledAt, schemaVersion, userId});
        co_return;
    }

    QCoro::Task<void> push(qint64 lastPulledAt, SyncChange<Notebook> notebooks, SyncChange<Page> pages,
                           SyncChange<Story> stories, QString userId) override
    {
        enter(QStringLiteral("push"));
        // Only recorded: the logs stay as they are, and the caller hears nothing until the test
        // delivers "pushed".
        pushes.append({lastPulledAt, notebooks, pages, stories, userId});
        co_return;
    }

    QCoro::Task<DataResponse<bool>> checkHasFirstSynced(QString userId) override
    {
        if (enter(QStringLiteral("checkHasFirstSynced")))
            co_return refused<bool>();
        // Needs exactly 0 together with the finished status. current requires a value above 0, so
        // the same log never serves both purposes.
        const bool marked = std::any_of(logs.cbegin(), logs.cend(), [&](const SyncLog &l) {
            return ownerOf(l) == userId && l.lastPulledAt == 0 && l.status == SyncStatus::finished;
        });
        co_return marked ? DataResponse<bool>::ok() : DataResponse<bool>::fail();
    }

private:
    // A log without a user yields an empty id and so matches no real user.
    static QString ownerOf(const SyncLog &log) { return log.user ? log.user->id : QString(); }
    // Gives the first log with this id, or null. Adding or removing logs can invalidate the
    // pointer.
    SyncLog *find(const QString &id)
    {
        for (auto &log : logs)
            if (log.id == id)
                return &log;
        return nullptr;
    }
};
