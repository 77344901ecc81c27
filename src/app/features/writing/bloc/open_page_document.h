#pragma once

#include "app/core/state/cubit.h"
#include "app/features/editor/rozedizeru/special_text/mark_tokenizer.h"
#include "app/features/writing/bloc/page_saver.h"

#include <QObject>
#include <QCoroTask>
#include <memory>
#include <optional>

class TextEditingController;

// The open page's word count (Helper::wordCount of its text), edit by edit.
struct PageWordCountState {
    QString pageId;
    int words = 0;
    bool operator==(const PageWordCountState &) const = default;
};

class PageWordCount : public Cubit<PageWordCountState> {
public:
    explicit PageWordCount(QObject *parent = nullptr) : Cubit(PageWordCountState{}, parent) {}

private:
    friend class OpenPageDocument;
    void set(PageWordCountState next) { emitState(std::move(next)); }
};

// The open page's text and its saves, as long as the writing holder lives: the one copy
// of the text there is. The writing screen's editor shows this text (an editor made
// again shows the same text, undo history and all), zen mode writes each of its edits
// into it, and the holders ask it for the text rather than keep one.
//
// Every edit is saved through PageSaver (coalesced, retried while writes fail, "Not
// saved" while they do); stored() is the one way to wait until what was typed is in the
// store, which everything that reads, exports, deletes, switches or replaces a page does
// first.
class OpenPageDocument : public QObject {
    Q_OBJECT

public:
    // What stored() does when an edit stays unsaved: note a refusal (the page stays open
    // as it is, and the author is told), or only answer false (the operation goes on with
    // the stored text, as an export or the exit does).
    enum class IfUnsaved { refuse, goOn };

    OpenPageDocument(std::shared_ptr<UseCase<bool, WritingItemParams>> update, PageSaver::OnWritten onWritten,
                     QObject *parent = nullptr);
    ~OpenPageDocument() override;

    // Page `page` is the open one now, with its text and a fresh undo history. The open
    // page read again keeps the text here (with its undo), which is what was stored or newer.
    void open(const Page &page);
    // No page is open any more (it was deleted, or its notebook left): its edits waiting
    // are not written.
    void drop();
    // The open page; empty when none is.
    const QString &pageId() const { return pageId_; }
    const QString &text() const;
    int wordCount() const;
    PageWordCount *wordCounts() { return &wordCounts_; }
    TextEditingController *controller() const { return controller_; }

    // A text from elsewhere (a pull, a merge, a restored version) in place of the text, as
    // edits of the places that differ: the caret, the selection and undo follow the text.
    // Not an edit of the author's: replacing() says so while it is made.
    void replace(const QString &text);
    bool replacing() const { return replacing_; }
    // Zen's edit `change`, its text being `source` after it: only that range is edited
    // here, in time of the edit (TextEditingController::applyEdit).
    void applyEdit(TextChange change, const QString &source);

    // An edit of the open page to save: its fields (title, status) as saved; its text is
    // read from here when it is written. No snapshot interval: the last one given.
    void edited(PageSaver::Edit edit);
    // Waits until every edit is written; true when nothing is left unsaved.
    QCoro::Task<bool> stored(IfUnsaved ifUnsaved = IfUnsaved::refuse);
    // An edit waits to be written or is being written.
    bool hasUnsaved() const { return saver_->hasUnsaved(); }
    // hasUnsaved(), or an edit could not be written yet (a failing streak): the text here
    // is not the stored one.
    bool hasUnsavedEdit() const { return saver_->hasUnsaved() || saver_->status()->state().failing; }
    // The title of the newest edit of the open page not stored yet; none without one.
    std::optional<QString> unsavedTitle() const { return saver_->unsavedTitle(pageId_); }
    // Whether saves fail now, for the "Not saved" mark and its toasts.
    PageSaveStatus *saveStatus() { return saver_->status(); }

private:
    void countWords();

    TextEditingController *controller_;
    QString pageId_;
    bool replacing_ = false;
    std::optional<qint64> snapshotInterval_;
    PageWordCount wordCounts_;
    std::unique_ptr<PageSaver> saver_;
};
