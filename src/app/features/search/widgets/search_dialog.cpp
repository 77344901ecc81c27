/*
 * Runs the search overlay: typed text waits out a pause, goes to the cubit as a search, and the
 * state that comes back is shown as a spinner, an empty placeholder or a list of hits. The path of
 * a query is onEdited, debounce, onQueryChanged, then render through the state binding. A chosen
 * hit goes from pick to open, which asks the cubit whether the page can still be opened before it
 * sends the id to the page tree and the editor. The waits can outlast the dialog, so the
 * coroutines hold a QPointer and check closing_ after waking.
 */
#include "app/features/search/widgets/search_dialog.h"

#include "app/core/di/injector.h"
#include "app/core/localization/language_change.h"
#include "app/core/state/async.h"
#include "app/core/state/binding.h"
#include "app/core/theme/text_style.h"
#include "app/core/theme/theme_application.h"
#include "app/core/theme/theme_tokens.h"
#include "app/features/profile/bloc/profile_cubit.h"
#include "app/features/writing/bloc/writing_bloc.h"
#include "app/features/writing/bloc/page_tree_bloc.h"
#include "app/l10n/intl.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/button/glyph.h"
#include "app/widgets/button/hover_icon_button.h"
#include "app/widgets/overlay/motion.h"
#include "app/widgets/overlay/soft_shadow.h"
#include "app/widgets/overlay/styled_dialog.h"
#include "app/widgets/overlay/styled_toast.h"
#include "app/widgets/placeholder/empty_data_place_holder.h"
#include "app/widgets/placeholder/loading_indicator.h"
#include "core/platform/delay.h"
#include "core/platform/platform_services.h"
#include "domain/usecases/writing/get_writing_item_usecase.h"
#include "domain/usecases/writing/search_page_usecase.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QStandardItemModel>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int searchShadowMargin = 8;  // room for the soft shadow around a floating box
constexpr int searchPanelGap = 8;      // between the bar and the hits
// render stores the id of a hit under this role and pick reads it back, so the row itself carries
// what is needed to open it.
constexpr int searchIdRole = Qt::UserRole + 1;

// A floating box of the card colour with rounded corners and a soft shadow (the
// elevation of the bar and of the hit list). It takes the clicks on it, so they do
// not reach the overlay behind, which closes on a click beside the boxes.
class SearchFloatingBox : public QWidget {
public:
    SearchFloatingBox(qreal radius, QWidget *parent) : QWidget(parent), radius_(radius)
    {
        // The top margin is 6 and the bottom one 10, so the box sits 2 pixels above the middle of
        // the widget and the shadow has more room below. Both add up to 16, which the fixed sizes
        // in SearchDialog count on.
        setContentsMargins(searchShadowMargin, searchShadowMargin - 2, searchShadowMargin, searchShadowMargin + 2);
        connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ThemeTokens &tokens = currentTokens();
        const QRectF box = contentsRect();
        // A box lower than twice its radius becomes a pill instead of asking for corners larger
        // than itself: with radius 24 and a height of 30 the radius is 15. The shadow and the fill
        // share the capped value.
        const qreal radius = std::min(radius_, box.height() / 2);
        paintSoftShadow(painter, box, radius, tokens.shadow);
        QPainterPath path;
        path.addRoundedRect(box, radius, radius);
        painter.fillPath(path, tokens.card);
    }
    void mousePressEvent(QMouseEvent *e) override { e->accept(); }

private:
    qreal radius_;
};

// The catalogues' text for an item that is gone, read by its key.
QString itemNotExistText()
{
    return Intl::message(QStringLiteral(u"\u9879\u76ee\u4e0d\u5b58\u5728"), QStringLiteral(u"itemNotExist"));
}

// Swaps line breaks and tabs one for one for spaces. The delegate creates a single text line, and
// a line separator would end that line early and hide the rest of the title.
QString searchTitleLine(QString text)
{
    for (QChar &c : text)
        if (c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator || c == u'\t')
            c = u' ';
    return text;
}

} // namespace

// --- hits ------------------------------------------------------------------------------

