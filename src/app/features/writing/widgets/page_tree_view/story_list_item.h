#pragma once

#include "app/features/writing/widgets/page_tree_view/page_tree_context.h"

#include <QCoroTask>
#include <QObject>

struct DesktopContextMenuItem;

// The actions of the story rows of the tree: add a page (the row's hover button and its
// menu), add a group, edit, export and delete the story. The rows themselves are drawn
// by the tree, which shows the add button only on the row under the pointer.
class StoryListItem : public QObject {
    Q_OBJECT

public:
    explicit StoryListItem(const PageTreeContext *context, QObject *parent = nullptr);

    QList<DesktopContextMenuItem> menuItems(const TreeNode &story);

    void addPage(const TreeNode &story);
    void addGroup(const TreeNode &story);
    void editStory(const TreeNode &story);
    void exportStory(const QString &storyId);
    void deleteStory(const TreeNode &story);

private:
    QCoro::Task<void> addPageFlow(QString storyId);
    QCoro::Task<void> exportFlow(QString storyId);
    QCoro::Task<void> deleteFlow(QString storyId);

    const PageTreeContext *context_;
};
