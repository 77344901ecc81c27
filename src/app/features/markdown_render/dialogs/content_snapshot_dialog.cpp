#include "app/features/markdown_render/dialogs/content_snapshot_dialog.h"

#include "app/core/di/injector.h"
#include "app/core/global/plain_text.h"
#include "app/core/localization/language_change.h"
#include "app/core/state/async.h"
#include "app/core/theme/theme_application.h"
#include "app/features/markdown_render/dialogs/preview_text.h"
#include "app/features/markdown_render/markdown_render.h"
#include "app/features/writing/bloc/writing_bloc.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/button/glyph.h"
#include "app/widgets/button/hover_icon_button.h"
#include "app/widgets/overlay/confirm_dialog.h"
#include "app/widgets/overlay/motion.h"
#include "app/widgets/overlay/snack_button.h"
#include "app/widgets/overlay/styled_dialog.h"
#include "app/widgets/overlay/styled_toast.h"
#include "app/widgets/placeholder/loading_indicator.h"
#include "app/widgets/scroll/adjustable_scroll_controller.h"
#include "core/platform/delay.h"
#include "core/platform/platform_services.h"
#include "core/utils/helper.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int snapshotBarWidth = 250;
constexpr int snapshotBarInset = 36;
constexpr int snapshotBarBottom = 12;
constexpr int snapshotPagerTop = 8;      // the window's 32 px less the overlay's own inset
constexpr int snapshotPagerBottom = 24;  // and its 48 px
// Free below a card: room for the page indicator above the button bar, which rises over
// the pager's lower edge.
constexpr int snapshotCardGap = 110;
constexpr int snapshotIndicatorHeight = 44;
constexpr qreal snapshotNeighbourScale = 0.95;
constexpr qreal snapshotNeighbourOpacity = 0.5;
constexpr int snapshotCardSpacing = 16;  // between the middle card and a neighbour
constexpr int snapshotSideEdge = 8;      // between a neighbour and the dialog's edge
constexpr int snapshotMinSideWidth = 48;

// Fades `widget` in, then takes the effect off again (nested effects draw badly).
void fadeInOnce(QWidget *widget, int ms)
{
    auto *effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(0);
    widget->setGraphicsEffect(effect);
    QPointer<QWidget> target(widget);
    Motion::animate(effect, "opacity", 0.0, 1.0, ms, QEasingCurve::Linear, [target] {
        if (target)
            target->setGraphicsEffect(nullptr);
    });
}

int wrappedIndex(int index, int count)
{
    return count == 0 ? 0 : ((index % count) + count) % count;
}

}  // namespace

ContentVersionCard::ContentVersionCard(const PageVersion &version, const QString &fontFamily, bool middle,
                                       QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("contentVersionCard"));
    auto *scroll = new QScrollArea(this);
    scroll_ = scroll;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    // The rounded surface beneath shows through (the look would fill the area).
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    new AdjustableScrollController(scroll);

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);
    auto *date = new QLabel(Helper::formatDate(version.created));
    date->setObjectName(QStringLiteral("versionDate"));
    date->setTextFormat(Qt::PlainText);
    date->setFont(smallTitleFont(QStringLiteral("system"), 700));
    column->addWidget(date);
    column->addSpacing(16);
    auto *title = new QLabel(version.title);
    title->setObjectName(QStringLiteral("versionTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    title->setFont(smallTitleFont(fontFamily));
    column->addWidget(title);
    column->addSpacing(8);
    render_ = new MarkdownRender(version.content, nullptr,
                                 middle ? MarkdownRender::Extent::whole : MarkdownRender::Extent::firstScreen);
    column->addWidget(render_);
    column->addStretch(1);
    scroll->setWidget(body);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
}

void ContentVersionCard::setMiddle(bool middle)
{
    if (!middle)
        scroll_->verticalScrollBar()->setValue(0);
    render_->setExtent(middle ? MarkdownRender::Extent::whole : MarkdownRender::Extent::firstScreen);
}

void ContentVersionCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(currentTokens().classicPrimary);
    p.drawRoundedRect(QRectF(rect()), 24, 24);
}

