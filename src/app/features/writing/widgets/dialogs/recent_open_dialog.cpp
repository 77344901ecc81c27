/*
 * Lists the user's recent pages in a dialog and opens the one chosen. rebuild shows the shimmer
 * and launches init, which awaits the listing and a short pause before showPages fills the card or
 * turns to the placeholder. A click on a row reaches choose, which notifies the page tree and the
 * editor and then dismisses the dialog. generation_ makes a load drop its result once a newer one
 * has started. registerFactories makes both this dialog and the recycle bin available through
 * UiFactories.
 */
#include "app/features/writing/widgets/dialogs/recent_open_dialog.h"

#include "app/core/di/injector.h"
#include "app/core/di/ui_factories.h"
#include "app/core/state/async.h"
#include "app/core/theme/theme_application.h"
#include "app/features/writing/bloc/writing_bloc.h"
#include "app/features/writing/widgets/dialogs/page_restore_dialog.h"
#include "app/features/writing/bloc/page_tree_bloc.h"
#include "app/features/writing/widgets/page_tree_view/page_tree_environment.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/overlay/styled_dialog.h"
#include "app/widgets/panel/rounded_panel.h"
#include "app/widgets/placeholder/empty_data_place_holder.h"
#include "app/widgets/placeholder/styled_shimmer.h"
#include "core/platform/delay.h"
#include "core/platform/platform_services.h"
#include "core/utils/helper.h"

#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr std::chrono::milliseconds initPause{300};
// Used for the rows' fixed height and for the card's maximum height in showPages, which only fit
// together while both take it from here.
constexpr int recentRowHeight = 48;
constexpr int rowPaddingX = 16;
constexpr qreal recentCardRadius = 20;

QColor atOpacity(QColor color, qreal opacity)
{
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

}  // namespace

RecentPageRow::RecentPageRow(Page page, QWidget *parent) : QAbstractButton(parent), page_(std::move(page))
{
    setObjectName(QStringLiteral("recentPageRow"));
    // Makes Qt repaint the row when the pointer enters or leaves, which the underMouse test in
    // paintEvent depends on.
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(recentRowHeight);
    // The title is the user's text: it is drawn, never read as markup.
    setText(page_.title);
    setAccessibleName(page_.title);
}

QString RecentPageRow::updatedText() const
{
    return Helper::formatDate(page_.updated);
}

QSize RecentPageRow::sizeHint() const
{
    return {480, recentRowHeight};
}

// Return and Enter go through click(), so they choose the page just as the mouse does. Other keys,
// Space among them, keep the button's usual handling.
void RecentPageRow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

// Draws the whole row itself, without the base class: the tint, the time on the right, then the
// title in the space left over.
void RecentPageRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const ThemeTokens &t = currentTokens();
    // Keyboard focus gets the same tint as the pointer, so the row that Enter would open can be
    // seen.
    if (underMouse() || hasFocus())
        p.fillRect(rect(), atOpacity(t.neutralGrey, 0.1));
    const QFont font = defaultFont(14);
    const QFontMetrics metrics(font);
    p.setFont(font);
    const QString time = updatedText();
    const int timeWidth = metrics.horizontalAdvance(time);
    const QRect inner = rect().adjusted(rowPaddingX, 0, -rowPaddingX, 0);
    p.setPen(t.neutralGrey);
    p.drawText(inner, Qt::AlignRight | Qt::AlignVCenter, time);
    p.setPen(t.textColor);
    // The time is measured first and kept whole, and the title is elided into the rest, less a gap
    // of 16. In a row 480 wide with a time of 70 that is 448 - 70 - 16 = 362; a very narrow row
    // stops at 0.
    const int titleWidth = std::max(0, inner.width() - timeWidth - 16);
    p.drawText(QRect(inner.left(), 0, titleWidth, height()), Qt::AlignLeft | Qt::AlignVCenter,
               metrics.elidedText(page_.title, Qt::ElideRight, titleWidth));
    // The thin grey divider below every row but the last.
    if (parentWidget() && parentWidget()->layout() &&
        parentWidget()->layout()->indexOf(this) + 1 < parentWidget()->layout()->count() - 1) {
        // The layout ends in a stretch, so count() - 1 is the number of rows. With three rows the
        // count is 4: index 1 gets a line as 2 < 3, index 2 does not as 3 < 3 fails.
        p.setPen(QPen(atOpacity(t.neutralGrey, 0.5), 0.1));
        p.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
    }
}