QList<std::pair<int, int>> SearchResultDelegate::matches(const QString &text, const QString &keyword)
{
    QList<std::pair<int, int>> found;
    // An empty keyword is found at every position and has no length, so the loop below would never
    // move on.
    if (keyword.isEmpty())
        return found;
    qsizetype from = 0;
    while (true) {
        const qsizetype at = text.indexOf(keyword, from, Qt::CaseInsensitive);
        if (at < 0)
            break;
        found.append({int(at), int(keyword.size())});
        // The next search starts behind the whole match, so matches never overlap: "aa" in "aaaa"
        // gives (0, 2) and (2, 2), and in "aaa" only (0, 2).
        from = at + keyword.size();
    }
    return found;
}

QSize SearchResultDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return {option.rect.width(), rowHeight};
}

void SearchResultDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const ThemeTokens &tokens = currentTokens();
    painter->save();
    const QRect row = option.rect;
    // A row counts as focused either by its own focus state or as the selected row of a list that
    // has the keyboard in the active window. The focus colour wins over the hover colour when both
    // apply.
    const bool focused = option.state.testFlag(QStyle::State_HasFocus) ||
                         (option.state.testFlag(QStyle::State_Selected) &&
                          option.state.testFlag(QStyle::State_Active) && option.widget && option.widget->hasFocus());
    if (option.state.testFlag(QStyle::State_MouseOver) || focused)
        painter->fillRect(row, focused ? tokens.focus : tokens.hover);
    // The divider belongs to the top of a row and is left out for row 0, so there is no line above
    // the first hit or below the last one.
    if (index.row() > 0)
        painter->fillRect(QRect(row.left() + 16, row.top(), row.width() - 32, 1), tokens.divider);

    const QRect textArea = row.adjusted(24, 0, -24, 0);
    const QString title = searchTitleLine(index.data(Qt::DisplayRole).toString());
    QFont font = option.font;
    QFontMetrics metrics(font);
    // The bold matches are wider than the regular text: shorten until the line fits.
    int width = textArea.width();
    QString shown;
    std::unique_ptr<QTextLayout> layout;
    // Eight attempts bound the work for one row. If the line is still too wide after them, the
    // clip rectangle set before drawing cuts it.
    for (int attempt = 0; attempt < 8; ++attempt) {
        shown = metrics.elidedText(title, Qt::ElideRight, width);
        layout = std::make_unique<QTextLayout>(shown, font, painter->device());
        QList<QTextLayout::FormatRange> formats;
        // The matches are looked up again in the shortened text, since the format ranges count
        // from its start. A match that the ellipsis cuts through is no longer found and stays
        // unmarked.
        for (const auto &[start, length] : matches(shown, keyword_)) {
            QTextLayout::FormatRange range;
            range.start = start;
            range.length = length;
            range.format.setForeground(tokens.accentText);
            range.format.setFontWeight(700);
            formats.append(range);
        }
        layout->setFormats(formats);
        QTextOption textOption;
        textOption.setWrapMode(QTextOption::NoWrap);
        layout->setTextOption(textOption);
        layout->beginLayout();
        QTextLine line = layout->createLine();
        // The line gets far more width than it can use, so naturalTextWidth reports what the whole
        // text needs, bold parts included.
        if (line.isValid())
            line.setLineWidth(std::numeric_limits<int>::max() / 4);
        layout->endLayout();
        if (!line.isValid() || line.naturalTextWidth() <= textArea.width() || width <= 0)
            break;
        // Takes off the excess plus one average character, and at least 1 so that each attempt
        // makes progress. With an area of 500, a line of 520 and an average width of 8, the next
        // attempt elides at 500 - 28 = 472.
        width -= std::max(1, int(line.naturalTextWidth()) - textArea.width() + metrics.averageCharWidth());
    }
    painter->setPen(tokens.textColor);
    painter->setClipRect(textArea);
    const qreal lineHeight = layout->lineCount() > 0 ? layout->lineAt(0).height() : metrics.height();
    layout->draw(painter, QPointF(textArea.left(), textArea.top() + (textArea.height() - lineHeight) / 2));
    painter->restore();
}

// --- dialog ----------------------------------------------------------------------------

