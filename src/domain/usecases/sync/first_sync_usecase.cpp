#include "domain/usecases/sync/first_sync_usecase.h"

#include "core/platform/delay.h"
#include "core/utils/logger.h"
#include "domain/usecases/sync/sync_items.h"
#include "domain/usecases/sync/sync_messages.h"
#include "domain/usecases/sync/sync_support.h"

#include <QSet>
#include <limits>
#include <type_traits>

using namespace sync_messages;

FirstSyncUseCase::FirstSyncUseCase(std::shared_ptr<NotebookReposity> notebookReposity,
                                   std::shared_ptr<StoryReposity> storyReposity,
                                   std::shared_ptr<PageReposity> pageReposity,
                                   std::shared_ptr<SyncReposity> syncReposity,
                                   std::shared_ptr<ProfileReposity> profileReposity, Delay &delay)
    : notebookReposity_(std::move(notebookReposity)),
      storyReposity_(std::move(storyReposity)),
      pageReposity_(std::move(pageReposity)),
      syncReposity_(std::move(syncReposity)),
      profileReposity_(std::move(profileReposity)),
      delay_(delay)
{
}

EventStream<SyncEvent> FirstSyncUseCase::status() const
{
    return events_.stream().startWith(SyncEvent{.status = SyncStatus::readyToPull});
}

void FirstSyncUseCase::emitStatus(SyncStatus status, FailurePtr failure)
{
    events_.add(SyncEvent{.status = status, .failure = std::move(failure)});
}

QCoro::Task<DataResponse<void>> FirstSyncUseCase::call(SyncParams params)
{
    if (params.userId.isEmpty())
        co_return DataResponse<void>::fail(makeFailure({.message = QStringLiteral("用户校验失败")}));

    keptVersions_ = 0;
    // Every run starts over: an earlier marker and current log go as well.
    const auto logs = co_await syncReposity_->getListByUser(params.userId);
    if (logs.data && !logs.data->isEmpty()) {
        QList<QString> ids;
        for (const auto &log : *logs.data)
            ids.append(log.id);
        co_await syncReposity_->deleteAll(ids);
    }

    // Records are built before the co_await that takes them: GCC 12 mishandles braced
    // temporaries inside a co_await expression.
    const SyncLog fresh{
        .status = SyncStatus::readyToPull,
        .id = QString(),
        .user = sync_support::owner(params.userId),
        .message = QString(),
        .currentSchemaVersion = params.schemaVersion,
        .lastSyncedSchemaVersion = params.schemaVersion,
        .enableSchemaVersion = QStringLiteral("0.0.0"),
        .lastPulledAt = 0,
        .timestamp = 0,
    };
    const auto created = co_await syncReposity_->create(fresh);
    if (!created.success || !created.data) {
        emitStatus(SyncStatus::error);
        co_return DataResponse<void>::fail(makeFailure({.message = QStringLiteral("创建日志失败")}));
    }
    const SyncLog firstLog = *created.data;

    const std::weak_ptr<int> alive = lifetime_;
    SyncReposity::MessageHandler onPulled = [this, alive, firstLog, params](const QJsonValue &message) {
        if (!alive.expired())
            _onPulled(firstLog, message, params);
    };
    const auto connected = co_await syncReposity_->connect(onPulled, params.userId);
    if (!connected.success || !connected.data || !*connected.data) {
        emitStatus(SyncStatus::error);
        co_return DataResponse<void>::fail(makeFailure({.message = QStringLiteral("connect fail")}));
    }
    socket_ = *connected.data;
    sync_support::listenToConnection(*socket_, [this, alive] {
        if (!alive.expired())
            emitStatus(SyncStatus::error);
    });

    _pull(firstLog);
    co_return DataResponse<void>::ok();
}

QCoro::Task<void> FirstSyncUseCase::reportError(SyncLog log, QString message, std::exception_ptr error)
{
    const SyncLog failedLog = log.copyWith([&](SyncLog &l) {
        l.status = SyncStatus::error;
        l.message = message;
    });
    co_await syncReposity_->update(failedLog);
    emitStatus(SyncStatus::error, makeFailure({.error = error}));
}