RecentOpenBody::RecentOpenBody(WritingBloc *writing, PageTreeBloc *pageTree, QString userId, QWidget *parent)
    : QWidget(parent), writing_(writing), pageTree_(pageTree), userId_(std::move(userId)),
      stack_(new QStackedWidget), shimmer_(new ListShimmer), placeholder_(new EmptyDataPlaceHolder),
      // The card the list sits on: the look's primary colour at 80 %, a divider border, its
      // rows cut to the rounded corners.
      card_(new RoundedPanel({.radius = recentCardRadius, .fill = &ThemeTokens::classicPrimary, .fillOpacity = 0.8,
                              .clipsContent = true}))
{
    setObjectName(QStringLiteral("recentOpenBody"));
    shimmer_->setObjectName(QStringLiteral("recentShimmer"));
    shimmer_->setFixedWidth(500);
    placeholder_->setObjectName(QStringLiteral("recentEmpty"));
    card_->setObjectName(QStringLiteral("recentCard"));
    // The card clips its rows to its corners; its shadow is drawn by a frame around it,
    // so the clip does not cut the shadow off.
    auto *raised = new QWidget;
    raised->setObjectName(QStringLiteral("recentCardFrame"));
    auto *raisedLayout = new QVBoxLayout(raised);
    // Leaves the shadow room inside the frame, more below than above because it is offset 2
    // downwards.
    raisedLayout->setContentsMargins(4, 2, 4, 6);
    // The card takes the height its rows need (its maximum), the rest stays empty.
    raisedLayout->addWidget(card_, 1);
    raisedLayout->addStretch(0);
    auto *shadow = new QGraphicsDropShadowEffect(raised);
    shadow->setBlurRadius(8);
    shadow->setOffset(0, 2);
    shadow->setColor(currentTokens().shadow);
    raised->setGraphicsEffect(shadow);

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the rows' holder follow the viewport's width, so the rows span the card.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setStyleSheet(QStringLiteral("background: transparent;"));
    auto *rowsHolder = new QWidget;
    rowsHolder->setAutoFillBackground(false);
    list_ = new QVBoxLayout(rowsHolder);
    list_->setContentsMargins(0, 0, 0, 0);
    list_->setSpacing(0);
    // This stretch stays the last item for the life of the list. showPages inserts rows before it,
    // and a row's paintEvent allows for it when looking for the last row.
    list_->addStretch(1);
    scroll->setWidget(rowsHolder);
    auto *cardLayout = new QVBoxLayout(card_);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    cardLayout->addWidget(scroll);

    auto *shimmerPage = new QWidget;
    auto *shimmerLayout = new QVBoxLayout(shimmerPage);
    shimmerLayout->setContentsMargins(0, 0, 0, 0);
    shimmerLayout->addWidget(shimmer_, 0, Qt::AlignHCenter | Qt::AlignTop);
    shimmerLayout->addStretch(1);
    // The order matters: rebuild selects index 0 for the shimmer and showPages index 2 for the
    // card's frame.
    stack_->addWidget(shimmerPage);
    stack_->addWidget(placeholder_);
    stack_->addWidget(raised);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(stack_);
    // Comes last, as it switches the stack to a page that must already have been added.
    rebuild();
}

// Searches everything below the card, since the rows sit deep inside the scroll area. There is no
// separate list to keep in step when rows are deleted.
QList<RecentPageRow *> RecentOpenBody::rows() const
{
    return card_->findChildren<RecentPageRow *>();
}