ContentSnapshotDialog::ContentSnapshotDialog(QString contentId, ContentSnapshotType type, QWidget *parent)
    : QWidget(parent), contentId_(std::move(contentId)), type_(type), writing_(&injector.get<WritingBloc>())
{
    setObjectName(QStringLiteral("contentSnapshotDialog"));
    spinner_ = new LoadingIndicator(this);
    spinner_->setObjectName(QStringLiteral("snapshotLoading"));

    bar_ = new QWidget(this);
    bar_->setObjectName(QStringLiteral("snapshotBar"));
    auto *row = new QHBoxLayout(bar_);
    row->setContentsMargins(snapshotBarInset, 0, snapshotBarInset, 0);
    row->setSpacing(0);
    close_ = new SnackButton(true, false, Glyphs::close, [this] { StyledDialog::dismissContaining(this); });
    close_->setObjectName(QStringLiteral("snapshotClose"));
    restore_ = new SnackButton(false, true, QStringLiteral("history"), [this] { restore(); });
    restore_->setObjectName(QStringLiteral("snapshotRestore"));
    const int buttonWidth = (snapshotBarWidth - 2 * snapshotBarInset) / 2;
    for (SnackButton *button : {close_, restore_}) {
        button->setFixedSize(buttonWidth, button->sizeHint().height());
        row->addWidget(button);
    }
    bar_->setFixedSize(snapshotBarWidth, close_->height());

    onLanguageChange(this, [this] { retranslate(); });
    retranslate();

    // The bar slides up into place a moment after the dialog appears.
    QPointer<ContentSnapshotDialog> self(this);
    QTimer::singleShot(Motion::duration(300), this, [self] {
        if (self)
            Motion::animate(self, "barLift", 100, 0, 600);
    });
    launch(load(), QStringLiteral("reading the page versions"));
}

QSize ContentSnapshotDialog::sizeHint() const
{
    const QWidget *host = parentWidget() ? parentWidget() : window();
    if (host && host != this)
        return host->size();
    return {cardWidth + 80, 720};
}

QRect ContentSnapshotDialog::pagerRect() const
{
    // The whole width: the neighbours stand beside the middle card, inside the dialog.
    return QRect(0, snapshotPagerTop, width(), qMax(0, height() - snapshotPagerTop - snapshotPagerBottom));
}

QCoro::Task<void> ContentSnapshotDialog::load()
{
    QPointer<ContentSnapshotDialog> self(this);
    WritingBloc *writing = writing_;
    const QString id = contentId_;
    const DataResponse<QList<PageVersion>> answer = co_await guarded(writing->getPageVersionList(id));
    if (!self)
        co_return;
    // A failed read shows the same as a page without versions.
    QList<PageVersion> list;
    if (answer.success && answer.data)
        list = *answer.data;
    co_await PlatformServices::delay().wait(std::chrono::milliseconds(500));
    if (!self)
        co_return;
    showVersions(std::move(list));
}

void ContentSnapshotDialog::showVersions(QList<PageVersion> versions)
{
    loading_ = false;
    spinner_->hide();
    versions_ = std::move(versions);
    currentIndex_ = 0;
    if (versions_.isEmpty()) {
        empty_ = new QWidget(this);
        empty_->setObjectName(QStringLiteral("snapshotEmpty"));
        auto *column = new QVBoxLayout(empty_);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        auto *picture = new QLabel;
        const QPixmap cat(QStringLiteral(":/assets/imgs/ginger-cat-sleep.png"));
        picture->setPixmap(cat.scaledToWidth(250, Qt::SmoothTransformation));
        picture->setAlignment(Qt::AlignCenter);
        column->addWidget(picture);
        emptyText_ = new QLabel;
        emptyText_->setObjectName(QStringLiteral("snapshotEmptyText"));
        emptyText_->setTextFormat(Qt::PlainText);
        emptyText_->setAlignment(Qt::AlignCenter);
        // The mask beneath is near black in both looks.
        QPalette palette = emptyText_->palette();
        palette.setColor(QPalette::WindowText, currentTokens().onAccent);
        emptyText_->setPalette(palette);
        emptyText_->setFont(defaultFont(16));
        column->addWidget(emptyText_);
        empty_->show();
        fadeInOnce(empty_, 500);
    } else {
        pager_ = new QWidget(this);
        pager_->setObjectName(QStringLiteral("snapshotPager"));
        back_ = new HoverIconButton(QStringLiteral("chevron_left"), [this] { page(-1); }, 30, std::nullopt, {}, pager_);
        back_->setObjectName(QStringLiteral("snapshotBack"));
        forward_ = new HoverIconButton(QStringLiteral("chevron_right"), [this] { page(1); }, 30, std::nullopt, {}, pager_);
        forward_->setObjectName(QStringLiteral("snapshotForward"));
        indicator_ = new QLabel(pager_);
        indicator_->setObjectName(QStringLiteral("snapshotIndicator"));
        indicator_->setTextFormat(Qt::RichText);
        indicator_->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        pager_->show();
        rebuildCards();
        fadeInOnce(pager_, 500);
    }
    retranslate();
    layoutPager();
    bar_->raise();
}

