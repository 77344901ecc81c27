/*
 * Keeps named secrets in the desktop's credential store by running QtKeychain jobs inside
 * coroutines. read(), write() and remove() follow one path: wait for a turn on the mutex, build a
 * job, await its finished signal, then turn its error into a result or a CredentialStoreError. The
 * scoped store has no locking or error handling of its own; it renames the entry and passes the
 * call on.
 */
#include "core/platform/credential_store.h"

#include "core/utils/async_mutex.h"
#include "core/utils/errors.h"

#include <QCoroSignal>
#include <QPointer>
#include <qt6keychain/keychain.h>

struct KeychainCredentialStore::State {
    QString service;
    AsyncMutex turns; // QtKeychain queues jobs too; this also keeps completions in order
};

namespace {

template <class JobT>
std::unique_ptr<JobT, void (*)(JobT *)> makeJob(const QString &service, const QString &name)
{
    // The job must outlive its finished signal, because its error and text are read afterwards;
    // hence auto-delete is off. The deleter uses deleteLater() because the coroutine can resume
    // inside that signal, where a plain delete would destroy the sender.
    auto job = std::unique_ptr<JobT, void (*)(JobT *)>(new JobT(service), [](JobT *j) { j->deleteLater(); });
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(name);
    return job;
}

// Starts the job and waits for its end.
QCoro::Task<void> run(QKeychain::Job *job)
{
    // Set up before start(), so that an early end is not missed. Only a raw pointer is held here:
    // the caller keeps the job alive until the wait is over.
    auto finished = qCoro(job, &QKeychain::Job::finished);
    job->start();
    co_await std::move(finished);
}

[[noreturn]] void fail(const char *action, const QString &name, const QKeychain::Job &job)
{
    throw CredentialStoreError(QStringLiteral("credential store: %1 of \"%2\" failed (%3)")
                         .arg(QLatin1String(action), name, job.errorString()));
}

} // namespace

KeychainCredentialStore::KeychainCredentialStore(QString service) : state_(std::make_shared<State>())
{
    state_->service = std::move(service);
}

KeychainCredentialStore::~KeychainCredentialStore() = default;

QCoro::Task<std::optional<QString>> KeychainCredentialStore::read(QString name)
{
    // This copy keeps the service name and the mutex alive if the store is destroyed while the
    // coroutine is suspended.
    const auto state = state_;
    auto turn = co_await state->turns.lock();
    auto job = makeJob<QKeychain::ReadPasswordJob>(state->service, name);
    co_await run(job.get());
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError)
        fail("reading", name, *job);
    co_return job->textData();
}

QCoro::Task<void> KeychainCredentialStore::write(QString name, QString secret)
{
    const auto state = state_;
    auto turn = co_await state->turns.lock();
    auto job = makeJob<QKeychain::WritePasswordJob>(state->service, name);
    job->setTextData(secret);
    co_await run(job.get());
    if (job->error() != QKeychain::NoError)
        fail("writing", name, *job);
}

QCoro::Task<void> KeychainCredentialStore::remove(QString name)
{
    const auto state = state_;
    auto turn = co_await state->turns.lock();
    auto job = makeJob<QKeychain::DeletePasswordJob>(state->service, name);
    co_await run(job.get());
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        fail("deleting", name, *job);
}

ScopedCredentialStore::ScopedCredentialStore(std::shared_ptr<CredentialStore> shared, QString scope)
    : shared_(std::move(shared)), scope_(std::move(scope))
{
}

QString ScopedCredentialStore::entryName(const QString &name) const
{
    return name + QLatin1Char('@') + scope_;
}

QCoro::Task<std::optional<QString>> ScopedCredentialStore::read(QString name)
{
    // No coroutine of its own: the shared store's task goes straight to the caller, errors
    // included.
    return shared_->read(entryName(name));
}

QCoro::Task<void> ScopedCredentialStore::write(QString name, QString secret)
{
    return shared_->write(entryName(name), std::move(secret));
}

QCoro::Task<void> ScopedCredentialStore::remove(QString name)
{
    return shared_->remove(entryName(name));
}
