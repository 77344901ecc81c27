/*
 * Shows the user's deleted pages in a paged table, from which a page can be restored or the whole
 * bin emptied. showPage launches fetch, which awaits the data source and passes the rows to
 * showRows, and showRows ends in renderPaging. A successful restore and any clearing list the bin
 * again instead of editing the table in place. The coroutines hold a QPointer to their object and
 * test it before touching members after an await, because the dialog can be closed meanwhile.
 * generation_ lets the newest request win, while loadingCount_ keeps the indicator up until the
 * older ones have finished too.
 */
#include "app/features/writing/widgets/dialogs/page_restore_dialog.h"

#include "app/core/global/global.h"
#include "app/core/localization/language_change.h"
#include "app/core/state/async.h"
#include "app/core/theme/theme_application.h"
#include "app/features/writing/bloc/writing_bloc.h"
#include "app/features/writing/bloc/page_tree_bloc.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/button/loading_text_button.h"
#include "app/widgets/button/styled_elevated_button.h"
#include "app/widgets/overlay/confirm_dialog.h"
#include "app/widgets/overlay/styled_dialog.h"
#include "app/widgets/overlay/styled_toast.h"
#include "app/widgets/panel/rounded_panel.h"
#include "app/widgets/placeholder/empty_data_place_holder.h"
#include "app/widgets/placeholder/loading_indicator.h"
#include "core/platform/delay.h"
#include "core/platform/platform_services.h"
#include "core/utils/helper.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>

namespace {

// Waited after the answer has arrived, so the loading indicator, which fetch hides only
// afterwards, stays up at least this long even when the listing is instant.
constexpr std::chrono::milliseconds rowsPause{300};
// Relative widths of "#", story, title, created, deleted and action.
constexpr std::array<int, 6> columnWeights{1, 1, 2, 2, 2, 1};
// Index of the last entry of columnWeights. The header labels, the weights and the cells set in
// showRows share one column order, so a new or moved column has to be changed in all of them, and
// here.
constexpr int actionColumn = 5;

QFont headerFont()
{
    QFont font = defaultFont(12);
    font.setWeight(QFont::Bold);
    return font;
}

QTableWidgetItem *binCell(const QString &text, std::optional<int> pixelSize = std::nullopt)
{
    // Titles are the user's text: a table item shows them as plain text.
    auto *item = new QTableWidgetItem(text);
    // Enabled alone leaves out selectable and editable, so a click on a cell neither marks it nor
    // opens an editor.
    item->setFlags(Qt::ItemIsEnabled);
    item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Without a size the cell keeps the table's own font.
    if (pixelSize)
        item->setFont(defaultFont(*pixelSize));
    return item;
}

}  // namespace

// --- the data source ------------------------------------------------------------------

RestorePageDataSouce::RestorePageDataSouce(WritingBloc *writing, QString userId, QObject *parent)
    : QObject(parent), writing_(writing), userId_(std::move(userId))
{
}

QCoro::Task<RestorePageRows> RestorePageDataSouce::getRows(int startIndex, int count)
{
    // The body owns this object, so closing the dialog during the request destroys it. The
    // coroutine then resumes with a dangling `this`, and self is what tells.
    QPointer<RestorePageDataSouce> self(this);
    const DataResponse<DataListResult<Page>> answer =
        co_await guarded(writing_->getRestorePageList(userId_, count, startIndex));
    // Kept in the coroutine's own frame, so it can be returned even when the data source is gone.
    RestorePageRows rows;
    if (!self)
        co_return rows;
    // A failed listing is an empty bin, without a word.
    if (answer.success && answer.data) {
        rows.total = answer.data->total;
        rows.pages = answer.data->items;
    }
    // Stored and announced before the pause, so the clear button reacts to the new total a little
    // ahead of the rows. A failed listing announces 0 and disables the button.
    totalCount_ = rows.total;
    Q_EMIT totalCountChanged(totalCount_);
    // Nothing below this wait touches a member, which is why self is not tested a second time.
    co_await PlatformServices::delay().wait(rowsPause);
    co_return rows;
}