QString ContentSnapshotDialog::indicatorText() const
{
    if (versions_.isEmpty())
        return {};
    return QStringLiteral("%1 / %2").arg(currentIndex_ + 1).arg(versions_.size());
}

// The cards for the shown version and its neighbours. A card already showing one of
// their versions moves to its new place (the middle one to a side shows only its start
// again, a side one in the middle its whole text), so a turn of the pager renders only
// the version coming in.
void ContentSnapshotDialog::rebuildCards()
{
    QList<QPointer<ContentVersionCard>> old = cards_;
    cards_.clear();
    if (!pager_ || versions_.isEmpty()) {
        for (const auto &card : old)
            delete card.data();
        return;
    }
    const QString family = profileFontFamily();
    const int n = int(versions_.size());
    // The neighbours show only when there is another version to show.
    const QList<int> offsets = n > 1 ? QList<int>{-1, 0, 1} : QList<int>{0};
    for (int offset : offsets) {
        const int index = wrappedIndex(currentIndex_ + offset, n);
        ContentVersionCard *card = nullptr;
        for (qsizetype i = 0; i < old.size() && !card; ++i) {
            if (old.at(i) && old.at(i)->property("versionIndex").toInt() == index)
                card = old.takeAt(i).data();
        }
        if (!card) {
            card = new ContentVersionCard(versions_.at(index), family, offset == 0, pager_);
            card->setProperty("versionIndex", index);
        }
        card->setProperty("pagerOffset", offset);
        card->setMiddle(offset == 0);
        card->setAttribute(Qt::WA_TransparentForMouseEvents, offset != 0);
        if (offset == 0) {
            card->setGraphicsEffect(nullptr);
        } else if (!card->graphicsEffect()) {
            auto *dim = new QGraphicsOpacityEffect(card);
            dim->setOpacity(snapshotNeighbourOpacity);
            card->setGraphicsEffect(dim);
        }
        card->show();
        cards_.append(card);
    }
    // A card leaving goes on a later turn of the event loop: a long version's document
    // takes a while to take apart.
    for (const auto &card : old) {
        if (card) {
            card->hide();
            card->deleteLater();
        }
    }
    const QColor accent = currentTokens().accent;
    indicator_->setText(QStringLiteral("<span style=\"color:%1; font-size:35px\">%2</span>"
                                       "<span style=\"color:%1; font-size:16px\"> / %3</span>")
                            .arg(accent.name())
                            .arg(currentIndex_ + 1)
                            .arg(n));
    back_->raise();
    forward_->raise();
    indicator_->raise();
}

void ContentSnapshotDialog::page(int step)
{
    if (versions_.isEmpty() || paging_ || step == 0)
        return;
    paging_ = true;
    QPointer<ContentSnapshotDialog> self(this);
    // The cards slide by one step, then the ring turns and they stand still again.
    Motion::animate(this, "pageShift", 0.0, step > 0 ? -1.0 : 1.0, 300, QEasingCurve::InOutCubic, [self, step] {
        if (!self)
            return;
        self->currentIndex_ = wrappedIndex(self->currentIndex_ + (step > 0 ? 1 : -1), int(self->versions_.size()));
        self->shift_ = 0;
        self->paging_ = false;
        self->rebuildCards();
        self->layoutPager();
    });
}

void ContentSnapshotDialog::setPageShift(qreal shift)
{
    shift_ = shift;
    layoutPager();
}

void ContentSnapshotDialog::setBarLift(int lift)
{
    barLift_ = lift;
    layoutBar();
}

