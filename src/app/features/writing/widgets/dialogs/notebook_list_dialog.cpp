/*
 * Shows the user's notebooks as a grid of painted cards inside a dialog. Each rebuild() clears the
 * cards, shows the shimmer and starts load(), which asks the page tree bloc for the list and hands
 * it to showEntries(); that creates the cards and layoutGrid() places them. A generation counter
 * lets only the newest load fill the grid. Clicking a notebook sends events to the two blocs and
 * closes the dialog, while the create card opens a form and reloads the list when it succeeds.
 */
#include "app/features/writing/widgets/dialogs/notebook_list_dialog.h"

#include "app/core/global/global.h"
#include "app/core/state/async.h"
#include "app/core/theme/theme_application.h"
#include "app/features/writing/bloc/writing_bloc.h"
#include "app/features/writing/widgets/dialogs/tree_dialogs.h"
#include "app/features/writing/bloc/page_tree_bloc.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/button/glyph.h"
#include "app/widgets/form/emoji_picker.h"
#include "app/widgets/overlay/motion.h"
#include "app/widgets/overlay/styled_dialog.h"
#include "app/widgets/overlay/styled_toast.h"
#include "app/widgets/placeholder/styled_shimmer.h"
#include "core/platform/delay.h"
#include "core/platform/platform_services.h"

#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTextLayout>

namespace {

// Shared by the cards and their shimmer, so the placeholder has the same corners as what replaces
// it.
constexpr int cardRadius = 12;

// The text cut to at most `lines` lines of `width`, the last one ending in an ellipsis
// when something was left out.
QString elideLines(const QString &text, const QFont &font, int width, int lines)
{
    // Qt breaks the text into lines here only to find where each one starts; nothing is drawn.
    QTextLayout layout(text, font);
    layout.beginLayout();
    QString out;
    int shown = 0;
    const QFontMetrics metrics(font);
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        // The last allowed line takes all the remaining text, and elidedText shortens it only if
        // it is too wide. With `lines` at 2, the first line is copied whole and the second holds
        // the rest, cut to `width`.
        if (++shown == lines) {
            const QString rest = text.mid(line.textStart());
            out += metrics.elidedText(rest, Qt::ElideRight, width);
            break;
        }
        out += text.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return out;
}

}  // namespace

// Sets up the label but gives it no text: that happens in resizeEvent(), once the card has a width
// to cut the title to.
NotebookCard::NotebookCard(Notebook notebook, QWidget *parent)
    : QAbstractButton(parent), notebook_(std::move(notebook)), title_(new QLabel(this))
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    title_->setObjectName(QStringLiteral("notebookCardTitle"));
    // The whole title is kept apart from the label, so a card that grows can show words that were
    // cut at a smaller size.
    fullTitle_ = notebook_.title.isEmpty() ? VeluLocalizations().defaultNotebook() : notebook_.title;
    // A title from the server is text, never markup.
    title_->setTextFormat(Qt::PlainText);
    title_->setWordWrap(true);
    title_->setAlignment(Qt::AlignCenter);
    // A style sheet rule, so the application's sheet never repaints it in the text colour.
    title_->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    QFont f = title_->font();
    f.setPixelSize(16);
    f.setWeight(QFont::DemiBold);
    title_->setFont(f);
    auto *shadow = new QGraphicsDropShadowEffect(title_);
    shadow->setOffset(1, 1);
    shadow->setBlurRadius(1);
    shadow->setColor(currentTokens().notebookCardShadow);
    title_->setGraphicsEffect(shadow);
    // The label lies over the button, so it must let the mouse through for clicks on the title to
    // reach the card.
    title_->setAttribute(Qt::WA_TransparentForMouseEvents);
}

QColor NotebookCard::fillColor() const
{
    // A style this program does not know (a newer one's) is drawn as an absent one: the
    // white title needs a fill under it.
    const QColor fill = Global::style(notebook_.style);
    return fill.isValid() ? fill : Global::style(QStringLiteral("mint"));
}

void NotebookCard::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    elideTitle();
}

void NotebookCard::elideTitle()
{
    // Leaves 16 on each side and 32 below the title. On a card of 188 by 200 the text is 156 wide,
    // and a title 40 high starts at 200 - 32 - 40 = 128, so longer titles grow upwards. The width
    // never falls below 1, even on a very narrow card.
    const int width = std::max(1, this->width() - 32);
    title_->setText(elideLines(fullTitle_, title_->font(), width, 2));
    const int h = title_->heightForWidth(width);
    title_->setGeometry(16, height() - 32 - h, width, h);
}

void NotebookCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QColor fill = fillColor();
    if (fill.isValid()) {
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()), cardRadius, cardRadius);
        // The state is shown by a second coat over the fill at 20 % opacity, so the notebook's
        // colour stays recognisable.
        if (isDown() || underMouse()) {
            QColor over = fill.darker(isDown() ? 130 : 100);
            over.setAlphaF(0.2);
            p.setBrush(over);
            p.drawRoundedRect(QRectF(rect()), cardRadius, cardRadius);
        }
    }
    // A missing emoji and an empty one both fall back to the notebook sign.
    const QString emoji = notebook_.emojiIcon && !notebook_.emojiIcon->isEmpty() ? *notebook_.emojiIcon
                                                                                 : QStringLiteral("📓");
    p.setFont(emojiFont(20));
    p.setPen(currentTokens().notebookCardInk);
    p.drawText(QRect(8, 8, 32, 32), Qt::AlignLeft | Qt::AlignTop, emoji);
}

CreateNotebookCard::CreateNotebookCard(QWidget *parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setObjectName(QStringLiteral("createNotebookCard"));
}

void CreateNotebookCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const ThemeTokens &t = currentTokens();
    p.setBrush(t.createNotebookFill);
    p.drawRoundedRect(QRectF(rect()), cardRadius, cardRadius);
    // Pressed is tested first, because the mouse is normally over the card then too and the hover
    // colour would win.
    if (isDown()) {
        p.setBrush(t.createNotebookPressed);
        p.drawRoundedRect(QRectF(rect()), cardRadius, cardRadius);
    } else if (underMouse()) {
        p.setBrush(t.createNotebookHover);
        p.drawRoundedRect(QRectF(rect()), cardRadius, cardRadius);
    }
    // Drawn at the screen's pixel ratio to stay sharp. The position uses the logical size of 22:
    // on a card of 188 by 200 the glyph sits at 83, 89.
    const QPixmap add = glyphPixmap(QStringLiteral("add"), t.createNotebookGlyph, 22, devicePixelRatioF());
    p.drawPixmap(QPoint((width() - 22) / 2, (height() - 22) / 2), add);
}

// Builds the shimmer and the scroll area and starts the first load at once, so a new body is
// already loading when the constructor returns.
NotebookListBody::NotebookListBody(PageTreeBloc *pageTree, WritingBloc *writing, PageTreeEnvironment environment,
                                   QWidget *parent)
    : QWidget(parent), pageTree_(pageTree), writing_(writing), environment_(std::move(environment)),
      shimmer_(new QWidget(this)), scroll_(new QScrollArea(this)), grid_(new QWidget)
{
    setObjectName(QStringLiteral("notebookList"));
    shimmer_->setObjectName(QStringLiteral("notebookShimmer"));
    for (int i = 0; i < 4; ++i) {
        auto *card = new StyledShimmer(180, 200, cardRadius, shimmer_);
        card->move(i * (180 + gap), 0);
    }
    // Four cards and the three gaps between them: 4 * 180 + 3 * 16 = 768 wide.
    shimmer_->setFixedSize(4 * 180 + 3 * gap, 200);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidget(grid_);
    // layoutGrid() sizes the grid itself, so the scroll area must not stretch it.
    scroll_->setWidgetResizable(false);
    scroll_->viewport()->setAutoFillBackground(false);
    // Must follow setWidget(), which turns the background filling of its widget on.
    grid_->setAutoFillBackground(false);
    rebuild();
}

// The cast leaves the create card out, so the default notebook comes first, followed by the loaded
// ones; the list is empty during a load.
QList<NotebookCard *> NotebookListBody::cards() const
{
    QList<NotebookCard *> out;
    for (QWidget *w : entries_)
        if (auto *card = qobject_cast<NotebookCard *>(w)) out << card;
    return out;
}

CreateNotebookCard *NotebookListBody::createCard() const
{
    // Relies on showEntries() putting the create card first; null while a load is running.
    return entries_.isEmpty() ? nullptr : qobject_cast<CreateNotebookCard *>(entries_.first());
}

void NotebookListBody::rebuild()
{
    // The cards are deleted at once, so pointers taken earlier from cards() or createCard() are
    // invalid after this.
    qDeleteAll(entries_);
    entries_.clear();
    scroll_->hide();
    shimmer_->show();
    loading_ = true;
    // The new number makes a load still under way outdated. If load 1 is waiting when a rebuild
    // starts load 2, load 1 ends without adding a second set of cards.
    launch(load(++generation_), QStringLiteral("loading the notebook list"));
}

QCoro::Task<void> NotebookListBody::load(quint64 generation)
{
    QPointer<NotebookListBody> self(this);
    const QString userId = environment_.signedInUserId ? environment_.signedInUserId() : QString();
    const DataResponse<QList<Notebook>> answer = co_await guarded(pageTree_->getNotebookList(userId));
    // The list may have been closed during the request; nothing of this object may be touched
    // before this check.
    if (!self) co_return;
    // A failed request counts as an empty list, so the create card and the default notebook still
    // appear.
    const QList<Notebook> notebooks = answer.success ? answer.data.value_or(QList<Notebook>()) : QList<Notebook>();
    const std::chrono::milliseconds pause{500};
    // The pause starts after the answer: a list that arrives in 200 ms is shown after about 700
    // ms, and the shimmer never just flashes by.
    co_await PlatformServices::delay().wait(pause);
    // Closed meanwhile, or a newer build started its own load.
    if (!self || generation != generation_) co_return;
    showEntries(notebooks);
}