// --- the table ------------------------------------------------------------------------

PageRestoreBody::PageRestoreBody(WritingBloc *writing, PageTreeBloc *pageTree, QString userId, QWidget *parent)
    : QWidget(parent), writing_(writing), pageTree_(pageTree), userId_(std::move(userId)),
      dataSource_(new RestorePageDataSouce(writing, userId_, this)), caption_(new QLabel),
      stack_(new QStackedWidget), table_(new QTableWidget(0, int(columnWeights.size()))),
      placeholder_(new EmptyDataPlaceHolder), previous_(new QToolButton), next_(new QToolButton), range_(new QLabel)
{
    setObjectName(QStringLiteral("pageRestoreBody"));
    onLanguageChange(this, [this] { retranslate(); });

    // The rounded panel around the table: the look's primary colour, a divider border.
    auto *panel = new RoundedPanel({.radius = 20, .fill = &ThemeTokens::classicPrimary});
    panel->setObjectName(QStringLiteral("pageRestorePanel"));
    clear_ = new StyledElevatedButton([this] { confirmClear(); }, QString());
    clear_->setObjectName(QStringLiteral("clearRestoreButton"));
    // Stays off until the first listing reports a total other than 0, so an empty or still unknown
    // bin cannot be cleared.
    clear_->setEnabled(false);
    connect(dataSource_, &RestorePageDataSouce::totalCountChanged, clear_, [this](int total) {
        clear_->setEnabled(total != 0);
    });

    table_->setObjectName(QStringLiteral("restoreTable"));
    table_->verticalHeader()->setVisible(false);
    table_->setShowGrid(false);
    table_->setFrameShape(QFrame::NoFrame);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setFocusPolicy(Qt::NoFocus);
    table_->setTextElideMode(Qt::ElideRight);
    table_->setWordWrap(false);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table_->horizontalHeader()->setFont(headerFont());
    table_->horizontalHeader()->setHighlightSections(false);
    table_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    table_->horizontalHeader()->setMinimumSectionSize(24);
    table_->verticalHeader()->setDefaultSectionSize(40);
    const ThemeTokens &t = currentTokens();
    // Both %1 marks take the divider colour. HexArgb keeps its alpha, which the plain colour name
    // would drop.
    table_->setStyleSheet(QStringLiteral("QTableWidget { background: transparent; }"
                                         "QTableWidget::item { border-bottom: 1px solid %1; padding-left: 8px; }"
                                         "QHeaderView { background: transparent; }"
                                         "QHeaderView::section { background: transparent; border: none;"
                                         " border-bottom: 1px solid %1; padding-left: 8px; }")
                              .arg(t.divider.name(QColor::HexArgb)));
    // The table, its header and their viewports paint no background of their own, so the rounded
    // panel's fill shows through.
    table_->viewport()->setAutoFillBackground(false);
    table_->horizontalHeader()->viewport()->setAutoFillBackground(false);

    placeholder_->setObjectName(QStringLiteral("restoreEmpty"));
    stack_->addWidget(table_);
    stack_->addWidget(placeholder_);

    previous_->setObjectName(QStringLiteral("restorePreviousPage"));
    previous_->setArrowType(Qt::LeftArrow);
    previous_->setAutoRaise(true);
    next_->setObjectName(QStringLiteral("restoreNextPage"));
    next_->setArrowType(Qt::RightArrow);
    next_->setAutoRaise(true);
    range_->setObjectName(QStringLiteral("restoreRange"));
    connect(previous_, &QToolButton::clicked, this,
            [this] { showPage(std::max(0, firstRowIndex_ - rowsPerPage)); });
    // No upper limit is applied here: renderPaging disables the button on the last table page, and
    // fetch steps back if the bin has shrunk in the meantime.
    connect(next_, &QToolButton::clicked, this, [this] { showPage(firstRowIndex_ + rowsPerPage); });

    auto *top = new QHBoxLayout;
    top->setContentsMargins(20, 12, 20, 0);
    top->addWidget(caption_, 1);
    top->addWidget(clear_);
    auto *paging = new QHBoxLayout;
    paging->setContentsMargins(20, 4, 20, 12);
    paging->addStretch(1);
    paging->addWidget(range_);
    paging->addSpacing(12);
    paging->addWidget(previous_);
    paging->addWidget(next_);

    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(1, 1, 1, 1);
    panelLayout->setSpacing(8);
    panelLayout->addLayout(top);
    panelLayout->addWidget(stack_, 1);
    panelLayout->addLayout(paging);

    // A child of the panel outside any layout, so that it can lie over the table. resizeEvent
    // places it and showPage raises it above its siblings.
    loading_ = new LoadingIndicator(panel);
    loading_->setObjectName(QStringLiteral("restoreLoading"));
    loading_->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);

    // These calls come last because they use what was built above: retranslate writes to clear_
    // and the header, and showPage needs loading_. Until the first answer, renderPaging shows "0–0
    // / 0" with both arrows disabled.
    retranslate();
    renderPaging();
    showPage(0);
}

