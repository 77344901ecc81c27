#include "domain/usecases/sync/sync_support.h"

#include "core/platform/delay.h"
#include "core/utils/logger.h"

namespace sync_support {

namespace {
QCoro::Task<void> guarded(QCoro::Task<void> task, QString what)
{
    try {
        co_await std::move(task);
    } catch (...) {
        Logger::error(what, std::current_exception());
    }
}
} // namespace

void runDetached(QCoro::Task<void> task, QString what)
{
    guarded(std::move(task), std::move(what));
}

QCoro::Task<void> nothing()
{
    co_return;
}

void listenToConnection(SyncSocket &socket, std::function<void()> onError)
{
    socket.on(QStringLiteral("connect_error"), [onError](const QJsonValue &) { onError(); });
    socket.on(QStringLiteral("connect_timeout"), [onError](const QJsonValue &) { onError(); });
    socket.on(QStringLiteral("disconnect"), [](const QJsonValue &reason) {
        Logger::info(QStringLiteral("sync socket disconnected") +
                     (reason.isString() ? QStringLiteral(": ") + reason.toString() : QString()));
    });
}

User owner(const QString &userId)
{
    return User{.id = userId};
}

QString ownerId(const SyncLog &log)
{
    return log.user ? log.user->id : QString();
}

PullTurn::PullTurn(Delay &delay) : delay_(delay)
{
    clock_.start();
}

void PullTurn::count(const Page &page)
{
    counted_ += page.content.size();
    if (page.syncedContent)
        counted_ += page.syncedContent->size();
}

bool PullTurn::spent() const
{
    // Only merges of long texts take a turn's time: pages a few kilobytes long, however
    // many, are written as they were (the time a part took is no reason to pause then).
    return counted_ >= characters || (counted_ >= timedFrom && clock_.elapsed() >= allowance.count());
}

QCoro::Task<void> PullTurn::next()
{
    if (!spent())
        co_return;
    co_await delay_.wait(std::chrono::milliseconds(0));
    counted_ = 0;
    clock_.restart();
}

} // namespace sync_support