SearchDialog::SearchDialog()
    : SearchDialog(Injector::instance().shared<SearchPageUseCase>(), Injector::instance().shared<GetWritingItemUseCase>())
{
}

SearchDialog::SearchDialog(std::shared_ptr<SearchCubit::SearchPage> searchPage,
                           std::shared_ptr<SearchCubit::ItemRead> getWritingItem, QWidget *parent)
    : QWidget(parent), cubit_(new SearchCubit(std::move(searchPage), std::move(getWritingItem), this))
{
    setObjectName(QStringLiteral("searchDialog"));
    onLanguageChange(this, [this] { retranslate(); });

    auto *layout = new QVBoxLayout(this);
    // The margin is 10 - 6 = 4, and the bar's own top margin of 6 brings the visible box to 10,
    // which is barTop.
    layout->setContentsMargins(0, barTop - (searchShadowMargin - 2), 0, 0);
    layout->setSpacing(searchPanelGap - 2 * searchShadowMargin + 4);

    bar_ = new SearchFloatingBox(barHeight / 2.0, this);
    bar_->setObjectName(QStringLiteral("searchBar"));
    // The widget is 616 by 64, and its margins of 16 in each direction leave a visible box of
    // exactly 600 by 48.
    bar_->setFixedSize(barWidth + 2 * searchShadowMargin, barHeight + 2 * searchShadowMargin);
    auto *barRow = new QHBoxLayout(bar_);
    barRow->setContentsMargins(searchShadowMargin + 20, searchShadowMargin - 2, searchShadowMargin + 12, searchShadowMargin + 2);
    barRow->setSpacing(8);
    field_ = new QLineEdit(bar_);
    field_->setObjectName(QStringLiteral("searchField"));
    field_->setFrame(false);
    TextStyle fieldStyle;
    fieldStyle.fontSize = 16;
    field_->setFont(fieldStyle.toFont(field_->font(), defaultFontFamilies()));
    field_->installEventFilter(this);
    barRow->addWidget(field_, 1);
    // The button follows the glyph that retranslate gives it: with an empty field it is the search
    // sign and puts the cursor there, with text it is the cross and clears.
    toggle_ = new HoverIconButton(Glyphs::search, [this] {
        if (field_->text().isEmpty())
            field_->setFocus(Qt::OtherFocusReason);
        else
            clearQuery();
    });
    toggle_->setObjectName(QStringLiteral("searchToggle"));
    // A click that took the focus from the field would run the FocusOut branch of eventFilter,
    // which closes the dialog or the bar before the click has done its work.
    toggle_->setFocusPolicy(Qt::NoFocus);
    barRow->addWidget(toggle_);
    close_ = new HoverIconButton(Glyphs::close, [this] { close(); });
    close_->setObjectName(QStringLiteral("searchClose"));
    barRow->addWidget(close_);
    layout->addWidget(bar_, 0, Qt::AlignHCenter);

    loading_ = new QWidget(this);
    loading_->setObjectName(QStringLiteral("searchLoading"));
    loading_->setFixedSize(barWidth, 300);
    auto *loadingLayout = new QVBoxLayout(loading_);
    loadingLayout->addWidget(new LoadingIndicator(loading_), 0, Qt::AlignCenter);
    layout->addWidget(loading_, 0, Qt::AlignHCenter);

    placeholder_ = new EmptyDataPlaceHolder(this);
    placeholder_->setObjectName(QStringLiteral("searchEmpty"));
    layout->addWidget(placeholder_, 0, Qt::AlignHCenter);

    panel_ = new SearchFloatingBox(24, this);
    panel_->setObjectName(QStringLiteral("searchPanel"));
    panel_->setFixedWidth(barWidth + 2 * searchShadowMargin);
    auto *panelLayout = new QVBoxLayout(panel_);
    panelLayout->setContentsMargins(searchShadowMargin, searchShadowMargin + 10, searchShadowMargin, searchShadowMargin + 12);
    results_ = new QListView(panel_);
    results_->setObjectName(QStringLiteral("searchResults"));
    results_->setFrameShape(QFrame::NoFrame);
    results_->setMouseTracking(true);
    results_->viewport()->setAttribute(Qt::WA_Hover);
    results_->viewport()->setAutoFillBackground(false);
    results_->setAutoFillBackground(false);
    results_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    results_->setSelectionMode(QAbstractItemView::SingleSelection);
    results_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The delegate gives all rows the same height, so the view may measure one row and apply it to
    // the rest.
    results_->setUniformItemSizes(true);
    results_->installEventFilter(this);
    model_ = new QStandardItemModel(this);
    results_->setModel(model_);
    delegate_ = new SearchResultDelegate(results_);
    results_->setItemDelegate(delegate_);
    TextStyle itemStyle;
    itemStyle.fontSize = 15;
    results_->setFont(itemStyle.toFont(results_->font(), defaultFontFamilies()));
    connect(results_, &QListView::clicked, this, [this](const QModelIndex &index) { pick(index); });
    panelLayout->addWidget(results_);
    // The effect stays on the panel for good, since render casts the panel's graphics effect to
    // this type to fade the hits in.
    auto *fade = new QGraphicsOpacityEffect(panel_);
    fade->setOpacity(1.0);
    panel_->setGraphicsEffect(fade);
    layout->addWidget(panel_, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    // The Down key in the field calls focusNextChild, which reaches the hits because of this
    // order.
    setTabOrder(field_, results_);

    // textEdited comes from the user's typing only, so clearing the field in code starts no
    // search. textChanged below comes for both, which keeps the glyph and tooltip of the toggle in
    // step with the text.
    connect(field_, &QLineEdit::textEdited, this, [this](const QString &text) { onEdited(text); });
    connect(field_, &QLineEdit::textChanged, this, [this] { retranslate(); });
    connect(&ThemeNotifier::instance(), &ThemeNotifier::changed, this, [this] {
        retranslate();
        results_->viewport()->update();
    });
    // render touches the spinner, placeholder, panel, model and delegate, so the binding is made
    // after all of them exist.
    bindState(cubit_, this, [this](const SearchState &state) { render(state); });
    retranslate();
}

SearchDialog::~SearchDialog()
{
    // Does the same as close for a dialog that is destroyed without it, so a callback still
    // waiting finds the flag set.
    closing_ = true;
    cubit_->close();
}

QSize SearchDialog::sizeHint() const
{
    // As tall as the window lets it be: the hits grow downwards under the bar.
    return {barWidth + 2 * searchShadowMargin, 4096};
}

// Sets more than the texts: also the toggle's glyph, which of the two buttons is shown, and the
// palettes. It runs on each text, theme, language or bar change, so it must give the same result
// however often it is called.
void SearchDialog::retranslate()
{
    const VeluLocalizations l10n;
    field_->setPlaceholderText(l10n.searchHint());
    const bool empty = field_->text().isEmpty();
    toggle_->setGlyph(empty ? Glyphs::search : Glyphs::close);
    toggle_->setTooltipText(empty ? l10n.search() : l10n.clear());
    close_->setTooltipText(l10n.close());
    toggle_->setVisible(barOpen_);
    close_->setVisible(!barOpen_);
    const ThemeTokens &tokens = currentTokens();
    QPalette palette = field_->palette();
    palette.setColor(QPalette::Base, tokens.card);
    palette.setColor(QPalette::Text, tokens.textColor);
    palette.setColor(QPalette::PlaceholderText, tokens.neutralGrey);
    field_->setPalette(palette);
    QPalette listPalette = results_->palette();
    listPalette.setColor(QPalette::Base, tokens.card);
    listPalette.setColor(QPalette::Text, tokens.textColor);
    results_->setPalette(listPalette);
}

void SearchDialog::setBarDrop(int drop)
{
    barDrop_ = drop;
    // Moved from where the column puts it (its first item, centred under the top margin);
    // the next layout puts it back there.
    if (QLayout *column = layout()) {
        // A pending layout is carried out now. Left for later, it would run after the move and put
        // the bar back at its resting place.
        column->activate();
        // At the start of the slide the drop is 64 + 10 = 74, so the top is 4 - 74 = -70 and the
        // bar, 64 high, is wholly above the window. A drop of 0 gives the layout's own position.
        bar_->move((width() - bar_->width()) / 2, column->contentsMargins().top() - drop);
    }
}

void SearchDialog::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // The slide runs for the first show only. A later show with the bar closed still opens it
    // below.
    if (!entered_) {
        entered_ = true;
        // From just above the window's top edge down to its place.
        Motion::animate(this, "barDrop", bar_->height() + barTop, 0, barSlideMs, QEasingCurve::OutCubic);
    }
    if (barOpen_)
        return;
    // The bar opens itself once it is on screen, ready for typing.
    QPointer<SearchDialog> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->openBar();
    });
}