// The cell holds a wrapper widget with the button inside, so the button is looked up below it. A
// row without a cell widget gives null.
QAbstractButton *PageRestoreBody::restoreButton(int row) const
{
    QWidget *holder = table_->cellWidget(row, actionColumn);
    return holder ? holder->findChild<QAbstractButton *>() : nullptr;
}

// Runs once from the constructor and again on each language change. It relabels the buttons of the
// rows shown in place, without a new listing.
void PageRestoreBody::retranslate()
{
    const VeluLocalizations l10n;
    clear_->setLabel(l10n.clear());
    table_->setHorizontalHeaderLabels(
        {QStringLiteral("#"), l10n.story(), l10n.title(), l10n.created(), l10n.deleted(), l10n.action()});
    // Done after the labels are set, since setting them creates the header items that do not exist
    // yet. Only this heading is centred, over its centred buttons; the others keep the header's
    // left alignment.
    if (QTableWidgetItem *action = table_->horizontalHeaderItem(actionColumn))
        action->setTextAlignment(Qt::AlignCenter);
    for (int row = 0; row < table_->rowCount(); ++row)
        if (auto *button = qobject_cast<LoadingTextButton *>(restoreButton(row)))
            button->label()->setText(l10n.restore());
}

// Starts loading the table page that begins at this row. firstRowIndex_ moves only when the rows
// are shown, so two quick clicks on next from row 0 both ask for row 10 and do not skip a page.
void PageRestoreBody::showPage(int firstRowIndex)
{
    // Counted once per request and taken off once in fetch. The two must stay paired, or the
    // indicator would hang or vanish too early.
    ++loadingCount_;
    loading_->show();
    loading_->raise();
    launch(fetch(std::max(0, firstRowIndex), ++generation_), QStringLiteral("listing the recycle bin"));
}

// Loads one table page and shows it, unless a later showPage has raised generation_ in the
// meantime.
QCoro::Task<void> PageRestoreBody::fetch(int firstRowIndex, quint64 generation)
{
    QPointer<PageRestoreBody> self(this);
    const RestorePageRows rows = co_await dataSource_->getRows(firstRowIndex, rowsPerPage);
    if (!self)
        co_return;
    // Counted down before the generation test, because a replaced request was counted as well;
    // returning first would leave the indicator up for good.
    if (--loadingCount_ == 0)
        loading_->hide();
    // A newer request (paging, a restore) replaces this one.
    if (generation != generation_)
        co_return;
    // The bin shrank below this table page (its last row restored, the bin changed
    // elsewhere): show the last page that has rows instead of an empty one.
    if (rows.pages.isEmpty() && rows.total > 0 && firstRowIndex >= rows.total) {
        // Rounds down to the start of the last table page: with 20 pages left and row 20 asked
        // for, 19 / 10 * 10 gives 10. The new start lies below the total just reported, so an
        // unchanged bin does not lead here again.
        showPage((rows.total - 1) / rowsPerPage * rowsPerPage);
        co_return;
    }
    // An empty bin or a failed listing goes back to row 0, which also disables the previous arrow.
    showRows(rows.total == 0 ? 0 : firstRowIndex, rows);
}

