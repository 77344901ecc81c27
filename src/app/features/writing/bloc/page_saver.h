#pragma once

#include "app/core/state/cubit.h"
#include "app/core/state/lifetime.h"
#include "domain/core/usecase.h"
#include "domain/entities/writing_item.h"

#include <QCoroTask>
#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// How the saves of the open page are going, for the writing screen. `failing` while an
// edit could not be written (it is kept and retried); `streak` counts the failing
// streaks and `refusals` the page switches and reloads refused over an unsaved edit, so
// that each new one is a change a listener sees.
struct PageSaveState {
    bool failing = false;
    quint64 streak = 0;
    quint64 refusals = 0;
    bool operator==(const PageSaveState &) const = default;
};

class PageSaveStatus : public Cubit<PageSaveState> {
public:
    explicit PageSaveStatus(QObject *parent = nullptr) : Cubit(PageSaveState{}, parent) {}

private:
    friend class PageSaver;
    friend class OpenPageDocument;
    void set(PageSaveState next) { emitState(std::move(next)); }
};

class OpenPageDocument;

// The saves of the open page's edits, for OpenPageDocument.
//
// An edit counts as saved only when the store answered success. Edits are coalesced
// (written at most `saveDelay` after they were made, one per page, the latest text
// winning); a failed write keeps its edit and retries it after a growing pause, and a
// newer edit of the page replaces it meanwhile. An edit of the open page holds no text:
// the text is read from the document when its write starts and let go when the write
// returns, so typing never has to copy the page because a save still holds the previous
// text.
class PageSaver {
public:
    static constexpr std::chrono::milliseconds saveDelay{150};
    static constexpr std::chrono::milliseconds firstRetryPause{500};
    static constexpr std::chrono::milliseconds longestRetryPause{30000};

    struct Edit {
        Page page;                       // the page's fields as saved; its content is not held
        std::optional<QString> content;  // its text, when it is no longer the document's
        std::optional<qint64> snapshotInterval;
        bool refetch = false;            // the page is read again once this is written
        QString refetchId;
    };
    // An edit was written; `latest` when no newer edit has come since and none was dropped.
    using OnWritten = std::function<void(const Edit &edit, bool latest)>;

    // The text of the document's open page is read from `document`, which outlives this.
    PageSaver(std::shared_ptr<UseCase<bool, WritingItemParams>> update, OnWritten onWritten,
              const OpenPageDocument &document);
    ~PageSaver();
    PageSaver(const PageSaver &) = delete;
    PageSaver &operator=(const PageSaver &) = delete;

    // Another page is opened in the document: an edit of page `pageId` still waiting
    // keeps `text`, the page's last text (the only reference left, so nothing is copied).
    void keepTextOf(const QString &pageId, const QString &text);

    // A new edit, replacing the one of its page still waiting; written after the save
    // delay (or by the next retry while writes fail).
    void add(Edit edit);
    // Writes every waiting edit now, after a write in flight; true when all were saved.
    QCoro::Task<bool> flush();
    // The open page is gone: its waiting edits are not written.
    void drop();

    // An edit is waiting or being written.
    bool hasUnsaved() const { return !pending_.empty() || writing_; }
    // The title of the newest edit of page `pageId` not stored yet (waiting, or being
    // written); none without one.
    std::optional<QString> unsavedTitle(const QString &pageId) const;
    PageSaveStatus *status() { return &status_; }
    // The pause before the retry after `failures` failed writes in a row.
    static std::chrono::milliseconds retryPause(int failures);

private:
    struct Pending {
        Edit edit;
        quint64 serial = 0;
    };
    struct WriteEnded {
        PageSaver *saver;
        bool await_ready() const noexcept { return !saver->writing_; }
        void await_suspend(std::coroutine_handle<> h) { saver->writeEndWaiters_.push_back(h); }
        void await_resume() const noexcept {}
    };

    QCoro::Task<bool> write(Pending job);
    std::optional<QString> readText(const QString &pageId) const;
    void written(const Pending &job);
    void failed(Pending job);
    void scheduleRetry();
    QCoro::Task<void> saveLater();
    QCoro::Task<void> retryLater(quint64 generation);
    void endStreak();

    std::shared_ptr<UseCase<bool, WritingItemParams>> update_;
    OnWritten onWritten_;
    PageSaveStatus status_;

    const OpenPageDocument &document_;

    std::vector<Pending> pending_;  // at most one per page, oldest first
    quint64 lastSerial_ = 0;        // the newest edit
    quint64 droppedSerial_ = 0;     // edits up to it were dropped unwritten
    bool writing_ = false;
    std::optional<Page> writingPage_;  // the fields of the edit being written, its text left out
    bool lastWriteOk_ = true;
    std::vector<std::coroutine_handle<>> writeEndWaiters_;
    bool saveScheduled_ = false;
    int failures_ = 0;              // failed writes in a row
    bool retryScheduled_ = false;
    quint64 retryGeneration_ = 0;   // a retry of an ended streak does nothing
    Lifetime lifetime_;
};
