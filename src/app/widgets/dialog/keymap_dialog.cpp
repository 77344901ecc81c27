/*
 * Builds a sheet that lists keyboard shortcuts as drawn key caps, each with a description beside
 * it. applicationKeyActions supplies the list for a platform, KeymapDialog::arrange measures the
 * caps and texts to decide how many shortcuts fit in a row, and fillTable turns the result into
 * cell widgets. Caps and descriptions paint themselves with the font and colours of the dialog's
 * static functions, and the measuring uses the same font, so computed widths match what is drawn.
 * A language change goes through retranslate, which fills the table again.
 */
#include "app/widgets/dialog/keymap_dialog.h"

#include "app/core/global/global.h"
#include "app/core/theme/theme_application.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/button/glyph.h"
#include "app/widgets/button/hover_icon_button.h"
#include "app/widgets/overlay/styled_dialog.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Space between a cap's text and its border on one side; KeyCap::sizeFor adds it twice.
constexpr int capPaddingX = 5;
constexpr int capPaddingY = 2;
constexpr qreal capRadius = 4;
constexpr int descriptionLeft = 6;
// The widest margin right of a description. arrange hands out less when the space is short.
constexpr int descriptionRight = 128;
// What is left of the right margin when the sheet is narrow.
constexpr int narrowDescriptionRight = 12;
// Applied right of the modifier cap and again left of the key cap, so the two stand 6 px apart and
// arrange has to count it twice.
constexpr int capGap = 3;
// Table columns taken by one shortcut: modifier cap, key cap, description, in that order.
constexpr int cellsPerAction = 3;

// The sheet takes 70 % of the width and 80 % of the height of the media size: 1000 x 800 gives 700
// x 640. The constructor stores the result, so an open sheet keeps its size.
QSize sheetSize()
{
    // Empty when either side is zero or less; the primary screen's available area then stands in.
    QSizeF media = Global::mediaSize;
    if (media.isEmpty())
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            media = screen->availableSize();
    return {int(std::lround(media.width() * 0.7)), int(std::lround(media.height() * 0.8))};
}

}  // namespace

KeyAction::KeyAction(Qt::Key key, QString description, bool alt, bool control, bool isMetaPressed)
    : key_(key), description_(std::move(description)), alt_(alt), control_(control), meta_(isMetaPressed)
{
}

QString KeyAction::label() const
{
    switch (key_) {
    case Qt::Key_Right: return QStringLiteral("→");
    case Qt::Key_Left: return QStringLiteral("←");
    case Qt::Key_Up: return QStringLiteral("↑");
    case Qt::Key_Down: return QStringLiteral("↓");
    case Qt::Key_Delete: return QStringLiteral("⌫");
    // Needs its own case: Qt's portable name is "Esc", which the default branch would turn into
    // "ESC".
    case Qt::Key_Escape: return QStringLiteral("Escape");
    // PortableText keeps the key name independent of the language, e.g. "L" or "F1".
    default: return QKeySequence(key_).toString(QKeySequence::PortableText).toUpper();
    }
}

QString KeyAction::modifierLabel(PlatformOs::Kind os) const
{
    QString text;
    // The macOS symbols are joined without separators, so Command with Alt gives "⌘⌥".
    if (os == PlatformOs::Kind::macos) {
        if (meta_) text += QStringLiteral("⌘");
        if (shift_) text += QStringLiteral("⇧");
        if (control_) text += QStringLiteral("⌃");
        if (alt_) text += QStringLiteral("⌥");
        return text;
    }
    if (meta_) text += QStringLiteral("Meta ");
    if (shift_) text += QStringLiteral("⇧");
    if (control_) text += QStringLiteral("Ctrl ");
    if (alt_) text += QStringLiteral("Alt ");
    // The trailing space has to go before the spaces become plus signs: "Ctrl Alt " is cut to
    // "Ctrl Alt" and ends as "Ctrl+Alt", not "Ctrl+Alt+".
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text.replace(QLatin1Char(' '), QLatin1Char('+'));
}