void PageRestoreBody::showRows(int firstRowIndex, const RestorePageRows &rows)
{
    // The index and the pages are set before renderPaging reads them at the end.
    firstRowIndex_ = firstRowIndex;
    shown_ = rows.pages;
    table_->clearContents();
    table_->setRowCount(int(shown_.size()));
    const VeluLocalizations l10n;
    for (int i = 0; i < shown_.size(); ++i) {
        const Page &page = shown_[i];
        // Each table page counts from 1 again.
        table_->setItem(i, 0, binCell(QString::number(i + 1)));
        // A page without a story gets a blank cell.
        table_->setItem(i, 1, binCell(page.story ? page.story->title : QString(), 12));
        table_->setItem(i, 2, binCell(page.title));
        table_->setItem(i, 3, binCell(Helper::formatDate(page.created)));
        // A page goes to the bin with its update time set: the moment it was deleted.
        table_->setItem(i, 4, binCell(Helper::formatDate(page.updated)));
        // The wrapper lets the layout centre the button at its own size; set directly as the cell
        // widget, it would be stretched over the cell. The table takes ownership of the wrapper.
        auto *holder = new QWidget;
        auto *row = new QHBoxLayout(holder);
        row->setContentsMargins(0, 0, 0, 0);
        // The click handler keeps its own copy of the page, because shown_, which `page` refers
        // to, is replaced by the next listing.
        QPointer<PageRestoreBody> self(this);
        auto *button = LoadingTextButton::withText(
            [self, page] {
                if (self)
                    launch(self->restore(page), QStringLiteral("restoring a page"));
            },
            l10n.restore(), 14, currentTokens().accentText);
        button->setObjectName(QStringLiteral("restoreButton"));
        row->addWidget(button, 0, Qt::AlignCenter);
        table_->setCellWidget(i, actionColumn, holder);
    }
    stack_->setCurrentWidget(shown_.isEmpty() ? static_cast<QWidget *>(placeholder_) : table_);
    renderPaging();
}

// Derives the range text and the arrows from the rows shown and the last total. With 23 pages and
// first row 20 it writes "21–23 / 23", previous is enabled, and next is disabled as 20 + 10 is not
// below 23.
void PageRestoreBody::renderPaging()
{
    const int total = dataSource_->totalCount();
    const int last = shown_.isEmpty() ? firstRowIndex_ : firstRowIndex_ + int(shown_.size());
    range_->setText(QStringLiteral("%1–%2 / %3").arg(shown_.isEmpty() ? 0 : firstRowIndex_ + 1).arg(last).arg(total));
    previous_->setEnabled(firstRowIndex_ > 0);
    next_->setEnabled(firstRowIndex_ + rowsPerPage < total);
}

// Takes the page by value: the coroutine outlives the click that launched it, and a reference
// could dangle after the await.
QCoro::Task<void> PageRestoreBody::restore(Page page)
{
    QPointer<PageRestoreBody> self(this);
    const DataResponse<bool> answer = co_await guarded(writing_->restorePage(page.id));
    if (!self)
        co_return;
    const VeluLocalizations l10n;
    // On failure the table is left as it is, so the row can be tried again.
    if (!answer.success) {
        StyledToast::fail(l10n.restoreFail());
        co_return;
    }
    StyledToast::success(l10n.restoreSuccess());
    // The open page came back: it opens again, so the keys typed next go into it rather
    // than into the empty view it left.
    if (const WritingState &shown = writing_->state();
        shown.status == WritingStatus::deleted && !shown.currentPage.id.isEmpty() && shown.currentPage.id == page.id)
        writing_->add(PageFetched{.pageId = page.id});
    // The last row of the last table page went back: that page no longer exists.
    const int remaining = std::max(0, dataSource_->totalCount() - 1);
    // The total still counts the page just restored, hence the minus one above. With 21 pages and
    // first row 20, 20 remain and the listing starts at 10, which spares fetch from asking for a
    // table page that is gone.
    int first = firstRowIndex_;
    if (first > 0 && first >= remaining)
        first = std::max(0, (remaining - 1) / rowsPerPage * rowsPerPage);
    showPage(first);
    // The tree is built again with its selection kept, and shows the page again.
    PageTreeRefresh refresh;
    pageTree_->add(refresh);
}