void SearchDialog::openBar()
{
    if (closing_)
        return;
    barOpen_ = true;
    retranslate();
    // Taking the focus calls openBar a second time through FocusIn in eventFilter. The field has
    // the focus by then, so that call ends here.
    if (!field_->hasFocus())
        field_->setFocus(Qt::OtherFocusReason);
}

// The bar stays on screen: only the flag changes, and with it the toggle gives way to the close
// button. Focusing the field again opens it.
void SearchDialog::closeBar()
{
    if (!barOpen_)
        return;
    barOpen_ = false;
    retranslate();
}

void SearchDialog::paintEvent(QPaintEvent *)
{
    // Transparent: the overlay's mask dims the window behind.
}

void SearchDialog::mousePressEvent(QMouseEvent *e)
{
    // A click beside the bar and the hits is a click on the dimmed window.
    e->accept();
    close();
}

// Watches the field and the hit list. Keys handled here are swallowed by returning true, while
// focus events are only looked at and go on to their widget.
bool SearchDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape) {
            close();
            return true;
        }
        if (watched == field_ && key->key() == Qt::Key_Down && key->modifiers() == Qt::NoModifier) {
            focusNextChild();
            return true;
        }
        if (watched == results_ && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            // Without a current row the index is invalid, and pick ignores it.
            pick(results_->currentIndex());
            return true;
        }
    } else if (watched == field_ && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // A menu of the field or another window taking the keyboard is no leaving.
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
            // query_ holds the trimmed text last taken over by onQueryChanged, so a field with
            // nothing but spaces counts as empty. The closing waits for the next turn of the event
            // loop, so that the dialog is not dismissed in the middle of the field's focus event.
            if (query_.isEmpty())
                QTimer::singleShot(0, this, [self = QPointer<SearchDialog>(this)] {
                    if (self)
                        self->close();
                });
            else
                // Left for the hits with a query: the bar closes and offers the close button.
                closeBar();
        }
    } else if (watched == field_ && event->type() == QEvent::FocusIn && !closing_) {
        openBar();
    }
    return QWidget::eventFilter(watched, event);
}

