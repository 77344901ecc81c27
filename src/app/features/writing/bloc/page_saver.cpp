/*
 * Turns edits of the open page into store writes, one at a time and oldest first. An edit joins
 * the waiting list through add, which starts a delayed flush; flush takes edits off the list and
 * hands each to write, whose outcome goes to written or failed. A failure puts the edit back and
 * schedules a later flush, and a success ends the failing streak. Serial numbers tell which edits
 * are newest or dropped. A coroutine takes a lifetime token before it waits and checks it before
 * touching a member again, as the saver may be gone by then.
 */
#include "app/features/writing/bloc/page_saver.h"

#include "app/features/writing/bloc/open_page_document.h"
#include "app/core/state/async.h"
#include "core/platform/delay.h"
#include "core/platform/platform_services.h"
#include "core/utils/logger.h"

#include <algorithm>

PageSaver::PageSaver(std::shared_ptr<UseCase<bool, WritingItemParams>> update, OnWritten onWritten,
                     const OpenPageDocument &document)
    : update_(std::move(update)), onWritten_(std::move(onWritten)), document_(document)
{
}

PageSaver::~PageSaver()
{
    if (!pending_.empty())
        Logger::error(QStringLiteral("the open page's saves went away with an unsaved edit"));
    // Coroutines still waiting for a write end without touching the saver.
    lifetime_.end();
    // The list is swapped out first, so nothing the resumed coroutines do can change the vector
    // being walked. Each finds its token ended and returns false.
    auto waiting = std::exchange(writeEndWaiters_, {});
    for (auto handle : waiting)
        handle.resume();
}

// The pause doubles with each failure after the first: 1 gives 500 ms, 2 gives 1000, 6 gives
// 16000. At 7 the doubling reaches 32000, which the final min cuts to 30000; the loop test stops
// there, so a long streak cannot overflow.
std::chrono::milliseconds PageSaver::retryPause(int failures)
{
    std::chrono::milliseconds pause = firstRetryPause;
    for (int i = 1; i < failures && pause < longestRetryPause; ++i)
        pause *= 2;
    return std::min(pause, longestRetryPause);
}

// --- the text --------------------------------------------------------------------------

void PageSaver::keepTextOf(const QString &pageId, const QString &text)
{
    // Once the document holds another page, readText refuses this page's id, and write would find
    // no text for an edit left unfilled.
    for (Pending &p : pending_)
        if (!p.edit.content && p.edit.page.id == pageId)
            p.edit.content = text;
}

std::optional<QString> PageSaver::readText(const QString &pageId) const
{
    // The id test keeps one page's text from being saved under another page's id.
    if (pageId.isEmpty() || document_.pageId() != pageId)
        return std::nullopt;
    return document_.text();
}

// --- edits -----------------------------------------------------------------------------

void PageSaver::add(Edit edit)
{
    edit.page.content = QString();
    const quint64 serial = ++lastSerial_;
    // The replaced edit gives up its place and the new one goes to the back with a higher serial,
    // so the list stays in serial order.
    const auto same = std::find_if(pending_.begin(), pending_.end(),
                                   [&](const Pending &p) { return p.edit.page.id == edit.page.id; });
    if (same != pending_.end())
        pending_.erase(same);  // the latest text wins
    pending_.push_back(Pending{std::move(edit), serial});
    // While writes fail, the retries write it; else one write follows a burst of keys.
    if (failures_ > 0 || saveScheduled_)
        return;
    saveScheduled_ = true;
    launch(saveLater(), QStringLiteral("saving the page failed"));
}

std::optional<QString> PageSaver::unsavedTitle(const QString &pageId) const
{
    for (auto it = pending_.rbegin(); it != pending_.rend(); ++it)
        if (it->edit.page.id == pageId)
            return it->edit.page.title;
    if (writing_ && writingPage_ && writingPage_->id == pageId)
        return writingPage_->title;
    return std::nullopt;
}

QCoro::Task<bool> PageSaver::flush()
{
    const LifetimeToken alive = lifetime_.token();
    // A write in flight answers first: its edit is not saved before it does.
    if (writing_) {
        while (writing_) {
            co_await WriteEnded{this};
            if (!alive)
                co_return false;
        }
        // A failed edit may be back on the list; going on would write it at once, without the
        // retry pause.
        if (!lastWriteOk_)
            co_return false;
    }
    while (!pending_.empty()) {
        // The edit leaves the list before the wait, so a newer edit of the same page made
        // meanwhile joins the list without touching the one being written.
        Pending job = std::move(pending_.front());
        pending_.erase(pending_.begin());
        const bool ok = co_await write(std::move(job));
        if (!alive)
            co_return false;
        if (!ok)
            co_return false;
    }
    co_return true;
}