QCoro::Task<void> FirstSyncUseCase::_pull(SyncLog log)
{
    std::exception_ptr failed;
    try {
        co_await syncReposity_->pull(log.lastPulledAt, log.currentSchemaVersion, sync_support::ownerId(log));
        const SyncLog pullingLog = log.copyWith([](SyncLog &l) { l.status = SyncStatus::pulling; });
        co_await syncReposity_->update(pullingLog);
        emitStatus(SyncStatus::pulling);
    } catch (...) {
        failed = std::current_exception();
    }
    if (failed)
        sync_support::runDetached(reportError(log, QStringLiteral("pull error"), failed),
                                  QStringLiteral("first sync pull failed"));
}

QCoro::Task<void> FirstSyncUseCase::_onPulled(SyncLog log, QJsonValue message, SyncParams params)
{
    std::exception_ptr failed;
    try {
        const QJsonObject pulled = requireMap(message, QStringLiteral("the pulled message"));
        const qint64 timestamp = parseTimestamp(pulled.value(QStringLiteral("timestamp")));
        const QJsonObject changes = requireMap(pulled.value(QStringLiteral("changes")), QStringLiteral("changes"));

        const auto notebookChanges = kindChanges(changes, QStringLiteral("notebooks"));
        co_await _updateWritingItems<Notebook>(notebookChanges, notebookReposity_.get());
        const auto storyChanges = kindChanges(changes, QStringLiteral("stories"));
        co_await _updateWritingItems<Story>(storyChanges, storyReposity_.get());
        const auto pageChanges = kindChanges(changes, QStringLiteral("pages"));
        co_await _updateWritingItems<Page>(pageChanges, pageReposity_.get());

        if (params.isFullData)
            co_await _getFullData(sync_support::ownerId(log));

        const QString schemaVersion =
            requireText(pulled.value(QStringLiteral("schemaVersion")), QStringLiteral("schemaVersion"));
        // The first log becomes the first-sync marker: finished, from 0.
        const SyncLog finishedLog = log.copyWith([&](SyncLog &l) {
            l.status = SyncStatus::finished;
            l.currentSchemaVersion = schemaVersion;
            l.lastSyncedSchemaVersion = log.currentSchemaVersion;
            l.timestamp = timestamp;
        });
        co_await syncReposity_->update(finishedLog);
        // The scheduled synchronisation goes on from this one.
        const SyncLog next{
            .status = SyncStatus::readyToPull,
            .id = QString(),
            .user = sync_support::owner(sync_support::ownerId(log)),
            .message = QString(),
            .currentSchemaVersion = schemaVersion,
            .lastSyncedSchemaVersion = log.currentSchemaVersion,
            .enableSchemaVersion = QStringLiteral("0.0.0"),
            .lastPulledAt = timestamp,
            .timestamp = 0,
        };
        co_await syncReposity_->create(next);

        const auto profile = co_await profileReposity_->getProfile();
        if (profile.success && profile.data) {
            const Profile synced = profile.data->copyWith([](Profile &p) { p.hasFirstSynced = true; });
            co_await profileReposity_->saveProfile(synced);
        }

        if (socket_) {
            socket_->dispose();
            socket_.reset();
        }
        events_.add(SyncEvent{.status = SyncStatus::firstSyncFinished, .failure = nullptr, .keptVersions = keptVersions_});
    } catch (...) {
        failed = std::current_exception();
    }
    if (failed)
        sync_support::runDetached(reportError(log, QStringLiteral("onPulled error"), failed),
                                  QStringLiteral("first sync failed"));
}

