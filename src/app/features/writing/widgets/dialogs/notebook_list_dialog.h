#pragma once

#include "app/features/writing/widgets/page_tree_view/page_tree_context.h"
#include "domain/entities/writing_item.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QWidget>

class PageTreeBloc;
class QLabel;
class QScrollArea;
class WritingBloc;

// One entry of the notebook list: a rounded card in the notebook's colour with its emoji
// at the top left and its title centred in white.
class NotebookCard : public QAbstractButton {
    Q_OBJECT

public:
    explicit NotebookCard(Notebook notebook, QWidget *parent = nullptr);

    const Notebook &notebook() const { return notebook_; }
    QLabel *titleLabel() const { return title_; }
    // The fill: the colour of the notebook's style ("mint" when it has none), none for a
    // name that is not one of the named colours.
    QColor fillColor() const;

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    void elideTitle();
    Notebook notebook_;
    QString fullTitle_;
    QLabel *title_;
};

// The first entry: a pale card with the add glyph, which creates a notebook.
class CreateNotebookCard : public QAbstractButton {
    Q_OBJECT

public:
    explicit CreateNotebookCard(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;
};

// The body of the notebook list: loads the user's notebooks on every build, shows the
// shimmer meanwhile, then the create card, the default notebook and the user's ones in
// a grid. A tap on a notebook shows it in the tree and closes the list.
class NotebookListBody : public QWidget {
    Q_OBJECT

public:
    static constexpr int maxCellWidth = 250;
    static constexpr int cellHeight = 200;
    static constexpr int gap = 16;

    NotebookListBody(PageTreeBloc *pageTree, WritingBloc *writing, PageTreeEnvironment environment,
                     QWidget *parent = nullptr);

    // Starts a load afresh (what a build of the list does).
    void rebuild();
    bool isLoading() const { return loading_; }
    QWidget *shimmer() const { return shimmer_; }
    QList<NotebookCard *> cards() const;
    CreateNotebookCard *createCard() const;

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    QCoro::Task<void> load(quint64 generation);
    void showEntries(const QList<Notebook> &notebooks);
    void layoutGrid();
    void open(const Notebook &notebook);
    void create();

    PageTreeBloc *pageTree_;
    WritingBloc *writing_;
    PageTreeEnvironment environment_;
    QWidget *shimmer_;
    QScrollArea *scroll_;
    QWidget *grid_;
    QList<QWidget *> entries_;
    quint64 generation_ = 0;
    bool loading_ = false;
};

namespace tree_dialogs {
// The dialog titled `notebooks` around the list.
QWidget *notebookListDialog(PageTreeBloc *pageTree, WritingBloc *writing, PageTreeEnvironment environment);
}  // namespace tree_dialogs
