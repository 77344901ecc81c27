#pragma once

#include "app/features/writing/widgets/page_tree_view/page_tree_context.h"

#include <QCoroTask>
#include <QWidget>
#include <memory>
#include <vector>

class HoverIconButton;
class NotebookListItem;
class PageTree;
class PageTreeBloc;
class PageTreeShimmer;
class LoadingScope;
class QLabel;
class QStackedWidget;
class StoryListItem;
class WritingBloc;
class WritingState;
struct DesktopContextMenuItem;
struct PageTreeState;

// The tree of the current notebook in the side menu: a header row with the recycle bin
// and recent pages, the notebook header, and the stories with their pages, groups and
// child pages. It shows the state of PageTreeBloc, sends it every change it makes in
// place, and follows WritingBloc so that the open page's row keeps its title.
class PageTreeView : public QWidget {
    Q_OBJECT

public:
    // Looks up the holders and the profile, online and marathon state of the application.
    explicit PageTreeView(QWidget *parent = nullptr);
    PageTreeView(PageTreeBloc *pageTree, WritingBloc *writing, PageTreeEnvironment environment,
                 QWidget *parent = nullptr);
    ~PageTreeView() override;

    const TreeController &controller() const { return controller_; }
    PageTree *tree() const { return tree_; }
    NotebookListItem *notebookHeader() const { return header_; }
    PageTreeShimmer *shimmer() const { return shimmer_; }
    StoryListItem *storyRows() const { return stories_; }
    bool isShowingTree() const;

    // The context menu of a row (empty for a page kept on the server only).
    QList<DesktopContextMenuItem> menuItems(const QString &key);

private:
    void retranslate();
    void render(const PageTreeState &state);
    void followOpenPage(const WritingState &state);
    void onTap(const QString &key);
    void onExpander(const QString &key, bool expanded);
    void onRowMenu(const QString &key);
    void onDownload(const QString &key);

    void addChildPage(const TreeNode &node);
    void exportPage(const QString &id);
    void deleteRow(const TreeNode &node);
    void syncToCloud(const QString &id);
    void syncToLocal(const QString &id);
    void editGroup(const TreeNode &node);

    QCoro::Task<void> addChildPageFlow(TreeNode node);
    QCoro::Task<void> exportFlow(QString id);
    QCoro::Task<void> deleteFlow(TreeNode node);
    QCoro::Task<void> uploadFlow(QString id);
    QCoro::Task<void> downloadFlow(QString id, bool refetch);

    PageTreeContext context_;
    TreeController controller_;
    QStackedWidget *stack_;
    PageTreeShimmer *shimmer_;
    QWidget *content_;
    QLabel *allPages_;
    HoverIconButton *restoreButton_;
    HoverIconButton *recentButton_;
    NotebookListItem *header_;
    PageTree *tree_;
    StoryListItem *stories_;
    // The loading overlays of downloads that arrived, held until the tree they refresh
    // is built.
    std::vector<std::unique_ptr<LoadingScope>> awaitingBuild_;
};
