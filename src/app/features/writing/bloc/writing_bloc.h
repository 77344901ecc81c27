#pragma once

#include "app/core/state/bloc.h"
#include "app/features/writing/bloc/open_page_document.h"
#include "app/features/writing/bloc/writing_event.h"
#include "app/features/writing/bloc/writing_state.h"
#include "core/platform/event_stream.h"
#include "domain/core/usecase.h"
#include "domain/entities/page_version.h"

#include <QCoroTask>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// The caret, the selection and the scrolled place of a page in its editor.
struct WritingEditorPlace {
    QString pageId;
    int anchor = 0;
    int position = 0;
    int scrolled = 0;
};

// The one holder of the open page: which page the writing screen shows, with its
// story and notebook, and every save of it. Beside its events it forwards a few
// calls of other screens to their use cases.
//
// The open page's text and its saves are its OpenPageDocument's (document()): an edit
// is written at most `saveDelay` after it was made (one write for a burst of keys, the
// latest text winning) and counts as saved only when the store answered success; a failed
// write keeps it and retries it. The open page is never switched or read again over an
// unsaved edit: the edits are written first, and when that fails the page stays open. The
// `pageUpdated` state of an edit is emitted when its write succeeded, once per write (its
// save serial counts them). The state's page holds no text (the document has it): a
// state holding the text would go stale with the next key, or make the next key copy it.
//
// Pages a pull changed arrive as PagePulled (from the stream given at construction):
// the open page's document takes the pulled text (as edits of what changed) when the
// author has not edited it since it was loaded or saved; otherwise the author's text is
// merged with the pulled one against the text the pull replaced, and the merge is put in
// and saved. Only where no merge is
// possible the author's text stays (the saver goes on writing it) and the pulled one is
// kept as a version of the page. Either way the state's pull notice tells the screen.
// What a reload of the writing screen found.
struct WritingReload {
    // What was typed into the open page is stored; when not, a refusal is noted in the
    // holder's saveStatus() and the open page has to stay as it is.
    bool stored = false;
    // The recent page, when it was to be read.
    std::optional<Page> recent;
};

class WritingBloc : public Bloc<WritingState, PageFetched, PageOnDemandFetched, PageUpdated, PageLoaded,
                                PageRefreshed, WritingItemDeleted, WritingItemEmpty, PagePulled> {
public:
    static constexpr std::chrono::milliseconds saveDelay = PageSaver::saveDelay;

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
    // A reload of the screen: what was typed into the open page is stored first (or the
    // page read would be the text before it), then the recent page is read unless the
    // open page is to stay (`keepOpenPage`).
    QCoro::Task<WritingReload> reloadOnceStored(QString userId, QString untitledPageTitle, QString untitledStoryTitle,
                                                bool keepOpenPage);
    QCoro::Task<DataResponse<QList<Page>>> getRecentPageList(QString userId);
    QCoro::Task<DataResponse<QList<PageVersion>>> getPageVersionList(QString pageId);
    QCoro::Task<DataResponse<DataListResult<Page>>> getRestorePageList(QString userId, int count, int firstIndex);
    QCoro::Task<DataResponse<bool>> restorePage(QString pageId);
    QCoro::Task<DataResponse<bool>> clearRestorePageList(QString userId);
    QCoro::Task<DataResponse<bool>> uploadPage(QString pageId);
    QCoro::Task<DataResponse<bool>> exportCurrentPage();

    // The open page's text and saves: what every reader of the text asks, and what
    // every operation on the open page waits on (OpenPageDocument::stored) first.
    OpenPageDocument *document() const { return document_; }
    // The emptying of a failed survival marathon: the open page's text kept as a version,
    // then the page emptied (an edit saved; the editors showing it follow). False, the
    // text left as it is, when it could not be kept.
    QCoro::Task<bool> emptyOpenPageKeepingVersion();
    // Whether saves fail now, for the "not saved" mark and its toasts.
    PageSaveStatus *saveStatus() { return document_->saveStatus(); }
    // The open page's word count, for readers that follow the typing (the marathon's
    // strip and goal).
    PageWordCount *wordCount() { return document_->wordCounts(); }

    // Where the author left the page in its editor, kept for the editor that shows the
    // page next: a writing screen made again after another screen (the card window) puts
    // the next key where the last one went, not at the page's start.
    void rememberPlace(WritingEditorPlace place) { place_ = std::move(place); }
    std::optional<WritingEditorPlace> placeOf(const QString &pageId) const
    {
        if (!place_ || pageId.isEmpty() || place_->pageId != pageId)
            return std::nullopt;
        return place_;
    }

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
    // Keeps the open page's text as it stands (the edit waiting to be saved written
    // first) as a version of the page, so that what replaces it (a restored version)
    // can be taken back from the versions. True when the text is kept.
    QCoro::Task<bool> keepOpenPageAsVersion();
    QCoro::Task<bool> pauseBeforeShowing(bool found, LifetimeToken alive);
    void showWritten(const PageSaver::Edit &edit, bool latest);
    bool hasUnsavedEdit() const { return document_->hasUnsavedEdit(); }
    // The state with the open page's text (the document's), and the title of an edit not
    // stored yet: the state's page holds no text, and the title of the last edit stored.
    WritingState presentForPull() const;
    // A page not open whose unsent text stayed, the pulled one kept as its version: a
    // notice naming it, while a page is shown.
    void noteKeptElsewhere(const PulledPage &pulled);
    // A pulled text the store merged with the author's (or took as it came), merged with
    // what the editor holds beyond the stored text, into the state for the editor; false
    // when the editor's text cannot be merged with it or the page is no longer shown.
    bool showMerged(const PulledPage &pulled);
    // The pulled title and text as a version of the page; true when the store kept it.
    QCoro::Task<bool> keepPulledAsVersion(PulledPage pulled);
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

    OpenPageDocument *document_;
    std::optional<WritingEditorPlace> place_;
};
