/*
 * Lets the user pick an emoji from tabbed grids and remembers recent picks. The catalogue is read
 * once from a resource; the picker builds a tab, a grid and a page for each category, behind a
 * recent tab at index 0. A click in a grid is emitted as chosen, put into the process-wide recent
 * list, then leaves the picker as emojiSelected, which the dialog hands to its callback before it
 * closes. Tabs, grids and pages share one index, so they must be added together and in the same
 * order.
 */
#include "app/widgets/form/emoji_picker.h"

#include "app/core/localization/language_change.h"
#include "app/core/theme/text_style.h"
#include "app/core/theme/theme_application.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/button/glyph.h"
#include "app/widgets/button/loading_text_button.h"
#include "app/widgets/overlay/styled_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Handed out by reference so that add and clear change the one list; RecentEmojis::list returns a
// copy, which a grid can keep while the store changes.
QStringList &recentStore()
{
    static QStringList recent;
    return recent;
}

QColor pickerBackground()
{
    return currentTokens().dialogBackground;
}

// One category tab: an emoji, or the recent glyph for the first tab.
class CategoryTab : public QAbstractButton {
public:
    CategoryTab(QString emoji, QString glyph, QWidget *parent)
        : QAbstractButton(parent), emoji_(std::move(emoji)), glyph_(std::move(glyph))
    {
        setCheckable(true);
        // Exclusive among the checkable siblings of one parent, so checking a tab unchecks the
        // previous one. This needs every tab to have the picker as its parent.
        setAutoExclusive(true);
        setCursor(Qt::PointingHandCursor);
        // Repaints the tab when the pointer enters or leaves, which the underMouse test in
        // paintEvent relies on.
        setAttribute(Qt::WA_Hover);
        setFixedHeight(32);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ThemeTokens &t = currentTokens();
        if (underMouse()) {
            p.setPen(Qt::NoPen);
            p.setBrush(t.hover);
            p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -4), 4, 4);
        }
        if (!glyph_.isEmpty()) {
            const QPixmap pm = glyphPixmap(glyph_, isChecked() ? t.accent : t.neutralGrey, 18, devicePixelRatioF());
            p.drawPixmap(QPoint((width() - 18) / 2, (height() - 18) / 2), pm);
        } else {
            // The hover left no pen: text drawn without one does not show.
            p.setPen(t.textColor);
            // Opacity marks the unchecked tabs because a colour emoji font brings its own colours
            // and ignores the pen's.
            p.setOpacity(isChecked() ? 1.0 : 0.55);
            p.setFont(emojiFont(18));
            p.drawText(rect(), Qt::AlignCenter, emoji_);
        }
        if (isChecked()) {
            p.setOpacity(1.0);
            p.fillRect(QRect(4, height() - 2, width() - 8, 2), t.accent);
        }
    }

private:
    QString emoji_;
    QString glyph_;
};

}  // namespace

QFont emojiFont(int pixelSize)
{
    QFont f = defaultFont(pixelSize);
    // The order of the families is the order of fallback: the emoji font is asked first, and the
    // default families supply the characters it lacks.
    QStringList families{QStringLiteral("Noto Color Emoji")};
    families << defaultFontFamilies();
    f.setFamilies(families);
    f.setPixelSize(pixelSize);
    return f;
}

const std::vector<EmojiCategory> &emojiCatalogue()
{
    // Built on the first call and kept for the whole process. If the resource does not open or
    // parse, the empty result is kept too, and a picker then has just its recent tab.
    static const std::vector<EmojiCategory> catalogue = [] {
        std::vector<EmojiCategory> out;
        QFile file(QStringLiteral(":/emoji/emoji.json"));
        if (!file.open(QIODevice::ReadOnly)) return out;
        const QJsonArray categories = QJsonDocument::fromJson(file.readAll()).object().value("categories").toArray();
        for (const QJsonValue &c : categories) {
            EmojiCategory category{c["id"].toString(), c["icon"].toString(), {}};
            for (const QJsonValue &e : c["emojis"].toArray()) category.emojis << e.toString();
            // A category without emojis is dropped here, so it gets no tab and the indexes of the
            // later ones close up.
            if (!category.emojis.isEmpty()) out.push_back(std::move(category));
        }
        return out;
    }();
    return catalogue;
}

QStringList RecentEmojis::list()
{
    return recentStore();
}

void RecentEmojis::add(const QString &emoji)
{
    QStringList &recent = recentStore();
    // Removing before prepending keeps each emoji in the list once: with a, b, c stored, adding c
    // gives c, a, b. Past the limit the oldest drop off the end.
    recent.removeAll(emoji);
    recent.prepend(emoji);
    while (recent.size() > limit) recent.removeLast();
}

void RecentEmojis::clear()
{
    recentStore().clear();
}

