#pragma once

#include "app/core/state/bloc.h"
#include "app/features/writing/bloc/page_tree_event.h"
#include "app/features/writing/bloc/page_tree_state.h"
#include "domain/core/usecase.h"

class OpenPageDocument;

#include <QPointer>
#include <functional>
#include <memory>

// The tree beside the writing screen: the notebook shown, its stories, their pages and
// groups and one level of child pages, built from the store on request; the selected
// page; and the in-place changes the tree view makes. Its operations only call a use
// case and answer its result; the caller then sends the event that updates the tree.
class PageTreeBloc final : public Bloc<PageTreeState, PageTreeFetched, PageSelected, PageTreeRefresh,
                                       PageTreeReloaded, NotebookUpdated> {
    Q_OBJECT

public:
    using PageList = UseCase<QList<Page>, PageListParams>;
    using StoryList = UseCase<QList<Story>, StoryListParams>;
    using ItemRead = UseCase<WritingItem, WritingItemParams>;
    using ItemWrite = UseCase<bool, WritingItemParams>;
    using ItemCreate = UseCase<WritingItem, WritingItemParams>;
    using NotebookList = UseCase<QList<Notebook>, QString>;
    using Export = UseCase<bool, ExportParams>;

    // The use cases in the order GetPageListByParent, GetStoryListByNotebook,
    // GetPageListByStory, GetWritingItem, DeleteWritingItem, CreateWritingItem,
    // UpdateWritingItem, GetNotebookListByUser, ExportPage, ExportStory, ExportNotebook;
    // then who is signed in (read when a refresh has no page to go by).
    PageTreeBloc(std::shared_ptr<PageList> getPageListByParent, std::shared_ptr<StoryList> getStoryListByNotebook,
                 std::shared_ptr<PageList> getPageListByStory, std::shared_ptr<ItemRead> getWritingItem,
                 std::shared_ptr<ItemWrite> deleteWritingItem, std::shared_ptr<ItemCreate> createWritingItem,
                 std::shared_ptr<ItemWrite> updateWritingItem, std::shared_ptr<NotebookList> getNotebookListByUser,
                 std::shared_ptr<Export> exportPage, std::shared_ptr<Export> exportStory,
                 std::shared_ptr<Export> exportNotebook, std::function<QString()> signedInUserId = {},
                 QObject *parent = nullptr);

    // Success is always true: data is the created item, absent when none was made.
    QCoro::Task<DataResponse<Page>> createPage(QString storyId, QString title, QString authorId,
                                               QString parentId = {});
    QCoro::Task<DataResponse<Page>> createGroup(QString storyId, QString title, QString authorId);
    QCoro::Task<DataResponse<Story>> createStory(QString emoji, QString notebookId, QString title, QString authorId);
    QCoro::Task<DataResponse<Notebook>> createNotebook(QString emoji, QString style, QString title, QString authorId);

    // Renames a group (or a draft or link row): only its title changes.
    QCoro::Task<DataResponse<bool>> updateGroup(QString groupId, QString title);
    QCoro::Task<DataResponse<bool>> updateStory(QString emoji, QString storyId, QString title);
    QCoro::Task<DataResponse<bool>> updateNotebook(QString emoji, QString notebookId, QString style, QString title);

    // The open page: a delete or an export first waits until what was typed into it is
    // stored, so the bin and the file hold the page as typed and no caller has to
    // remember it. Start-up sets it.
    void setOpenPage(OpenPageDocument *openPage);

    // A page goes to the recycle bin with its direct children; a story or notebook is
    // deleted for good with everything under it.
    QCoro::Task<DataResponse<bool>> deleteItem(QString id, WritingItemType type);

    // Data false: nothing was written (the save dialog was cancelled, or nothing to export).
    QCoro::Task<DataResponse<bool>> exportPage(QString pageId);
    QCoro::Task<DataResponse<bool>> exportStory(QString storyId);
    QCoro::Task<DataResponse<bool>> exportNotbook(QString notebookId, QString userId);

    QCoro::Task<DataResponse<QList<Notebook>>> getNotebookList(QString userId);

protected:
    QCoro::Task<void> handle(PageTreeFetched event) override;
    QCoro::Task<void> handle(PageSelected event) override;
    QCoro::Task<void> handle(PageTreeRefresh event) override;
    QCoro::Task<void> handle(PageTreeReloaded event) override;
    QCoro::Task<void> handle(NotebookUpdated event) override;

private:
    QCoro::Task<QList<Page>> listPages(std::shared_ptr<PageList> useCase, PageListParams params);
    template <class T>
    QCoro::Task<std::optional<T>> readItem(WritingItemType type, QString id);
    // The use case's call once the open page's typing is stored.
    template <class T, class P>
    QCoro::Task<DataResponse<T>> callOnceStored(const std::shared_ptr<UseCase<T, P>> &useCase, P params);

    std::shared_ptr<PageList> getPageListByParent_;
    std::shared_ptr<StoryList> getStoryListByNotebook_;
    std::shared_ptr<PageList> getPageListByStory_;
    std::shared_ptr<ItemRead> getWritingItem_;
    std::shared_ptr<ItemWrite> deleteWritingItem_;
    std::shared_ptr<ItemCreate> createWritingItem_;
    std::shared_ptr<ItemWrite> updateWritingItem_;
    std::shared_ptr<NotebookList> getNotebookListByUser_;
    std::shared_ptr<Export> exportPage_;
    std::shared_ptr<Export> exportStory_;
    std::shared_ptr<Export> exportNotebook_;
    std::function<QString()> signedInUserId_;
    QPointer<OpenPageDocument> openPage_;
};

// The nodes a fetch builds, as the tree shows them.
TreeNode storyTreeNode(const Story &story, QList<TreeNode> pages = {});
TreeNode pageTreeNode(const Page &page, const QString &parentId, bool isChildPage, QList<TreeNode> children = {});