void ContentSnapshotDialog::layoutPager()
{
    const QRect area = pagerRect();
    spinner_->setGeometry(QRect(QPoint(0, 0), spinner_->sizeHint()).translated(
        area.center() - QPoint(spinner_->sizeHint().width() / 2, spinner_->sizeHint().height() / 2)));
    if (empty_) {
        const QSize s = empty_->sizeHint();
        empty_->setGeometry(QRect(area.center() - QPoint(s.width() / 2, s.height() / 2), s));
    }
    if (!pager_)
        return;
    pager_->setGeometry(area);
    const int width = area.width();
    const int middleWidth = qMin(cardWidth, qRound(width * viewportFraction));
    const int cardHeight = qMax(0, area.height() - snapshotCardGap);
    // A neighbour takes the room left beside the middle card, drawn from its own start
    // (its time and title), so each side shows which version lies that way. Too narrow a
    // room shows none.
    const int sideWidth = (width - middleWidth) / 2 - snapshotCardSpacing - snapshotSideEdge;
    const bool sidesShown = sideWidth >= snapshotMinSideWidth;
    // One card step: from the middle card's centre to a neighbour's.
    const qreal step = middleWidth / 2.0 + snapshotCardSpacing + (sidesShown ? sideWidth / 2.0 : middleWidth / 2.0);
    for (const auto &card : cards_) {
        if (!card)
            continue;
        const int offset = card->property("pagerOffset").toInt();
        if (offset != 0 && !sidesShown) {
            card->hide();
            continue;
        }
        // The sizes stay while the cards slide: only their places move, so a long version
        // is not laid out again on every frame.
        const QSizeF size = offset == 0 ? QSizeF(middleWidth, cardHeight)
                                        : QSizeF(sideWidth, cardHeight * snapshotNeighbourScale);
        const qreal centre = width / 2.0 + (offset == 0 ? 0.0 : offset * step) + shift_ * step;
        card->setGeometry(QRectF(QPointF(centre - size.width() / 2, (cardHeight - size.height()) / 2), size).toRect());
        card->show();
    }
    const int middleLeft = (width - middleWidth) / 2;
    const int arrowTop = (cardHeight - 30) / 2;
    // The arrows stand on the middle card's edges, over the gap to each neighbour.
    back_->setGeometry(qMax(0, middleLeft - 15), arrowTop, 30, 30);
    forward_->setGeometry(qMin(width - 30, middleLeft + middleWidth - 15), arrowTop, 30, 30);
    indicator_->setGeometry(0, cardHeight + 2, width, snapshotIndicatorHeight);
}

void ContentSnapshotDialog::layoutBar()
{
    bar_->move((width() - bar_->width()) / 2, height() - snapshotBarBottom - bar_->height() + barLift_);
}

void ContentSnapshotDialog::resizeEvent(QResizeEvent *)
{
    layoutPager();
    layoutBar();
}

void ContentSnapshotDialog::retranslate()
{
    const VeluLocalizations l10n;
    close_->setToolTip(plainToolTip(l10n.close()));
    restore_->setToolTip(plainToolTip(l10n.restore()));
    if (emptyText_)
        emptyText_->setText(l10n.noSnapshot());
}

void ContentSnapshotDialog::restore()
{
    const VeluLocalizations l10n;
    if (versions_.isEmpty() || currentIndex_ > versions_.size() - 1) {
        StyledToast::success(l10n.noRestoreContent());
        return;
    }
    QPointer<ContentSnapshotDialog> self(this);
    StyledDialog::show(new ConfirmDialog(l10n.confirmRestore(), [self] {
        if (self)
            self->restoreShown();
    }));
}

void ContentSnapshotDialog::restoreShown()
{
    const PageVersion version = versions_.at(currentIndex_);
    PageUpdated event;
    event.title = version.title;
    event.content = version.content;
    event.pageId = version.pageId.isEmpty() ? contentId_ : version.pageId;
    event.refetch = true;
    // The toast follows the outcome: the restore waits for the page's edits to be written
    // and for its text to be kept as a version, either of which can fail.
    event.restored = [](bool restored) {
        const VeluLocalizations l10n;
        if (restored)
            StyledToast::success(l10n.restoreSuccess());
        else
            StyledToast::fail(l10n.restoreFail());
    };
    writing_->add(std::move(event));
    // Closed by its own entry: the confirmation on top closes itself.
    StyledDialog::dismissContaining(this);
}
