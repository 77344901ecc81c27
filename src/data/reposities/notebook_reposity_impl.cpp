/*
 * Stores, edits, deletes and exports notebooks in the local object store, and lists those that
 * synchronisation has to send. Writes run inside writeTxn, and an edit reads the stored notebook
 * first and copies selected fields onto it, so the rest stays untouched. New notebooks pass
 * through prepareNew and edits through copyEdit, which keeps the single and the batch methods
 * alike. Deleting one notebook goes on to its stories through the story repository, after the
 * notebook's own transaction.
 */
#include "data/reposities/notebook_reposity_impl.h"

#include "core/utils/object_id.h"
#include "data/datasources/local/object_store_data_source.h"
#include "data/models/notebook_model.h"
#include "data/reposities/writing_item_store.h"

namespace {

// What create and createMany do to a notebook before it is stored.
void prepareNew(Notebook &notebook, const DateTime &now)
{
    // An id the caller has set is kept; just an empty one is replaced.
    if (notebook.id.isEmpty())
        notebook.id = ObjectId::generate();
    if (!notebook.emojiIcon)
        notebook.emojiIcon = NotebookReposityImpl::defaultEmojiIcon;
    // Overwrites any times the caller set, and one value for both makes a new notebook's created
    // and updated equal.
    notebook.created = now;
    notebook.updated = now;
    notebook.title = notebook.title.trimmed();
}

// The fields an edit or a pulled change rewrites; author and created stay as stored.
void copyEdit(Notebook &stored, const Notebook &notebook)
{
    stored.status = notebook.status;
    stored.title = notebook.title.trimmed();
    // A missing icon resets the stored one to the default; it doesn't mean "unchanged". The style
    // below works the same way, with empty text as the missing value.
    stored.emojiIcon = notebook.emojiIcon.value_or(NotebookReposityImpl::defaultEmojiIcon);
    stored.style = notebook.style.isEmpty() ? NotebookReposityImpl::defaultStyle : notebook.style;
    stored.syncStatus = notebook.syncStatus;
    // The local time of this write, not the time carried by the incoming notebook.
    stored.updated = DateTime::now();
}

} // namespace

NotebookReposityImpl::NotebookReposityImpl(ObjectStoreDataSource &store, StoryReposity &stories,
                                           std::shared_ptr<FileDialogs> dialogs)
    : store_(store), stories_(stories), exporter_(std::move(dialogs))
{
}

QCoro::Task<DataResponse<Notebook>> NotebookReposityImpl::create(Notebook notebook)
{
    // Changes the notebook before it is stored, so the caller gets back the generated id, the
    // times and the trimmed title.
    prepareNew(notebook, DateTime::now());
    store_.writeTxn([&] { store_.notebooks().put(notebook); });
    co_return DataResponse<Notebook>::ok(std::move(notebook));
}

QCoro::Task<DataResponse<bool>> NotebookReposityImpl::update(Notebook notebook)
{
    // Reading and writing share one transaction, so the copy is made onto the notebook as it
    // stands when written. An unknown id writes nothing and gives false.
    const bool written = store_.writeTxn([&] {
        std::optional<Notebook> stored = store_.notebooks().getById(notebook.id);
        if (!stored)
            return false;
        copyEdit(*stored, notebook);
        store_.notebooks().put(*stored);
        return true;
    });
    co_return WritingItemStore::flag(written);
}

QCoro::Task<DataResponse<bool>> NotebookReposityImpl::delete_(QString id, bool isSoftDelete)
{
    // The empty id is the default notebook: nothing to delete.
    if (id.isEmpty())
        co_return WritingItemStore::flag(true);
    const bool deleted =
        store_.writeTxn([&] { return WritingItemStore::deleteOne(store_.notebooks(), id, isSoftDelete); });
    // Stories are touched just when the notebook was deleted, and with the same kind of deletion.
    // The answer below reports the notebook's own deletion, not the outcome for the stories.
    if (deleted)
        co_await stories_.deleteByNotebook(id, isSoftDelete);
    co_return WritingItemStore::flag(deleted);
}

