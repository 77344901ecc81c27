#pragma once

#include "app/widgets/overlay/styled_dialog.h"
#include "domain/entities/writing_item.h"

#include <QCoroTask>
#include <QObject>
#include <QWidget>

#include <functional>

class EmptyDataPlaceHolder;
class QAbstractButton;
class LoadingIndicator;
class PageTreeBloc;
class QLabel;
class QStackedWidget;
class QTableWidget;
class QToolButton;
class StyledElevatedButton;
class WritingBloc;

// One page of the recycle bin's table: the pages in it and the bin's total.
struct RestorePageRows {
    int total = 0;
    QList<Page> pages;
};

// The recycle bin's paginated data source: asks the writing holder for one table page
// of the user's deleted pages and keeps the total.
class RestorePageDataSouce : public QObject {
    Q_OBJECT

public:
    RestorePageDataSouce(WritingBloc *writing, QString userId, QObject *parent = nullptr);

    // The rows from `startIndex` on, at most `count`, and the total (0 and none when the
    // listing fails), given 300 ms after the answer.
    QCoro::Task<RestorePageRows> getRows(int startIndex, int count);
    int totalCount() const { return totalCount_; }

Q_SIGNALS:
    void totalCountChanged(int total);

private:
    WritingBloc *writing_;
    QString userId_;
    int totalCount_ = 0;
};

// The recycle bin: the user's deleted pages, 10 to a table page, newest deletion
// first, each with its restore button, and the clear button that empties the bin.
class PageRestoreBody : public QWidget {
    Q_OBJECT

public:
    static constexpr int rowsPerPage = 10;

    PageRestoreBody(WritingBloc *writing, PageTreeBloc *pageTree, QString userId, QWidget *parent = nullptr);

    RestorePageDataSouce *dataSource() const { return dataSource_; }
    QTableWidget *table() const { return table_; }
    StyledElevatedButton *clearButton() const { return clear_; }
    EmptyDataPlaceHolder *placeholder() const { return placeholder_; }
    LoadingIndicator *loadingIndicator() const { return loading_; }
    QToolButton *previousButton() const { return previous_; }
    QToolButton *nextButton() const { return next_; }
    QLabel *rangeLabel() const { return range_; }
    bool isLoading() const { return loadingCount_ > 0; }
    // The index of the first row of the table page shown.
    int firstRowIndex() const { return firstRowIndex_; }
    // The pages of the rows shown, top to bottom.
    const QList<Page> &shownPages() const { return shown_; }
    // The restore button of row `row` of the table page shown.
    QAbstractButton *restoreButton(int row) const;

    void showPage(int firstRowIndex);
    // Fetches the table page shown again.
    void refresh() { showPage(firstRowIndex_); }

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    QCoro::Task<void> fetch(int firstRowIndex, quint64 generation);
    QCoro::Task<void> restore(Page page);
    QCoro::Task<void> clearBin();
    void confirmClear();
    void showRows(int firstRowIndex, const RestorePageRows &rows);
    void renderPaging();
    void sizeColumns();
    void retranslate();

    WritingBloc *writing_;
    PageTreeBloc *pageTree_;
    QString userId_;
    RestorePageDataSouce *dataSource_;
    QLabel *caption_;
    StyledElevatedButton *clear_;
    QStackedWidget *stack_;
    QTableWidget *table_;
    EmptyDataPlaceHolder *placeholder_;
    LoadingIndicator *loading_;
    QToolButton *previous_;
    QToolButton *next_;
    QLabel *range_;
    QList<Page> shown_;
    int firstRowIndex_ = 0;
    int loadingCount_ = 0;
    quint64 generation_ = 0;
};

// The recycle bin titled `restorePage`, as large as the window.
class PageRestoreDialog final : public StyledDialog {
    Q_OBJECT

public:
    PageRestoreDialog(WritingBloc *writing, PageTreeBloc *pageTree, QString userId, QWidget *parent = nullptr);

    PageRestoreBody *body() const { return body_; }

private:
    PageRestoreBody *body_;
};

namespace writing_dialogs {
// A new PageRestoreDialog.
QWidget *pageRestoreDialog(WritingBloc *writing, PageTreeBloc *pageTree, QString userId);
}  // namespace writing_dialogs