// May be called while a load is running: the raised generation makes the older one end without
// showing its pages.
void RecentOpenBody::rebuild()
{
    loading_ = true;
    stack_->setCurrentIndex(0);
    shimmer_->rebuild();
    launch(init(++generation_), QStringLiteral("listing the recent pages"));
}

QCoro::Task<void> RecentOpenBody::init(quint64 generation)
{
    QPointer<RecentOpenBody> self(this);
    const DataResponse<QList<Page>> answer = co_await guarded(writing_->getRecentPageList(userId_));
    if (!self)
        co_return;
    // A failed listing shows the empty placeholder, without a word.
    const QList<Page> pages = answer.success ? answer.data.value_or(QList<Page>()) : QList<Page>();
    co_await PlatformServices::delay().wait(initPause);
    // self is tested again because the body can also go during the pause, and it is tested first
    // because generation_ may only be read while the body exists.
    if (!self || generation != generation_)
        co_return;
    showPages(pages);
}

void RecentOpenBody::showPages(const QList<Page> &pages)
{
    loading_ = false;
    // Deleted at once and not later, so the old rows have left the layout before new ones are
    // counted in. It also happens before the empty case returns, so rows() is empty beside the
    // placeholder.
    for (RecentPageRow *row : rows())
        delete row;
    if (pages.isEmpty()) {
        stack_->setCurrentWidget(placeholder_);
        return;
    }
    for (const Page &page : pages) {
        auto *row = new RecentPageRow(page);
        // The handler holds its own copy of the page, as the list passed in ends with the load.
        connect(row, &QAbstractButton::clicked, this, [this, page] { choose(page); });
        // Inserts just before the closing stretch, which keeps the order of the listing: with two
        // rows the count is 3, so the third goes in at index 2.
        list_->insertWidget(list_->count() - 1, row);
    }
    // The card is as high as its rows, up to the room there is; then they scroll.
    card_->setMaximumHeight(int(pages.size()) * recentRowHeight + 2);
    stack_->setCurrentIndex(2);
}

void RecentOpenBody::choose(const Page &page)
{
    // The tree of the page's notebook, with the page selected, and the page in the editor.
    PageTreeFetched fetched;
    fetched.id = page.id;
    pageTree_->add(fetched);
    PageFetched open;
    open.pageId = page.id;
    writing_->add(open);
    // Dismissed last, after both events are handed over, because nothing here should depend on the
    // body once its dialog is closing.
    StyledDialog::dismissContaining(this);
}

namespace {
StyledDialogOptions recentOpenOptions()
{
    StyledDialogOptions options;
    options.maxHeight = 580;
    return options;
}
} // namespace

// body_ is read back through child(), so the cast holds as long as that returns the body passed to
// StyledDialog here.
RecentOpenDialog::RecentOpenDialog(WritingBloc *writing, PageTreeBloc *pageTree, QString userId, QWidget *parent)
    : StyledDialog(VeluLocalizations().recentOpen(), new RecentOpenBody(writing, pageTree, std::move(userId)),
                   recentOpenOptions(), parent),
      body_(static_cast<RecentOpenBody *>(child()))
{
    setObjectName(QStringLiteral("recentOpenDialog"));
}

namespace writing_dialogs {

QWidget *recentOpenDialog(WritingBloc *writing, PageTreeBloc *pageTree, QString userId)
{
    return new RecentOpenDialog(writing, pageTree, std::move(userId));
}

void registerFactories()
{
    // A function and not a stored value: the user id is read each time a dialog is opened, so it
    // belongs to whoever is signed in then. The blocs are likewise fetched from the injector at
    // that moment, not at registration.
    const auto userId = [] { return applicationPageTreeEnvironment().signedInUserId(); };
    UiFactories::pageRestoreDialog.set([userId]() -> QWidget * {
        return pageRestoreDialog(&injector.get<WritingBloc>(), &injector.get<PageTreeBloc>(), userId());
    });
    UiFactories::recentOpenDialog.set([userId]() -> QWidget * {
        return recentOpenDialog(&injector.get<WritingBloc>(), &injector.get<PageTreeBloc>(), userId());
    });
}

}  // namespace writing_dialogs