void PageSaver::drop()
{
    if (!pending_.empty())
        droppedSerial_ = std::max(droppedSerial_, pending_.back().serial);
    // Covers the write in flight too: with lastSerial_ at 7 and edit 7 being written,
    // droppedSerial_ becomes 7, so written makes no callback and failed does not put the edit
    // back.
    droppedSerial_ = std::max(droppedSerial_, lastSerial_);
    pending_.clear();
    // Nothing is left to save: a failing streak ends with it.
    if (failures_ > 0 && !writing_)
        endStreak();
}

// --- writing ---------------------------------------------------------------------------

QCoro::Task<bool> PageSaver::write(Pending job)
{
    const LifetimeToken alive = lifetime_.token();
    // One write at a time, in the order of the edits.
    while (writing_) {
        // One ended write resumes several waiters, and the first may start a new write at once, so
        // the test is repeated after each wake.
        co_await WriteEnded{this};
        if (!alive)
            co_return false;
    }
    bool ok = false;
    bool attempted = false;
    {
        std::optional<QString> text = job.edit.content ? job.edit.content : readText(job.edit.page.id);
        if (!text) {
            // Nothing says what the page holds now: writing a text would lose it.
            Logger::error(QStringLiteral("an edit of page %1 came with no text to save").arg(job.edit.page.id));
        } else {
            attempted = true;
            writing_ = true;
            writingPage_ = job.edit.page;
            WritingItemParams params;
            params.type = WritingItemType::page;
            params.id = QString();
            Page page = job.edit.page;
            page.content = std::move(*text);
            text.reset();
            params.item = WritingItem(std::move(page));
            params.snapshotInterval = job.edit.snapshotInterval;
            try {
                // The store is synchronous: the text is let go when the call returns.
                const DataResponse<bool> response = co_await update_->call(std::move(params));
                ok = response.success;
                if (!ok)
                    Logger::error(QStringLiteral("saving the page failed: %1")
                                      .arg(response.failure ? response.failure->message : QString()));
            } catch (...) {
                Logger::error(QStringLiteral("saving the page failed"), std::current_exception());
            }
        }
    }
    if (!alive)
        co_return false;
    if (!attempted)
        co_return true;
    writing_ = false;
    writingPage_.reset();
    lastWriteOk_ = ok;
    if (ok)
        written(job);
    else
        failed(std::move(job));
    // Resumed last: a waiting write or flush sees the outcome.
    auto waiting = std::exchange(writeEndWaiters_, {});
    for (auto handle : waiting) {
        handle.resume();
        if (!alive)
            break;
    }
    co_return ok;
}

void PageSaver::written(const Pending &job)
{
    if (failures_ > 0)
        endStreak();
    // With edits 4 and 5 made, the end of write 4 reports latest as false, and that of write 5 as
    // true if nothing was added since.
    const bool latest = job.serial == lastSerial_ && job.serial > droppedSerial_;
    const bool dropped = job.serial <= droppedSerial_;
    if (onWritten_ && !dropped)
        onWritten_(job.edit, latest);
}

void PageSaver::failed(Pending job)
{
    ++failures_;
    if (!status_.state().failing) {
        PageSaveState next = status_.state();
        next.failing = true;
        ++next.streak;
        status_.set(next);
    }
    const bool dropped = job.serial <= droppedSerial_;
    const bool replaced = std::any_of(pending_.begin(), pending_.end(),
                                      [&](const Pending &p) { return p.edit.page.id == job.edit.page.id; });
    // Kept unless a newer edit of the page came meanwhile (the latest text wins).
    if (!dropped && !replaced)
        pending_.insert(pending_.begin(), std::move(job));
    if (pending_.empty()) {
        endStreak();
        return;
    }
    scheduleRetry();
}

void PageSaver::endStreak()
{
    failures_ = 0;
    // A retry still sleeping holds the old number and gives up on waking, so a new streak can
    // schedule its own.
    ++retryGeneration_;
    retryScheduled_ = false;
    if (status_.state().failing) {
        PageSaveState next = status_.state();
        next.failing = false;
        status_.set(next);
    }
}

void PageSaver::scheduleRetry()
{
    if (retryScheduled_)
        return;
    retryScheduled_ = true;
    launch(retryLater(retryGeneration_), QStringLiteral("saving the page again failed"));
}

QCoro::Task<void> PageSaver::saveLater()
{
    const LifetimeToken alive = lifetime_.token();
    co_await PlatformServices::delay().wait(saveDelay);
    if (!alive)
        co_return;
    // Cleared before the flush, so an edit made during the write starts a delay of its own.
    saveScheduled_ = false;
    if (failures_ > 0)
        co_return;  // the retries write it
    co_await flush();
}

QCoro::Task<void> PageSaver::retryLater(quint64 generation)
{
    const LifetimeToken alive = lifetime_.token();
    co_await PlatformServices::delay().wait(retryPause(failures_));
    if (!alive || generation != retryGeneration_)
        co_return;
    retryScheduled_ = false;
    // A failure schedules the next retry, after a longer pause.
    co_await flush();
}