template <class T>
QCoro::Task<void> FirstSyncUseCase::_updateWritingItems(QJsonObject changes, WritingReposity<T> *reposity)
{
    // Everything the user has arrives as created; known items are refreshed. A slice
    // at a time (each its own store transaction), so that thousands of pages never
    // exist as entities all at once.
    // A stored page with an edit not sent yet (written before a sign-out, or offline)
    // is not replaced: the server's text is merged into it, or kept as a version; an
    // item deleted and not sent yet stays deleted.
    // A slice goes in parts of a turn each (PullTurn); a row is read in the part that
    // writes it.
    const QJsonArray created = requireList(changes.value(QStringLiteral("created")), QStringLiteral("created"));
    sync_support::PullTurn turn(delay_);
    for (qsizetype from = 0; from < created.size(); from += sliceSize) {
        const QList<T> items = reposity->getListFromJson(sliceOf(created, from));
        turn.countArrived(items);
        for (qsizetype next = 0; next < items.size();) {
            co_await turn.next();
            QList<T> toCreate;
            QList<T> toUpdate;
            QList<PulledPage> keptText;
            do {
                const T &item = items[next++];
                const T copy =
                    sync_items::exchanged(sync_items::withSyncStatus(item, sync_items::firstSyncStatus(item)));
                turn.count(item);
                const auto stored = co_await reposity->get(item.id);
                if (!stored.data) {
                    toCreate.append(copy);
                    continue;
                }
                // A deletion not sent yet stays: the scheduled push sends it.
                if (stored.data->syncStatus == SyncItemStatus::deleted)
                    continue;
                if constexpr (std::is_same_v<T, Page>) {
                    if (sync_items::hasUnsentEdit(*stored.data)) {
                        // Its text may have to be fetched: a wait on the network, during
                        // which the author's saves go on. What the part read before it is
                        // written first, and this page's row is read again after it.
                        if (!toCreate.isEmpty() || !toUpdate.isEmpty()) {
                            --next;
                            break;
                        }
                        const Page withText = co_await withServerText(item);
                        const auto fresh = co_await reposity->get(item.id);
                        if (!fresh.data) {
                            toCreate.append(copy);
                            continue;
                        }
                        if (fresh.data->syncStatus == SyncItemStatus::deleted)
                            continue;
                        turn.count(*fresh.data);
                        toUpdate.append(sync_items::hasUnsentEdit(*fresh.data)
                                            ? keepUnsentEdit(withText, *fresh.data, keptText)
                                            : copy);
                        continue;
                    }
                }
                toUpdate.append(copy);
            } while (next < items.size() && !turn.spent());
            co_await reposity->createMany(std::move(toCreate));
            co_await reposity->updateMany(std::move(toUpdate));
            for (const PulledPage &page : keptText)
                co_await keepServerText(page);
        }
    }
}

Page FirstSyncUseCase::keepUnsentEdit(const Page &pulled, const Page &stored, QList<PulledPage> &keptText)
{
    // The stored status stays, so that the scheduled push sends the page.
    Page merged = sync_items::withSyncStatus(pulled, stored.syncStatus);
    if (pulled.content.isEmpty()) {
        // No text to merge: the service's could not be fetched for a list that leaves it
        // out, or the page was emptied elsewhere. The page keeps its own text
        // and its base, and the push sends it (an emptying elsewhere is undone, nothing
        // typed is lost). The title is there to merge: one given elsewhere is not pushed
        // over with this machine's unchanged one.
        merged.title = stored.title;
        if (stored.syncedTitle)
            merged.title = sync_items::mergedTitle(stored.syncedTitle->trimmed(), stored.title.trimmed(),
                                                   pulled.title.trimmed())
                               .value_or(stored.title);
        merged.content = stored.content;
        return merged;
    }
    if (std::optional<PulledPage> changed = sync_items::mergePulledText(merged, stored, 0)) {
        if (changed->keptLocal)
            keptText.append(std::move(*changed));
    }
    return merged;
}

QCoro::Task<Page> FirstSyncUseCase::withServerText(Page pulled)
{
    // Only a page stored on demand arrives without its text; every other item came whole.
    if (!pulled.content.isEmpty() || sync_items::firstSyncStatus(pulled) != SyncItemStatus::onDemand)
        co_return pulled;
    try {
        const auto fetched = co_await pageReposity_->fetchPage(pulled.id);
        if (fetched.success && fetched.data)
            pulled.content = fetched.data->content;
    } catch (...) {
        // The page keeps its own text, as with no answer; the rest of the tree still goes in.
        Logger::error(QStringLiteral("first sync: fetching the text of a page with an unsent edit failed"),
                      std::current_exception());
    }
    co_return pulled;
}

QCoro::Task<void> FirstSyncUseCase::keepServerText(PulledPage page)
{
    const std::pair<QString, QString> version = sync_items::keptVersion(page);
    const auto kept = co_await pageReposity_->addVersion(page.id, version.first, version.second);
    if (kept.success)
        ++keptVersions_;
}

