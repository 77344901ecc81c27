#pragma once

#include "app/core/state/cubit.h"
#include "app/core/state/lifetime.h"
#include "domain/core/usecase.h"
#include "domain/entities/writing_item.h"

#include <QCoroTask>
#include <QPointer>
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
    void set(PageSaveState next) { emitState(std::move(next)); }
};

// The saves of the open page's edits, for WritingBloc.
//
// An edit counts as saved only when the store answered success. Edits are coalesced
// (written at most `saveDelay` after they were made, one per page, the latest text
// winning); a failed write keeps its edit and retries it after a growing pause, and a
// newer edit of the page replaces it meanwhile. An edit of the editor holds no text:
// the text is read from the page's text source when its write starts and let go when
// the write returns, so typing never has to copy the page because a save still holds
// the previous text.
class PageSaver {
public:
    static constexpr std::chrono::milliseconds saveDelay{150};
    static constexpr std::chrono::milliseconds firstRetryPause{500};
    static constexpr std::chrono::milliseconds longestRetryPause{30000};

    struct Edit {
        Page page;                       // the page's fields as saved; its content is not held
        std::optional<QString> content;  // a text that came with the edit (a restored version)
        std::optional<qint64> snapshotInterval;
        bool refetch = false;            // the page is read again once this is written
        QString refetchId;
    };
    // An edit was written; `latest` when no newer edit has come since and none was dropped.
    using OnWritten = std::function<void(const Edit &edit, bool latest)>;

    PageSaver(std::shared_ptr<UseCase<bool, WritingItemParams>> update, OnWritten onWritten);
    ~PageSaver();
    PageSaver(const PageSaver &) = delete;
    PageSaver &operator=(const PageSaver &) = delete;

    // The text of page `pageId` is read through `read` while `owner` (the editor) lives.
    // A source of another owner is released first.
    void setTextSource(QString pageId, QObject *owner, std::function<QString()> read);
    // The owner's text goes away: an edit still waiting to read it takes the last text.
    void releaseTextSource(QObject *owner);

    // A new edit, replacing the one of its page still waiting; written after the save
    // delay (or by the next retry while writes fail).
    void add(Edit edit);
    // Writes every waiting edit now, after a write in flight; true when all were saved.
    QCoro::Task<bool> flush();
    // flush() before the open page is switched or read again; false, noted as a refusal,
    // when an edit stays unsaved.
    QCoro::Task<bool> saveBeforeSwitch();
    // The open page is gone: its waiting edits are not written.
    void drop();

    // An edit is waiting or being written.
    bool hasUnsaved() const { return !pending_.empty() || writing_; }
    // The text of page `pageId` as its source has it now; none without a live source.
    std::optional<QString> currentText(const QString &pageId) const { return readText(pageId); }
    // The title of the newest edit of page `pageId` not stored yet (waiting, or being
    // written); none without one.
    std::optional<QString> unsavedTitle(const QString &pageId) const;
    // The text of the newest edit of page `pageId` waiting with a text of its own (one
    // whose editor went before it was stored); none without one.
    std::optional<QString> unsavedText(const QString &pageId) const;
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

    struct TextSource {
        QString pageId;
        QPointer<QObject> owner;
        std::function<QString()> read;
    };
    std::optional<TextSource> source_;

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