// The descriptions are fetched during the call and stored as plain strings, so a list made before
// a language change keeps the old language until it is built again.
QList<KeyAction> applicationKeyActions(PlatformOs::Kind os)
{
    const VeluLocalizations l10n;
    // The bindings' command modifier: Qt's Control, which is the Command key on macOS.
    const bool mac = os == PlatformOs::Kind::macos;
    // Sets Alt plus exactly one of Control and Meta: on macOS Meta, which reads "⌘⌥", elsewhere
    // Control, which reads "Ctrl+Alt".
    const auto command = [&](Qt::Key key, QString description) {
        return KeyAction(key, std::move(description), true, !mac, mac);
    };
    // The order here is the order on the sheet, filled from left to right and then downwards. This
    // list only describes the bindings, so a changed binding has to be changed here as well.
    QList<KeyAction> actions{
        command(Qt::Key_X, l10n.cardFloatWindow()),
        command(Qt::Key_L, l10n.toggleTheme()),
        command(Qt::Key_H, l10n.toggleSideMenu()),
        command(Qt::Key_F, l10n.search()),
        command(Qt::Key_O, l10n.recentOpen()),
        command(Qt::Key_I, l10n.insertImage()),
        command(Qt::Key_K, l10n.setting()),
        command(Qt::Key_N, l10n.addItem(l10n.page())),
        command(Qt::Key_E, l10n.export_()),
        command(Qt::Key_Z, l10n.zenMode()),
        command(Qt::Key_P, l10n.preview()),
        command(Qt::Key_S, l10n.soundEffect()),
        command(Qt::Key_U, l10n.toggleOpacity()),
        KeyAction(Qt::Key_Escape, l10n.closeDialog()),
    };
    // F11 maximises only on Windows; elsewhere the key does nothing.
    if (os == PlatformOs::Kind::windows)
        actions.append(KeyAction(Qt::Key_F11, l10n.maximize()));
    actions.append(KeyAction(Qt::Key_F1, l10n.keyboadShortcuts()));
    return actions;
}

// --- caps and descriptions ------------------------------------------------------------

KeyCap::KeyCap(QString text, bool solid, QWidget *parent) : QWidget(parent), text_(std::move(text)), solid_(solid)
{
    // Keeps layouts from stretching the cap beyond its size hint.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Text size plus padding and a 1-px border on both sides: a text of 20 x 16 gives 20 + 10 + 2 = 32
// by 16 + 4 + 2 = 22. It is static so that arrange can measure caps without creating widgets.
QSize KeyCap::sizeFor(const QString &text)
{
    const QFontMetrics metrics(KeymapDialog::textFont());
    return {metrics.horizontalAdvance(text) + 2 * capPaddingX + 2, metrics.height() + 2 * capPaddingY + 2};
}

void KeyCap::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = KeymapDialog::textColor();
    const QColor paper = KeymapDialog::backgroundColor();
    const QSize hint = sizeHint();
    // A 1-px pen is centred on the outline, so the half-pixel offset puts the border on whole
    // pixels, and the size less 1 keeps the right and bottom edges inside the widget. A widget
    // taller than the hint gets its box centred vertically.
    const QRectF box(0.5, (height() - hint.height()) / 2.0 + 0.5, hint.width() - 1, hint.height() - 1);
    p.setPen(QPen(ink, 1));
    // A solid cap swaps the two colours: ink fills the box and the text below is drawn in the
    // paper colour.
    p.setBrush(solid_ ? ink : paper);
    p.drawRoundedRect(box, capRadius, capRadius);
    p.setFont(KeymapDialog::textFont());
    p.setPen(solid_ ? paper : ink);
    p.drawText(box, Qt::AlignCenter, text_);
}

ElidedText::ElidedText(QString text, QWidget *parent) : QWidget(parent), text_(std::move(text))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void ElidedText::setText(QString text)
{
    text_ = std::move(text);
    // The size hint follows the text, so the layout has to be told as well as the painting.
    updateGeometry();
    update();
}

// Computed from the current width on each call, so it follows a resize without any stored state.
QString ElidedText::shownText() const
{
    return QFontMetrics(KeymapDialog::textFont()).elidedText(text_, Qt::ElideRight, width());
}

QSize ElidedText::sizeHint() const
{
    const QFontMetrics metrics(KeymapDialog::textFont());
    return {metrics.horizontalAdvance(text_), metrics.height()};
}