void SearchDialog::onEdited(const QString &text)
{
    // Every edit gets a new number, also one that empties the field, and this outdates the waits
    // still running. With "c" as 1 and "ca" as 2 typed quickly, the wait of 1 wakes, sees 2 and
    // ends, so only "ca" is searched.
    const quint64 serial = ++editSerial_;
    if (text.isEmpty()) {
        onQueryChanged(text);
        return;
    }
    launch(debounce(serial, text), QStringLiteral("search typing failed"));
}

// Takes the text by value, since the caller's string may be gone when the wait ends.
QCoro::Task<void> SearchDialog::debounce(quint64 serial, QString text)
{
    QPointer<SearchDialog> self(this);
    co_await PlatformServices::delay().wait(std::chrono::milliseconds(debounceMs));
    // self comes first in the check: once the dialog is gone, closing_ and editSerial_ must not be
    // read.
    if (!self || closing_ || editSerial_ != serial)
        co_return;
    onQueryChanged(text);
}

void SearchDialog::onQueryChanged(const QString &query)
{
    query_ = query.trimmed();
    // An empty query leaves lastKeyword_ and the hits as they are, so typing the same word again
    // needs no new search.
    if (query_.isEmpty() || query_ == lastKeyword_)
        return;
    // Set before the search starts, since searchParams sends this keyword and render marks its
    // matches in the hits.
    lastKeyword_ = query_;
    launch(cubit_->search(searchParams()), QStringLiteral("searching pages failed"));
}

