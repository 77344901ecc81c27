#pragma once

#include "app/features/writing/widgets/page_tree_view/page_tree_context.h"
#include "domain/entities/writing_item.h"

#include <QCoroTask>
#include <QWidget>

class HoverIconButton;
class QLabel;
struct DesktopContextMenuItem;

// The header above the tree: the notebook's emoji and title, the buttons that add a
// story, switch the notebook and refresh the tree, and the notebook's context menu.
// It follows the notebook of the tree's holder, also when only the notebook changed.
class NotebookListItem : public QWidget {
    Q_OBJECT

public:
    explicit NotebookListItem(const PageTreeContext *context, QWidget *parent = nullptr);

    // The title shown (before eliding) and the entries of the context menu.
    QString shownTitle() const;
    QList<DesktopContextMenuItem> menuItems();

    HoverIconButton *addStoryButton() const { return addStory_; }
    HoverIconButton *switchNotebookButton() const { return switchNotebook_; }
    HoverIconButton *refreshButton() const { return refresh_; }

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void render(const Notebook &notebook);
    void retranslate();
    void elide();
    void addStory();
    void editNotebook();
    void deleteNotebook();
    QCoro::Task<void> exportNotebook(Notebook notebook);
    QCoro::Task<void> deleteConfirmed(QString notebookId);

    const PageTreeContext *context_;
    Notebook notebook_;
    QLabel *emoji_;
    QLabel *title_;
    HoverIconButton *addStory_;
    HoverIconButton *switchNotebook_;
    HoverIconButton *refresh_;
};