// Expects entries_ to be empty, as rebuild() leaves it; it only appends.
void NotebookListBody::showEntries(const QList<Notebook> &notebooks)
{
    loading_ = false;
    shimmer_->hide();
    auto *createCard = new CreateNotebookCard(grid_);
    connect(createCard, &QAbstractButton::clicked, this, [this] { create(); });
    entries_ << createCard;

    // The default notebook is made here rather than loaded, so it is present for every user; its
    // name comes from the environment, or from the localized text when that is empty.
    Notebook fallback;
    const QString name = environment_.defaultNotebookName ? environment_.defaultNotebookName() : QString();
    fallback.title = name.isEmpty() ? VeluLocalizations().defaultNotebook() : name;
    fallback.style = QStringLiteral("mint");
    QList<Notebook> all{fallback};
    all << notebooks;
    for (const Notebook &notebook : all) {
        auto *card = new NotebookCard(notebook, grid_);
        card->setObjectName(QStringLiteral("notebookCard_") + notebook.id);
        // The callback keeps its own copy of the notebook, since the list being walked is gone
        // when the click comes.
        connect(card, &QAbstractButton::clicked, this, [this, notebook] { open(notebook); });
        entries_ << card;
    }
    // Children added to a parent that is already visible stay hidden until shown explicitly.
    for (QWidget *w : entries_) w->show();
    layoutGrid();
    scroll_->show();
    auto *fade = new QGraphicsOpacityEffect(grid_);
    grid_->setGraphicsEffect(fade);
    // The animation's end may come after the list has been closed, hence the guarded pointer.
    QPointer<QWidget> grid(grid_);
    Motion::animate(fade, "opacity", 0.0, 1.0, 500, QEasingCurve::OutCubic, [grid] {
        if (grid) grid->setGraphicsEffect(nullptr);  // drawn directly once shown
    });
}

void NotebookListBody::layoutGrid()
{
    scroll_->setGeometry(rect());
    const int width = std::max(1, scroll_->viewport()->width());
    // Rounds up to the fewest columns that keep a cell within maxCellWidth. For a width of 800
    // that is 1081 / 266 = 4 columns, each (800 - 48) / 4 = 188 wide; a width of 250 gives one
    // column, and 251 already gives two.
    const int columns = std::max(1, (width + gap + maxCellWidth + gap - 1) / (maxCellWidth + gap));
    const int cellWidth = (width - (columns - 1) * gap) / columns;
    for (int i = 0; i < entries_.size(); ++i)
        entries_[i]->setGeometry((i % columns) * (cellWidth + gap), (i / columns) * (cellHeight + gap), cellWidth,
                                 cellHeight);
    // Rounds up so that a part-filled row counts: 6 entries in 4 columns make 2 rows, and the grid
    // is 2 * 216 - 16 = 416 high. With no entries the result would be -16, which the lower bound
    // turns into 0.
    const int rows = int((entries_.size() + columns - 1) / columns);
    grid_->resize(width, std::max(0, rows * (cellHeight + gap) - gap));
}

void NotebookListBody::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Also runs during a load, when there are no entries and the grid gets no height.
    layoutGrid();
}

void NotebookListBody::open(const Notebook &notebook)
{
    PageTreeFetched fetched;
    // The empty id names no page: the request is for the notebook as a whole.
    fetched.id = QString();
    fetched.notebookId = notebook.id;
    fetched.author = environment_.signedInUserId ? environment_.signedInUserId() : QString();
    pageTree_->add(fetched);
    // The open page belongs to the earlier choice, so the editor is emptied, with saveFirst set.
    // The writing bloc is optional here, the page tree bloc is not.
    if (writing_) writing_->add(WritingItemEmpty{.saveFirst = true});
    // Comes last because the dialog being closed holds this body.
    StyledDialog::dismissContaining(this);
}

void NotebookListBody::create()
{
    // The form can outlive the list, so its callback checks that the list still exists. The
    // notebook it receives is not used: the whole list is loaded again instead.
    QPointer<NotebookListBody> self(this);
    QWidget *dialog = tree_dialogs::notebookDialog(pageTree_, environment_.signedInUserId, FormType::create,
                                                   std::nullopt, [self](Notebook) {
                                                       if (!self) return;
                                                       self->rebuild();
                                                       StyledToast::success(VeluLocalizations().addSuccess());
                                                   });
    StyledDialog::show(dialog);
}

namespace tree_dialogs {
// Only builds the dialog; showing it is left to the caller. Loading begins here already, with the
// body's constructor.
QWidget *notebookListDialog(PageTreeBloc *pageTree, WritingBloc *writing, PageTreeEnvironment environment)
{
    StyledDialogOptions options;
    options.padding = QMargins(16, 0, 16, 16);
    return new StyledDialog(VeluLocalizations().notebooks(),
                            new NotebookListBody(pageTree, writing, std::move(environment)), options);
}
}  // namespace tree_dialogs