// At least one column is enforced because the cell and row sums divide by it.
EmojiGrid::EmojiGrid(QStringList emojis, int columns, int emojiSize, QWidget *parent)
    : QWidget(parent), emojis_(std::move(emojis)), columns_(std::max(1, columns)), emojiSize_(emojiSize)
{
    // Without tracking, move events come only while a button is held, and the hover would not
    // follow the pointer.
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The scroll area checks this flag in the size policy before it asks heightForWidth; without
    // it the grid's height would not follow its width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void EmojiGrid::setEmojis(QStringList emojis)
{
    emojis_ = std::move(emojis);
    // The old index may lie past the end of the new list, and paintEvent draws the hover for any
    // index that is not negative.
    hovered_ = -1;
    updateGeometry();
    update();
}

int EmojiGrid::cellSize(int width) const
{
    // Whole pixels, and not smaller than the emoji: a width of 324 with 7 columns gives 46 and
    // leaves 2 pixels unused at the right, while a width of 100 gives 24 rather than 14.
    return std::max(emojiSize_, width / columns_);
}

QRect EmojiGrid::cellRect(int index) const
{
    const int cell = cellSize(width());
    // Cells fill row by row: with 7 columns and a cell of 46, index 9 is column 2 of row 1, at x
    // 92 and y 46.
    return {(index % columns_) * cell, (index / columns_) * cell, cell, cell};
}

int EmojiGrid::heightForWidth(int width) const
{
    // Rounds up so that a part-filled last row counts: 15 emojis in 7 columns make (15 + 6) / 7 =
    // 3 rows. An empty grid has height 0.
    const int rows = int((emojis_.size() + columns_ - 1) / columns_);
    return rows * cellSize(width);
}

QSize EmojiGrid::sizeHint() const
{
    const int w = columns_ * (emojiSize_ + 16);
    return {w, heightForWidth(w)};
}

int EmojiGrid::indexAt(QPoint pos) const
{
    const int cell = cellSize(width());
    // The right edge is tested here because an x in the leftover strip would otherwise count as
    // column 7, which is the first cell of the next row. A position below the last emoji is caught
    // by the size test further down.
    if (pos.x() < 0 || pos.y() < 0 || pos.x() >= cell * columns_) return -1;
    const int index = (pos.y() / cell) * columns_ + pos.x() / cell;
    return index < emojis_.size() ? index : -1;
}

void EmojiGrid::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (hovered_ >= 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(currentTokens().hover);
        p.drawRoundedRect(QRectF(cellRect(hovered_)).adjusted(2, 2, -2, -2), 6, 6);
    }
    // The hover left no pen: text drawn without one does not show.
    p.setPen(currentTokens().textColor);
    p.setFont(emojiFont(emojiSize_));
    for (int i = 0; i < emojis_.size(); ++i) {
        const QRect cell = cellRect(i);
        // Cells outside the exposed area are skipped, so scrolling a long category draws just the
        // rows that came into view.
        if (!cell.intersects(event->rect())) continue;
        p.drawText(cell, Qt::AlignCenter, emojis_.at(i));
    }
}

void EmojiGrid::mouseMoveEvent(QMouseEvent *event)
{
    const int index = indexAt(event->position().toPoint());
    if (index != hovered_) {
        hovered_ = index;
        update();
    }
}

void EmojiGrid::leaveEvent(QEvent *)
{
    hovered_ = -1;
    update();
}

void EmojiGrid::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) return;
    // The place of the release decides which emoji is chosen; a release outside the cells chooses
    // none.
    const int index = indexAt(event->position().toPoint());
    if (index >= 0) Q_EMIT chosen(emojis_.at(index));
}