// Asks for the first 100 hits and no further page. The keyword is the last one searched, not the
// field's text, so the repeat in open refreshes the hits that are on screen.
PageListParams SearchDialog::searchParams() const
{
    PageListParams params;
    params.userId = Injector::instance().get<ProfileCubit>().state().user.id;
    params.keyword = lastKeyword_;
    params.offset = 0;
    params.limit = pageLimit;
    return params;
}

void SearchDialog::clearQuery()
{
    field_->clear();
    // Clearing in code emits no textEdited, so the number is raised here by hand. Otherwise a wait
    // from earlier typing would bring the old query back.
    ++editSerial_;
    onQueryChanged(QString());
    field_->setFocus(Qt::OtherFocusReason);
}

// At most one of the spinner, the placeholder and the panel is visible; a status other than these
// three hides them all.
void SearchDialog::render(const SearchState &state)
{
    loading_->setVisible(state.status == SearchStatus::loading);
    placeholder_->setVisible(state.status == SearchStatus::empty);
    const bool loaded = state.status == SearchStatus::loaded;
    if (loaded) {
        delegate_->setKeyword(lastKeyword_);
        model_->clear();
        for (const SearchResultItem &item : state.items) {
            auto *row = new QStandardItem(item.title);
            row->setData(item.id, searchIdRole);
            row->setEditable(false);
            model_->appendRow(row);
        }
        // As tall as the hits, up to the room under the bar.
        const int room = std::max(SearchResultDelegate::rowHeight,
                                  (height() > 0 ? height() : 600) - (barTop + barHeight + searchPanelGap + 96));
        // With a height of 700 the room is 700 - 162 = 538: 5 hits take 240, while 20 hits would
        // need 960, get 538 and scroll. The room is never less than one row.
        results_->setFixedHeight(std::min(int(state.items.size()) * SearchResultDelegate::rowHeight, room));
        // Asked before the panel is shown below, so the hits fade in when they appear and do not
        // flicker when a new result replaces a visible one.
        if (!panel_->isVisible()) {
            auto *fade = static_cast<QGraphicsOpacityEffect *>(panel_->graphicsEffect());
            Motion::animate(fade, "opacity", 0.0, 1.0, 300);
        }
    }
    panel_->setVisible(loaded);
}

void SearchDialog::pick(const QModelIndex &index)
{
    // opening_ drops further clicks while a picked hit is being checked, so one page is opened at
    // a time.
    if (closing_ || opening_ || !index.isValid())
        return;
    const QString id = index.data(searchIdRole).toString();
    if (id.isEmpty())
        return;
    launch(open(id), QStringLiteral("opening a search hit failed"));
}

QCoro::Task<void> SearchDialog::open(QString id)
{
    QPointer<SearchDialog> self(this);
    opening_ = true;
    const bool openable = co_await cubit_->isOpenable(id);
    if (!self)
        co_return;
    // Reset before the outcome is looked at, so that another hit can be picked after one that
    // turned out to be gone.
    opening_ = false;
    if (closing_)
        co_return;
    if (!openable) {
        // Opening it would show an empty tree and a page that is gone (or one from the
        // recycle bin, open for editing): the hits are refreshed instead.
        StyledToast::fail(itemNotExistText());
        // Calls the cubit directly, because onQueryChanged would skip a keyword equal to the last
        // one.
        launch(cubit_->search(searchParams()), QStringLiteral("searching pages failed"));
        co_return;
    }
    PageTreeFetched fetched;
    fetched.id = id;
    fetched.notebookId = QString();
    fetched.author = QString();
    Injector::instance().get<PageTreeBloc>().add(fetched);
    PageFetched page;
    page.pageId = id;
    Injector::instance().get<WritingBloc>().add(page);
    barOpen_ = false;
    retranslate();
    close();
}

// Several ways lead here, such as Escape and the delayed closing after a lost focus, and the first
// one wins. The flag is raised before the dismissal, so focus changes caused by it cannot open the
// bar again.
void SearchDialog::close()
{
    if (closing_)
        return;
    closing_ = true;
    cubit_->close();
    StyledDialog::dismissContaining(this);
}
