#pragma once

#include "core/platform/event_stream.h"
#include "domain/core/usecase.h"
#include "domain/entities/sync_records.h"
#include "domain/reposities/notebook_reposity.h"
#include "domain/reposities/page_reposity.h"
#include "domain/reposities/profile_reposity.h"
#include "domain/reposities/story_reposity.h"
#include "domain/reposities/sync_reposity.h"

#include <QJsonObject>
#include <QJsonValue>
#include <chrono>
#include <memory>

class Delay;

// Brings the user's whole tree from the server into the local store the first time
// the user signs in on this machine: deletes the user's sync logs, pulls from 0,
// stores the answer (pages on demand, or with every page's content downloaded when
// the params ask for full data) and leaves the first-sync marker (a finished log
// from 0) and the first current log behind. The caller does not wait for the
// result; status() tells the outcome.
class FirstSyncUseCase final : public UseCase<void, SyncParams> {
public:
    static constexpr int pageRequestLimit = 10;
    static constexpr std::chrono::milliseconds pageRequestPause{100};

    FirstSyncUseCase(std::shared_ptr<NotebookReposity> notebookReposity, std::shared_ptr<StoryReposity> storyReposity,
                     std::shared_ptr<PageReposity> pageReposity, std::shared_ptr<SyncReposity> syncReposity,
                     std::shared_ptr<ProfileReposity> profileReposity, Delay &delay);

    QCoro::Task<DataResponse<void>> call(SyncParams params) override;

    // First readyToPull, then every event in the order emitted, events emitted before
    // the listening began included. One listener for the life of the process.
    EventStream<SyncEvent> status() const;

private:
    QCoro::Task<void> _pull(SyncLog log);
    QCoro::Task<void> _onPulled(SyncLog log, QJsonValue message, SyncParams params);
    template <class T>
    QCoro::Task<void> _updateWritingItems(QJsonObject changes, WritingReposity<T> *reposity);
    QCoro::Task<void> _getFullData(QString userId);
    // The pulled page with the service's text fetched when the list left it out; as
    // pulled when the fetch fails.
    QCoro::Task<Page> withServerText(Page pulled);
    // The stored page with an edit not sent yet, as the server's copy `pulled` leaves it:
    // merged with the server's text, or its own text with the server's to be kept as a
    // version (added to keptText).
    static Page keepUnsentEdit(const Page &pulled, const Page &stored, QList<PulledPage> &keptText);
    QCoro::Task<void> keepServerText(PulledPage page);
    QCoro::Task<QList<Page>> downloadPages(QString storyId);

    void emitStatus(SyncStatus status, FailurePtr failure = nullptr);
    QCoro::Task<void> reportError(SyncLog log, QString message, std::exception_ptr error);

    std::shared_ptr<NotebookReposity> notebookReposity_;
    std::shared_ptr<StoryReposity> storyReposity_;
    std::shared_ptr<PageReposity> pageReposity_;
    std::shared_ptr<SyncReposity> syncReposity_;
    std::shared_ptr<ProfileReposity> profileReposity_;
    Delay &delay_;

    EventSource<SyncEvent> events_;
    std::shared_ptr<SyncSocket> socket_;
    // Pages of this run whose own text stayed while the server's went to their versions.
    int keptVersions_ = 0;
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};