EmojiPicker::EmojiPicker(int size, QWidget *parent)
    : QWidget(parent), pages_(new QStackedWidget(this)), recentPage_(new QStackedWidget(this)),
      noRecent_(new QLabel(this)), indicator_(nullptr)
{
    onLanguageChange(this, [this] { noRecent_->setText(VeluLocalizations().noRecentIcons()); });
    setObjectName(QStringLiteral("emojiPicker"));
    setFixedSize(size, size);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(6);
    auto *tabs = new QHBoxLayout;
    tabs->setContentsMargins(0, 0, 0, 0);
    tabs->setSpacing(0);
    column->addLayout(tabs);
    column->addWidget(pages_, 1);

    auto addPage = [&](QAbstractButton *tab, QWidget *page) {
        // Taken before the append, so it is the position this tab and its page are about to get,
        // and the click handler keeps that number.
        const int index = int(tabs_.size());
        tabs_ << tab;
        tabs->addWidget(tab);
        pages_->addWidget(page);
        connect(tab, &QAbstractButton::clicked, this, [this, index] { showCategory(index); });
    };
    auto scrolled = [this](EmojiGrid *grid) {
        auto *scroll = new QScrollArea(this);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The scroll area takes ownership of the grid, which makeGrid creates without a parent.
        scroll->setWidget(grid);
        scroll->viewport()->setAutoFillBackground(false);
        grid->setAutoFillBackground(false);
        return scroll;
    };
    auto makeGrid = [this](QStringList emojis) {
        auto *grid = new EmojiGrid(std::move(emojis), columns, emojiSize);
        grids_ << grid;
        connect(grid, &EmojiGrid::chosen, this, [this](const QString &emoji) {
            // Recorded before the signal goes out, so a receiver that reads the recent list finds
            // the pick in it. The recent grid itself is not reloaded here, so its cells stay in
            // place until that tab is shown again.
            RecentEmojis::add(emoji);
            Q_EMIT emojiSelected(emoji);
        });
        return grid;
    };

    // Recent: the grid, or the notice while there is none.
    EmojiGrid *recentGrid = makeGrid(RecentEmojis::list());
    recentGrid->setObjectName(QStringLiteral("emojiGridRecent"));
    noRecent_->setObjectName(QStringLiteral("noRecentIcons"));
    noRecent_->setAlignment(Qt::AlignCenter);
    noRecent_->setTextFormat(Qt::PlainText);
    noRecent_->setFont(currentTokens().text.bodyMedium.toFont(QApplication::font(), defaultFontFamilies()));
    recentPage_->addWidget(scrolled(recentGrid));
    recentPage_->addWidget(noRecent_);
    addPage(new CategoryTab({}, QStringLiteral("history"), this), recentPage_);
    for (const EmojiCategory &category : emojiCatalogue()) {
        EmojiGrid *grid = makeGrid(category.emojis);
        grid->setObjectName(QStringLiteral("emojiGrid_") + category.id);
        addPage(new CategoryTab(category.icon, {}, this), scrolled(grid));
    }
    for (int i = 0; i < tabs_.size(); ++i)
        tabs_[i]->setObjectName(QStringLiteral("emojiCategory%1").arg(i));
    noRecent_->setText(VeluLocalizations().noRecentIcons());
    // Runs last, since it needs the tabs and pages in place; it also chooses between the recent
    // grid and the notice.
    showCategory(0);
}

void EmojiPicker::refreshRecent()
{
    grids_.first()->setEmojis(RecentEmojis::list());
    // Page 0 holds the grid and page 1 the notice, in the order the constructor added them.
    recentPage_->setCurrentIndex(grids_.first()->emojis().isEmpty() ? 1 : 0);
}

void EmojiPicker::showCategory(int index)
{
    // An index out of range leaves the current category as it is.
    if (index < 0 || index >= tabs_.size()) return;
    current_ = index;
    if (index == 0) refreshRecent();
    // For a click the tab is checked already; this serves calls from code. It does not emit
    // clicked, so the handler is not entered again.
    tabs_[index]->setChecked(true);
    pages_->setCurrentIndex(index);
}

EmojiGrid *EmojiPicker::grid(int index) const
{
    return index >= 0 && index < grids_.size() ? grids_[index] : nullptr;
}

QAbstractButton *EmojiPicker::categoryTab(int index) const
{
    return index >= 0 && index < tabs_.size() ? tabs_[index] : nullptr;
}

void EmojiPicker::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(pickerBackground());
    // Rounded like the dialog surface it usually sits at the top of.
    p.drawRoundedRect(QRectF(rect()), 24, 24);
}

EmojiPickerDialog::EmojiPickerDialog(int pickerSize, std::function<void(const QString &)> onChosen, QWidget *parent)
    : QWidget(parent), picker_(new EmojiPicker(pickerSize, this))
{
    onLanguageChange(this, [this] {
        if (close_->label())
            close_->label()->setText(VeluLocalizations().close());
    });
    setObjectName(QStringLiteral("emojiPickerDialog"));
    close_ = LoadingTextButton::withText([this] { StyledDialog::dismissContaining(this); },
                                         VeluLocalizations().close(), 14, std::nullopt, this);
    close_->setObjectName(QStringLiteral("emojiPickerClose"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(8);
    column->addWidget(picker_);
    auto *actions = new QHBoxLayout;
    actions->setContentsMargins(0, 0, 16, 0);
    actions->addStretch(1);
    actions->addWidget(close_);
    column->addLayout(actions);
    connect(picker_, &EmojiPicker::emojiSelected, this, [this, onChosen = std::move(onChosen)](const QString &emoji) {
        // The callback may be empty. It runs before the dismissal, while the dialog is still open.
        if (onChosen) onChosen(emoji);
        StyledDialog::dismissContaining(this);
    });
    // Must follow the filling of the layout, since the size hint is computed from its contents.
    setFixedSize(sizeHint());
}

void EmojiPickerDialog::paintEvent(QPaintEvent *)
{
    // The alert surface: rounded, in the dialog colour of the look.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(pickerBackground());
    p.drawRoundedRect(QRectF(rect()), 24, 24);
}