QCoro::Task<void> FirstSyncUseCase::_getFullData(QString userId)
{
    const auto notebookList = co_await notebookReposity_->getListByUser(userId);
    QList<Notebook> notebooks = notebookList.data.value_or(QList<Notebook>());
    // The default notebook is no stored record; this entry stands for it.
    notebooks.append(Notebook{.title = QString(),
                              .status = 0,
                              .id = QString(),
                              .style = QStringLiteral("mint"),
                              .syncStatus = SyncItemStatus::created});

    for (const Notebook &notebook : notebooks) {
        // Named results only: temporaries across co_await are kept out of conditionals
        // and range initialisers.
        DataResponse<QList<Story>> listed;
        if (notebook.id.isEmpty())
            listed = co_await storyReposity_->getListByDefaultNotebook(userId);
        else
            listed = co_await storyReposity_->getListByNotebook(notebook.id);
        const QList<Story> stories = listed.data.value_or(QList<Story>());
        for (const Story &story : stories) {
            const QList<Page> pages = co_await downloadPages(story.id);
            // Each page is read, merged and written with no pause between; a turn's worth
            // of them at a time (PullTurn), from the end of the download's pauses.
            sync_support::PullTurn turn(delay_);
            for (const Page &downloaded : pages) {
                co_await turn.next();
                turn.count(downloaded);
                const auto stored = co_await pageReposity_->get(downloaded.id);
                if (stored.data && sync_items::hasUnsentEdit(*stored.data)) {
                    // Only the text is downloaded; the rest stays as stored.
                    Page server = *stored.data;
                    server.title = downloaded.title;
                    server.content = downloaded.content;
                    turn.count(*stored.data);
                    QList<PulledPage> keptText;
                    Page merged = keepUnsentEdit(server, *stored.data, keptText);
                    // Built before the co_await: GCC 12 and temporaries.
                    const QList<Page> one{merged};
                    co_await pageReposity_->updateMany(one);
                    for (const PulledPage &page : keptText)
                        co_await keepServerText(page);
                    continue;
                }
                const Page written{.title = downloaded.title,
                                   .status = 0,
                                   .pageView = 0,
                                   .shareStatus = 0,
                                   .sharePassword = QString(),
                                   .order = -1,
                                   .isPublished = false,
                                   .type = PageType::page,
                                   .cover = QString(),
                                   .id = downloaded.id,
                                   .content = downloaded.content,
                                   .publishContent = QString(),
                                   .publishTitle = QString(),
                                   .description = QString(),
                                   .syncStatus = SyncItemStatus::synced};
                co_await pageReposity_->update(written);
            }
        }
    }
}

QCoro::Task<QList<Page>> FirstSyncUseCase::downloadPages(QString storyId)
{
    const auto slice = [&](int offset) {
        return PageListParams{.userId = QString(),
                              .keyword = QString(),
                              .offset = offset,
                              .limit = pageRequestLimit,
                              .storyId = storyId,
                              .parentId = QString()};
    };
    const auto first = co_await pageReposity_->getListByStorySync(slice(0));
    const int total = first.data ? first.data->total : 0;
    QList<Page> gathered = first.data ? first.data->items : QList<Page>();

    // Until the server's total is reached, or one request past the expected number
    // when the server gives fewer pages than it counts. Three slices in a row that bring
    // nothing end it too (a total the service's pages never reach would otherwise ask
    // for empty slices for hours); one that failed alone is passed by. The pause paces
    // the server and leaves the event loop free.
    // A slice that brings only pages already gathered ends it as well: a service that
    // ignores the offset answers the same slice every time, whatever total it counts.
    const qint64 rounds = (qint64(total) + pageRequestLimit - 1) / pageRequestLimit;
    QSet<QString> seen;
    for (const Page &p : std::as_const(gathered))
        seen.insert(p.id);
    int emptyInARow = 0;
    for (qint64 k = 0; gathered.size() < total && k <= rounds && emptyInARow < 3; ++k) {
        const qint64 offset = (k + 1) * pageRequestLimit;
        if (offset > std::numeric_limits<int>::max())
            break;
        const auto next = co_await pageReposity_->getListByStorySync(slice(int(offset)));
        const bool brought = next.data && !next.data->items.isEmpty();
        bool broughtNew = false;
        if (brought) {
            for (const Page &p : next.data->items) {
                if (seen.contains(p.id))
                    continue;
                seen.insert(p.id);
                gathered.append(p);
                broughtNew = true;
            }
        }
        emptyInARow = brought ? 0 : emptyInARow + 1;
        co_await delay_.wait(pageRequestPause);
        if (brought && !broughtNew)
            break;
    }
    co_return gathered;
}
