#include "app/features/writing/bloc/open_page_document.h"

#include "app/features/editor/rozedizeru/editor_text.h"
#include "app/features/editor/rozedizeru/text_editing_controller.h"

#include <QPointer>
#include <QScopedValueRollback>

OpenPageDocument::OpenPageDocument(std::shared_ptr<UseCase<bool, WritingItemParams>> update,
                                   PageSaver::OnWritten onWritten, QObject *parent)
    : QObject(parent), controller_(new TextEditingController(QString(), this)),
      saver_(std::make_unique<PageSaver>(std::move(update), std::move(onWritten), *this))
{
    // Each edit recounts only the paragraphs it touched: following it costs nothing in
    // the length of the page.
    connect(controller_->editorText(), &EditorText::textChanged, this, [this] { countWords(); });
}

OpenPageDocument::~OpenPageDocument()
{
    // Waits for a write end without touching the document.
    saver_.reset();
}

const QString &OpenPageDocument::text() const
{
    return controller_->text();
}

int OpenPageDocument::wordCount() const
{
    return controller_->editorText()->wordCount();
}

void OpenPageDocument::countWords()
{
    wordCounts_.set(PageWordCountState{pageId_, wordCount()});
}

void OpenPageDocument::open(const Page &page)
{
    // The same page read again (a new setting, the end of a restore) brings what this
    // document stored, or less when keys came after the read: its text stands.
    if (!pageId_.isEmpty() && page.id == pageId_)
        return;
    // An edit of the page left still waiting (none after stored()) keeps its text.
    if (!pageId_.isEmpty())
        saver_->keepTextOf(pageId_, text());
    pageId_ = page.id;
    {
        const QScopedValueRollback replacing(replacing_, true);
        controller_->reset(page.content);
    }
    countWords();
}

void OpenPageDocument::drop()
{
    saver_->drop();
    pageId_.clear();
    countWords();
}

void OpenPageDocument::replace(const QString &text)
{
    const QScopedValueRollback replacing(replacing_, true);
    controller_->replace(text);
}

void OpenPageDocument::applyEdit(TextChange change, const QString &source)
{
    controller_->applyEdit(change, source);
}

void OpenPageDocument::edited(PageSaver::Edit edit)
{
    if (edit.snapshotInterval)
        snapshotInterval_ = edit.snapshotInterval;
    else
        edit.snapshotInterval = snapshotInterval_;
    saver_->add(std::move(edit));
}

QCoro::Task<bool> OpenPageDocument::stored(IfUnsaved ifUnsaved)
{
    QPointer<OpenPageDocument> self(this);
    const bool saved = co_await saver_->flush();
    if (!self)
        co_return false;
    if (saved && !saver_->hasUnsaved())
        co_return true;
    if (ifUnsaved == IfUnsaved::refuse) {
        PageSaveState next = saver_->status()->state();
        ++next.refusals;
        saver_->status()->set(next);
    }
    co_return false;
}