QCoro::Task<DataResponse<QList<Notebook>>> NotebookReposityImpl::getListByUser(QString userId)
{
    // Notebooks with status 0, the most recently updated first; store_id settles ties so that the
    // order is stable.
    co_return DataResponse<QList<Notebook>>::ok(store_.notebooks().findAll(
        QStringLiteral(R"(WHERE "author" = ?1 AND "status" = 0 ORDER BY "updated" DESC, "store_id")"), {userId}));
}

QCoro::Task<DataResponse<bool>> NotebookReposityImpl::export_(QString notebookId, QString userId)
{
    // The exporter gets its data through three readers: the stories of a notebook, the notebook
    // itself and the pages of a story. They capture this, so the repository has to outlive the
    // export.
    co_return co_await exporter_.exportNotebook(
        notebookId, userId,
        [this](const QString &notebook, const QString &user) {
            return WritingItemStore::liveStoriesOfNotebook(store_, notebook, user);
        },
        [this](const QString &id) { return store_.notebooks().getById(id); },
        [this](const QString &storyId) { return WritingItemStore::pagesOfStory(store_, storyId); });
}

QList<Notebook> NotebookReposityImpl::getListFromJson(const QJsonArray &items)
{
    return WritingItemStore::listFromJson(items, &NotebookModel::fromJson, QStringLiteral("Notebook"));
}

QCoro::Task<DataResponse<Notebook>> NotebookReposityImpl::get(QString id)
{
    co_return WritingItemStore::get(store_.notebooks(), id);
}

QCoro::Task<DataResponse<bool>> NotebookReposityImpl::createMany(QList<Notebook> items)
{
    // One transaction covers the whole batch. The prepared notebooks, with any generated ids,
    // aren't returned, unlike in create.
    store_.writeTxn([&] {
        for (Notebook &notebook : items) {
            prepareNew(notebook, DateTime::now());
            store_.notebooks().put(notebook);
        }
    });
    co_return DataResponse<bool>::ok(true);
}

QCoro::Task<DataResponse<bool>> NotebookReposityImpl::updateMany(QList<Notebook> items)
{
    store_.writeTxn([&] {
        for (const Notebook &notebook : items) {
            std::optional<Notebook> stored = store_.notebooks().getById(notebook.id);
            // An unknown id is skipped and doesn't stop the batch: of three notebooks with one
            // unknown, two are rewritten and the answer is still true.
            if (!stored)
                continue;
            copyEdit(*stored, notebook);
            store_.notebooks().put(*stored);
        }
    });
    co_return DataResponse<bool>::ok(true);
}

QCoro::Task<DataResponse<bool>> NotebookReposityImpl::deleteMany(QList<QString> ids, bool isSoftDelete)
{
    // A notebook's stories are left alone here: synchronisation reports them itself.
    co_return WritingItemStore::flag(WritingItemStore::deleteMany(store_, store_.notebooks(), ids, isSoftDelete));
}

QCoro::Task<DataResponse<QList<Notebook>>> NotebookReposityImpl::getCreatedListForSync(QString userId)
{
    // Selects by sync status: a notebook marked created is listed here, one marked updated in
    // getUpdatedListForSync.
    co_return WritingItemStore::listForSync(store_.notebooks(), userId, SyncItemStatus::created);
}

QCoro::Task<DataResponse<QList<Notebook>>> NotebookReposityImpl::getUpdatedListForSync(QString userId)
{
    co_return WritingItemStore::listForSync(store_.notebooks(), userId, SyncItemStatus::updated);
}

// Gives ids instead of whole notebooks, unlike the two lists above.
QCoro::Task<DataResponse<QList<QString>>> NotebookReposityImpl::getDeletedListForSync(QString userId)
{
    co_return WritingItemStore::deletedIdsForSync(store_.notebooks(), userId);
}