// Only asks; the bin is emptied from the confirmation's callback. The callback tests self because
// the body may be gone by the time the user answers.
void PageRestoreBody::confirmClear()
{
    QPointer<PageRestoreBody> self(this);
    StyledDialog::show(new ConfirmDialog(VeluLocalizations().confirmClear(), [self] {
        if (self)
            launch(self->clearBin(), QStringLiteral("emptying the recycle bin"));
    }));
}

QCoro::Task<void> PageRestoreBody::clearBin()
{
    QPointer<PageRestoreBody> self(this);
    const DataResponse<bool> answer = co_await guarded(writing_->clearRestorePageList(userId_));
    if (!self)
        co_return;
    const VeluLocalizations l10n;
    if (answer.success)
        StyledToast::success(l10n.clearSuccess());
    else
        StyledToast::fail(l10n.clearFail());
    // Lists again after a failure too, so the table shows what the bin really holds. Once the bin
    // is empty, fetch returns the view to row 0.
    refresh();
}

// Shares the viewport's width out by weight, 9 parts in all. Integer division rounds down, so the
// last column takes the remainder: at 1000 the columns get 111, 111, 222, 222, 222 and 112, which
// leaves no gap at the right edge.
void PageRestoreBody::sizeColumns()
{
    int weights = 0;
    for (int w : columnWeights)
        weights += w;
    const int width = table_->viewport()->width();
    int used = 0;
    for (int c = 0; c < int(columnWeights.size()); ++c) {
        const int section = c + 1 == int(columnWeights.size()) ? width - used : width * columnWeights[c] / weights;
        table_->horizontalHeader()->resizeSection(c, section);
        used += section;
    }
}

void PageRestoreBody::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    sizeColumns();
    // Centres the indicator by hand in the panel: an 800 by 600 panel and a 40 by 40 hint put it
    // at 380, 280.
    if (QWidget *panel = loading_->parentWidget()) {
        const QSize hint = loading_->sizeHint();
        loading_->setGeometry(QRect(QPoint((panel->width() - hint.width()) / 2, (panel->height() - hint.height()) / 2),
                                    hint));
    }
}

namespace {
// Lets the dialog grow to the stored media size, or to the primary screen's available size while
// that is empty.
StyledDialogOptions pageRestoreOptions()
{
    QSizeF media = Global::mediaSize;
    if (media.isEmpty())
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            media = screen->availableSize();
    StyledDialogOptions options;
    options.maxWidth = int(media.width());
    options.maxHeight = int(media.height());
    return options;
}
} // namespace

// The cast relies on child() giving back the body just handed to StyledDialog, whose constructor
// runs before body_ is set.
PageRestoreDialog::PageRestoreDialog(WritingBloc *writing, PageTreeBloc *pageTree, QString userId, QWidget *parent)
    : StyledDialog(VeluLocalizations().restorePage(), new PageRestoreBody(writing, pageTree, std::move(userId)),
                   pageRestoreOptions(), parent),
      body_(static_cast<PageRestoreBody *>(child()))
{
    setObjectName(QStringLiteral("pageRestoreDialog"));
}

namespace writing_dialogs {
QWidget *pageRestoreDialog(WritingBloc *writing, PageTreeBloc *pageTree, QString userId)
{
    return new PageRestoreDialog(writing, pageTree, std::move(userId));
}
}  // namespace writing_dialogs
