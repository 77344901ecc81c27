#pragma once

#include "app/features/search/bloc/search_cubit.h"

#include <QPointer>
#include <QStyledItemDelegate>
#include <QWidget>
#include <memory>

class EmptyDataPlaceHolder;
class HoverIconButton;
class QLineEdit;
class QListView;
class QStandardItemModel;

// Draws a hit's title on one line, cut with an ellipsis, with the matches of the
// keyword (any letter case) in the accent colour at weight 700. The title is laid
// out as plain text with formats: whatever it contains is shown as it stands.
class SearchResultDelegate : public QStyledItemDelegate {
public:
    explicit SearchResultDelegate(QObject *parent = nullptr) : QStyledItemDelegate(parent) {}
    void setKeyword(QString keyword) { keyword_ = std::move(keyword); }
    const QString &keyword() const { return keyword_; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Where the keyword occurs in the text, any letter case, as (start, length).
    static QList<std::pair<int, int>> matches(const QString &text, const QString &keyword);

    static constexpr int rowHeight = 48;

private:
    QString keyword_;
};

// The search overlay: a floating bar under the top of the window and, under it, the
// hits of the query as the user types (after a 300 ms pause). Picking a hit opens its
// page in the page tree and the editor; a hit whose page has gone since is said so and
// the search runs again. Escape, the close button, a pick or losing
// the focus with an empty query close it; closing ends its holder, so a search still
// running then changes nothing.
class SearchDialog : public QWidget {
    Q_OBJECT
    // How far above its place the bar is drawn (0 at rest): the bar slides down into place.
    Q_PROPERTY(int barDrop READ barDrop WRITE setBarDrop)

public:
    SearchDialog();
    SearchDialog(std::shared_ptr<SearchCubit::SearchPage> searchPage,
                 std::shared_ptr<SearchCubit::ItemRead> getWritingItem, QWidget *parent = nullptr);
    ~SearchDialog() override;

    SearchCubit *cubit() const { return cubit_; }
    QLineEdit *field() const { return field_; }
    QListView *results() const { return results_; }
    const QString &query() const { return query_; }
    const QString &lastKeyword() const { return lastKeyword_; }
    bool isBarOpen() const { return barOpen_; }
    int barDrop() const { return barDrop_; }
    void setBarDrop(int drop);

    QSize sizeHint() const override;

    static constexpr int barWidth = 600;
    static constexpr int barHeight = 48;
    static constexpr int barTop = 10;
    static constexpr int debounceMs = 300;
    static constexpr int barSlideMs = 300;
    static constexpr int pageLimit = 100;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *e) override;
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;

private:
    void retranslate();
    void render(const SearchState &state);
    void onEdited(const QString &text);
    QCoro::Task<void> debounce(quint64 serial, QString text);
    void onQueryChanged(const QString &query);
    void openBar();
    void closeBar();
    void clearQuery();
    void pick(const QModelIndex &index);
    QCoro::Task<void> open(QString pageId);
    PageListParams searchParams() const;
    void close();

    SearchCubit *cubit_;
    QWidget *bar_;
    QLineEdit *field_;
    HoverIconButton *toggle_;
    HoverIconButton *close_;
    QWidget *loading_;
    EmptyDataPlaceHolder *placeholder_;
    QWidget *panel_;
    QListView *results_;
    QStandardItemModel *model_;
    SearchResultDelegate *delegate_;
    QString query_;
    QString lastKeyword_;
    quint64 editSerial_ = 0;
    bool barOpen_ = false;
    bool entered_ = false;  // the bar has slid in
    int barDrop_ = 0;
    bool closing_ = false;
    bool opening_ = false;  // a picked hit is being checked
};