// A minimum width of zero lets the layout squeeze the text below its full length; paintEvent then
// draws it with an ellipsis.
QSize ElidedText::minimumSizeHint() const
{
    return {0, QFontMetrics(KeymapDialog::textFont()).height()};
}

void ElidedText::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setFont(KeymapDialog::textFont());
    p.setPen(KeymapDialog::textColor());
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

// --- the sheet -------------------------------------------------------------------------

QColor KeymapDialog::textColor()
{
    // The theme may leave this colour unset or invalid; white is used then.
    const std::optional<QColor> color = currentTokens().text.labelMedium.color;
    return color && color->isValid() ? *color : QColor(Qt::white);
}

QColor KeymapDialog::backgroundColor()
{
    // The same token the constructor gives to DialogSurface, so outlined caps blend with the
    // sheet.
    return currentTokens().classicPrimary;
}

// The theme's size and weight each replace the default only when set. The pixel size takes whole
// numbers, hence the rounding.
QFont KeymapDialog::textFont()
{
    const TextStyle &style = currentTokens().text.labelMedium;
    QFont font = defaultFont(14);
    if (style.fontSize)
        font.setPixelSize(int(std::lround(*style.fontSize)));
    if (style.fontWeight)
        font.setWeight(QFont::Weight(*style.fontWeight));
    return font;
}

