#pragma once

#include "app/widgets/overlay/styled_dialog.h"
#include "domain/entities/writing_item.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QWidget>

class EmptyDataPlaceHolder;
class ListShimmer;
class PageTreeBloc;
class QStackedWidget;
class QVBoxLayout;
class WritingBloc;

// One recent page: its title and, on the right, its last update time.
class RecentPageRow : public QAbstractButton {
    Q_OBJECT

public:
    explicit RecentPageRow(Page page, QWidget *parent = nullptr);
    const Page &page() const { return page_; }
    QString updatedText() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void keyPressEvent(QKeyEvent *) override;

private:
    Page page_;
};

// The body of the recent pages dialog: loads the user's most recently edited pages on
// every build (a shimmer meanwhile, at least 300 ms), then lists them; choosing one
// opens it in the editor, selects it in the tree and closes the dialog.
class RecentOpenBody : public QWidget {
    Q_OBJECT

public:
    RecentOpenBody(WritingBloc *writing, PageTreeBloc *pageTree, QString userId, QWidget *parent = nullptr);

    bool isLoading() const { return loading_; }
    ListShimmer *shimmer() const { return shimmer_; }
    EmptyDataPlaceHolder *placeholder() const { return placeholder_; }
    QWidget *card() const { return card_; }
    QList<RecentPageRow *> rows() const;

    // Starts a load afresh.
    void rebuild();

private:
    QCoro::Task<void> init(quint64 generation);
    void showPages(const QList<Page> &pages);
    void choose(const Page &page);

    WritingBloc *writing_;
    PageTreeBloc *pageTree_;
    QString userId_;
    QStackedWidget *stack_;
    ListShimmer *shimmer_;
    EmptyDataPlaceHolder *placeholder_;
    QWidget *card_;
    QVBoxLayout *list_;
    quint64 generation_ = 0;
    bool loading_ = false;
};

// The recent pages titled `recentOpen`, at most 580 high.
class RecentOpenDialog final : public StyledDialog {
    Q_OBJECT

public:
    RecentOpenDialog(WritingBloc *writing, PageTreeBloc *pageTree, QString userId, QWidget *parent = nullptr);

    RecentOpenBody *body() const { return body_; }

private:
    RecentOpenBody *body_;
};

namespace writing_dialogs {
// A new RecentOpenDialog.
QWidget *recentOpenDialog(WritingBloc *writing, PageTreeBloc *pageTree, QString userId);
// Sets the recycle bin's and the recent pages' factories over the application's holders.
void registerFactories();
}  // namespace writing_dialogs
