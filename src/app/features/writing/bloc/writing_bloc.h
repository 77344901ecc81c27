#pragma once

#include "app/core/state/bloc.h"
#include "app/features/writing/bloc/writing_event.h"
#include "app/features/writing/bloc/writing_state.h"
#include "core/platform/event_stream.h"
#include "domain/core/usecase.h"
#include "domain/entities/page_version.h"

#include <QCoroTask>
#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>
#include <vector>

// The one holder of the open page: which page the writing screen shows, with its
// story and notebook, and every save of it. Beside its events it forwards a few
// calls of other screens to their use cases.
//
// Saves of the text are coalesced: an edit is written at most `saveDelay` after it
// was made (one write for a burst of keys, the latest text winning), and at once on
// a page switch, a restored version, flushPendingSave() and quit. The `pageUpdated`
// state of an edit is emitted when its write is done, once per write.
//
// Pages a pull changed arrive as PagePulled (from the stream given at construction):
// the open page shows the pulled text when the author has not edited it since it was
// loaded or saved; otherwise the author's text stays and the pulled one is kept as a
// version of the page. Either way the state's pull notice tells the screen.
class WritingBloc : public Bloc<WritingState, PageFetched, PageOnDemandFetched, PageUpdated, PageLoaded,
                                PageRefreshed, WritingItemDeleted, WritingItemEmpty, PagePulled> {
public:
    static constexpr std::chrono::milliseconds saveDelay{150};

    WritingBloc(std::shared_ptr<UseCase<Page, WritingItemParams>> getRecentPageUseCase,
                std::shared_ptr<UseCase<WritingItem, WritingItemParams>> getWritingItemUseCase,
                std::shared_ptr<UseCase<bool, WritingItemParams>> updateWritingItemUseCase,
                std::shared_ptr<UseCase<QList<Page>, QString>> getRecentPageListUseCase,
                std::shared_ptr<UseCase<Page, QString>> fetchPageUseCase,
                std::shared_ptr<UseCase<QList<PageVersion>, QString>> getPageVersionListUseCase,
                std::shared_ptr<UseCase<bool, ExportParams>> exportPageUseCase,
                std::shared_ptr<UseCase<bool, QString>> restorePageUseCase,
                std::shared_ptr<UseCase<DataListResult<Page>, PageListParams>> getRestorePageListUseCase,
                std::shared_ptr<UseCase<bool, QString>> clearRestorePageListUseCase,
                std::shared_ptr<UseCase<bool, QString>> uploadPageUseCase,
                std::shared_ptr<UseCase<bool, Page>> addPageVersionUseCase = nullptr,
                std::optional<EventStream<PulledPage>> pulledPages = std::nullopt, QObject *parent = nullptr);
    ~WritingBloc() override;

    // The user's most recently updated page (created when there is none); the empty
    // page when the use case fails.
    QCoro::Task<Page> getRecentPage(QString userId, QString untitledPageTitle, QString untitledStoryTitle);
    QCoro::Task<DataResponse<QList<Page>>> getRecentPageList(QString userId);
    QCoro::Task<DataResponse<QList<PageVersion>>> getPageVersionList(QString pageId);
    QCoro::Task<DataResponse<DataListResult<Page>>> getRestorePageList(QString userId, int count, int firstIndex);
    QCoro::Task<DataResponse<bool>> restorePage(QString pageId);
    QCoro::Task<DataResponse<bool>> clearRestorePageList(QString userId);
    QCoro::Task<DataResponse<bool>> uploadPage(QString pageId);
    QCoro::Task<DataResponse<bool>> exportCurrentPage();

    // Writes the edit waiting to be saved, if any, now. With the store's synchronous
    // writes it is done when this returns to its caller's first co_await.
    QCoro::Task<void> flushPendingSave();
    bool hasPendingSave() const { return pending_.has_value(); }

protected:
    QCoro::Task<void> handle(PageFetched event) override;
    QCoro::Task<void> handle(PageOnDemandFetched event) override;
    QCoro::Task<void> handle(PageUpdated event) override;
    QCoro::Task<void> handle(PageLoaded event) override;
    QCoro::Task<void> handle(PageRefreshed event) override;
    QCoro::Task<void> handle(WritingItemDeleted event) override;
    QCoro::Task<void> handle(WritingItemEmpty event) override;
    QCoro::Task<void> handle(PagePulled event) override;

private:
    struct PendingSave {
        Page page;
        std::optional<int> snapshotInterval;
        quint64 serial = 0;
    };
    struct Waiter {
        quint64 serial;
        std::coroutine_handle<> handle;
    };
    // Resumes when every edit up to `serial` has been written (or the holder closed).
    struct SavedThrough {
        WritingBloc *bloc;
        quint64 serial;
        bool await_ready() const noexcept { return bloc->savedSerial_ >= serial || bloc->isClosed(); }
        void await_suspend(std::coroutine_handle<> h) { bloc->waiters_.push_back({serial, h}); }
        void await_resume() const noexcept {}
    };

    QCoro::Task<void> saveLater();
    QCoro::Task<bool> pauseBeforeShowing(bool found, LifetimeToken alive);
    QCoro::Task<void> write(PendingSave job);
    void savedUpTo(quint64 serial);
    void dropPendingSave();
    // An edit of the open page waits to be written or is being written.
    bool hasUnsavedEdit() const { return pending_.has_value() || writingSerial_ != 0; }
    // After a page was shown: a pull held while it was being opened is decided now.
    void followHeldPull(const QString &shownPageId);
    void listenToPulls(std::optional<EventStream<PulledPage>> pulledPages);

    std::shared_ptr<UseCase<Page, WritingItemParams>> getRecentPageUseCase_;
    std::shared_ptr<UseCase<WritingItem, WritingItemParams>> getWritingItemUseCase_;
    std::shared_ptr<UseCase<bool, WritingItemParams>> updateWritingItemUseCase_;
    std::shared_ptr<UseCase<QList<Page>, QString>> getRecentPageListUseCase_;
    std::shared_ptr<UseCase<Page, QString>> fetchPageUseCase_;
    std::shared_ptr<UseCase<QList<PageVersion>, QString>> getPageVersionListUseCase_;
    std::shared_ptr<UseCase<bool, ExportParams>> exportPageUseCase_;
    std::shared_ptr<UseCase<bool, QString>> restorePageUseCase_;
    std::shared_ptr<UseCase<DataListResult<Page>, PageListParams>> getRestorePageListUseCase_;
    std::shared_ptr<UseCase<bool, QString>> clearRestorePageListUseCase_;
    std::shared_ptr<UseCase<bool, QString>> uploadPageUseCase_;
    std::shared_ptr<UseCase<bool, Page>> addPageVersionUseCase_;
    std::shared_ptr<StreamSubscription> pulledPages_;
    QString openingPageId_;               // the page PageFetched reads
    std::optional<PulledPage> heldPull_;  // its pull while it is being opened

    std::optional<PendingSave> pending_;
    quint64 lastEditSerial_ = 0;  // the newest PageUpdated
    quint64 savedSerial_ = 0;     // every edit up to it is written
    quint64 writingSerial_ = 0;   // the edit being written, 0 when none
    quint64 droppedSerial_ = 0;   // edits up to it were dropped unwritten
    bool saveScheduled_ = false;
    std::vector<Waiter> waiters_;
};