// A column count of zero or less is raised to 1, because rows and cell positions are later
// computed by dividing by the number of columns.
KeymapDialog::KeymapDialog(int columnCount, QWidget *parent)
    : DialogSurface(12, &ThemeTokens::classicPrimary, parent), columnCount_(std::max(1, columnCount)),
      size_(sheetSize()), table_(new QTableWidget)
{
    setObjectName(QStringLiteral("keymapDialog"));
    // Ink grey in the dark look, above a nearly black page: the page is dimmed deeply.
    setProperty(StyledDialog::deepMaskInDarkProperty, true);
    setFixedSize(size_);
    close_ = new HoverIconButton(Glyphs::close, [this] { StyledDialog::dismissContaining(this); });
    close_->setObjectName(QStringLiteral("keymapCloseButton"));

    table_->setObjectName(QStringLiteral("keymapTable"));
    table_->horizontalHeader()->setVisible(false);
    table_->verticalHeader()->setVisible(false);
    table_->setShowGrid(false);
    table_->setFrameShape(QFrame::NoFrame);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setFocusPolicy(Qt::NoFocus);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport and the table both have to stop painting a background for the sheet's colour to
    // show behind the caps.
    table_->viewport()->setAutoFillBackground(false);
    table_->setAutoFillBackground(false);
    table_->setStyleSheet(QStringLiteral("QTableWidget { background: transparent; }"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(0);
    layout->addWidget(close_, 0, Qt::AlignRight);
    layout->addWidget(table_, 1);
    // Comes last because it uses both close_ and table_.
    retranslate();
}

void KeymapDialog::retranslate()
{
    close_->setTooltipText(VeluLocalizations().close());
    // New descriptions have new widths, so the whole table is rebuilt and the number of shortcuts
    // per row may change too.
    fillTable();
}

// Tries the preferred number of columns first and goes down until the widest shortcut fits its
// share. With 342 px needed and a width of 800, two columns have 400 each; 342 + 12 fits, and the
// margin becomes min(128, 58) = 58. At a width of 600 the share is 300, so one column is left with
// a margin of 128.
KeymapDialog::Arrangement KeymapDialog::arrange(const QList<KeyAction> &actions, PlatformOs::Kind os, int width,
                                                 int preferredColumns)
{
    // The widest cap of each column and the widest description: the columns of the
    // table are shared by every row.
    int modifierWidth = 0;
    int keyWidth = 0;
    int descriptionWidth = 0;
    const QFontMetrics metrics(textFont());
    for (const KeyAction &action : actions) {
        const QString modifiers = action.modifierLabel(os);
        // An empty text would still measure 12 px of padding and border, although fillTable
        // creates no cap for it.
        if (!modifiers.isEmpty())
            modifierWidth = std::max(modifierWidth, KeyCap::sizeFor(modifiers).width());
        keyWidth = std::max(keyWidth, KeyCap::sizeFor(action.label()).width());
        descriptionWidth = std::max(descriptionWidth, metrics.horizontalAdvance(action.description()));
    }
    // Has to add up the same gaps and margins that fillTable sets on its cells; a change there
    // belongs here too.
    const int needed = modifierWidth + keyWidth + 2 * capGap + descriptionLeft + descriptionWidth;
    // Fewer shortcuts per row rather than descriptions cut away: at the smallest window
    // two to a row leave no room for any text.
    for (int columns = std::max(1, preferredColumns); columns > 1; --columns) {
        const int share = width / columns;
        if (needed + narrowDescriptionRight <= share)
            return {columns, std::min(descriptionRight, share - needed)};
    }
    // One column is accepted even when it is too narrow. The margin then stays at 12 and
    // ElidedText shortens the description.
    return {1, std::clamp(width - needed, narrowDescriptionRight, descriptionRight)};
}

void KeymapDialog::fillTable()
{
    const PlatformOs::Kind os = PlatformOs::current().kind();
    actions_ = applicationKeyActions(os);
    // The table's width inside the sheet's padding, less a scroll bar: the rows scroll
    // when the sheet is too low for them.
    const int tableWidth = size_.width() - 32 - table_->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const Arrangement arrangement = arrange(actions_, os, tableWidth, columnCount_);
    shownColumns_ = arrangement.columns;
    // Rounds up so that a last, partly filled row is counted: 15 shortcuts in 2 columns give (15 +
    // 1) / 2 = 8 rows.
    const int rows = int((actions_.size() + shownColumns_ - 1) / shownColumns_);
    table_->clear();
    table_->setColumnCount(shownColumns_ * cellsPerAction);
    table_->setRowCount(rows);
    // Every row is at least 36 px plus the text size high.
    const std::optional<qreal> textSize = currentTokens().text.labelMedium.fontSize;
    const int rowHeight = 36 + int(std::lround(textSize.value_or(12)));
    for (int row = 0; row < rows; ++row)
        table_->setRowHeight(row, rowHeight);
    for (int i = 0; i < actions_.size(); ++i) {
        const KeyAction &action = actions_[i];
        const int row = i / shownColumns_;
        // For i = 5 with 2 shortcuts per row, the row is 2 and the column (5 % 2) * 3 = 3, so the
        // shortcut fills cells 3, 4 and 5.
        const int column = (i % shownColumns_) * cellsPerAction;

        // The modifier column is right-aligned, so its cap sits against the key cap.
        auto *modifiers = new QWidget;
        auto *modifierRow = new QHBoxLayout(modifiers);
        modifierRow->setContentsMargins(0, 0, capGap, 0);
        modifierRow->addStretch(1);
        const QString modifierText = action.modifierLabel(os);
        if (!modifierText.isEmpty()) {
            auto *cap = new KeyCap(modifierText, true);
            cap->setObjectName(QStringLiteral("modifierCap"));
            modifierRow->addWidget(cap);
        }
        // The table takes ownership of cell widgets. The cell is set even without a cap.
        table_->setCellWidget(row, column, modifiers);

        auto *keyCell = new QWidget;
        auto *keyRow = new QHBoxLayout(keyCell);
        keyRow->setContentsMargins(capGap, 0, 0, 0);
        auto *key = new KeyCap(action.label(), false);
        key->setObjectName(QStringLiteral("keyCap"));
        keyRow->addWidget(key);
        table_->setCellWidget(row, column + 1, keyCell);

        auto *descriptionCell = new QWidget;
        auto *descriptionRow = new QHBoxLayout(descriptionCell);
        // Uses the margin arrange computed, which leaves each description the width it was
        // measured for.
        descriptionRow->setContentsMargins(descriptionLeft, 0, arrangement.descriptionRight, 0);
        auto *description = new ElidedText(action.description());
        description->setObjectName(QStringLiteral("keyDescription"));
        descriptionRow->addWidget(description);
        table_->setCellWidget(row, column + 2, descriptionCell);
    }
    QHeaderView *header = table_->horizontalHeader();
    // The header's default minimum could make the cap columns wider than their caps and take room
    // from the descriptions.
    header->setMinimumSectionSize(0);
    // Columns 2, 5 and so on hold descriptions and share the remaining width; the others shrink to
    // their widest cap, as arrange assumes.
    for (int c = 0; c < table_->columnCount(); ++c)
        header->setSectionResizeMode(c, c % cellsPerAction == 2 ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
}
