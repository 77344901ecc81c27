/*
 * Checks the dialog that lists the keyboard shortcuts: its cap texts, its table on each platform,
 * its size and wrapping, its colours and the mask behind it. The tests first set shared state (the
 * platform, the window size in Global::mediaSize, the theme or the loaded messages) and then build
 * a dialog, which takes its content and size from that state. Some read the table cells directly;
 * others show the dialog over the page and compare grabbed pixels. The fixture puts the theme and
 * the messages back afterwards.
 */
#include "app/core/global/global.h"
#include "app/core/theme/default_theme.h"
#include "app/core/theme/theme_application.h"
#include "app/l10n/intl.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/button/hover_icon_button.h"
#include "app/widgets/dialog/keymap_dialog.h"
#include "app/widgets/overlay/overlay_host.h"
#include "app/widgets/overlay/styled_dialog.h"
#include "support/async.h"
#include "support/ui/ui_fixture.h"

#include <QLabel>
#include <QTableWidget>
#include <QTest>

namespace {

class KeymapDialogTest : public UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        // The dialog derives its size from this value, so each test starts from a known window and
        // sets another before building its dialog if it needs one.
        Global::mediaSize = QSizeF(1000, 800);
    }
    void TearDown() override
    {
        // The theme and the messages outlive a single test. Both are reset here, or a dark look or
        // an English locale would leak into the next one.
        applyTheme(DefaultTheme().lightTheme());
        Intl::resetForTesting();
        UiFixture::TearDown();
    }

    // The shortcut in table cell (row, slot): its modifier cap, key cap and description.
    struct Entry {
        QString modifiers;  // "" without a modifier cap
        QString key;
        QString description;
        bool empty = false;  // three empty cells
    };
    // Each shortcut takes three columns, so slot 0 starts at column 0 and slot 1 at column 3. A
    // place counts as empty only when all three cells have no widget; otherwise the key cell must
    // hold a KeyCap and the description cell an ElidedText.
    static Entry entry(const KeymapDialog &dialog, int row, int slot)
    {
        QTableWidget *table = dialog.table();
        QWidget *modifierCell = table->cellWidget(row, slot * 3);
        QWidget *keyCell = table->cellWidget(row, slot * 3 + 1);
        QWidget *descriptionCell = table->cellWidget(row, slot * 3 + 2);
        if (!modifierCell && !keyCell && !descriptionCell)
            return {.empty = true};
        Entry e;
        // A shortcut without a modifier still has a modifier cell, just no cap in it, and then the
        // text stays empty.
        if (auto *cap = modifierCell->findChild<KeyCap *>())
            e.modifiers = cap->text();
        e.key = keyCell->findChild<KeyCap *>()->text();
        e.description = descriptionCell->findChild<ElidedText *>()->text();
        return e;
    }
};

}  // namespace

// The key and modifier caps in each platform's notation.
TEST_F(KeymapDialogTest, CapTexts)
{
    const struct {
        Qt::Key key;
        const char *label;
    } keys[] = {{Qt::Key_Right, "→"}, {Qt::Key_Left, "←"}, {Qt::Key_Up, "↑"}, {Qt::Key_Down, "↓"},
                {Qt::Key_Delete, "⌫"}, {Qt::Key_Escape, "Escape"}, {Qt::Key_F11, "F11"}, {Qt::Key_F1, "F1"},
                {Qt::Key_L, "L"}};
    for (const auto &k : keys)
        EXPECT_EQ(KeyAction(k.key, {}).label(), QString::fromUtf8(k.label)) << k.label;

    // The order is fixed whichever flags are set: meta, control, alt. macOS joins the signs
    // directly and the others put a plus between the names, so control with alt gives "⌃⌥" and
    // "Ctrl+Alt". No flag at all gives an empty text.
    const struct {
        bool alt, control, meta;
        const char *mac;
        const char *others;
    } modifiers[] = {
        {true, true, false, "⌃⌥", "Ctrl+Alt"},
        {true, false, true, "⌘⌥", "Meta+Alt"},
        {true, false, false, "⌥", "Alt"},
        {false, true, true, "⌘⌃", "Meta+Ctrl"},
        {true, true, true, "⌘⌃⌥", "Meta+Ctrl+Alt"},
        {false, false, false, "", ""},
    };
    for (const auto &m : modifiers) {
        SCOPED_TRACE(m.others);
        const KeyAction action(Qt::Key_X, {}, m.alt, m.control, m.meta);
        EXPECT_EQ(action.modifierLabel(PlatformOs::Kind::macos), QString::fromUtf8(m.mac));
        for (auto os : {PlatformOs::Kind::windows, PlatformOs::Kind::linux_})
            EXPECT_EQ(action.modifierLabel(os), QString::fromUtf8(m.others));
    }
}

// The table as each platform binds it: the command modifier of the bindings (Control on
// Windows and Linux, Command on macOS) on the 13 application shortcuts, F11 only where
// it maximises, two shortcuts to a row.
TEST_F(KeymapDialogTest, TheTableFollowsThePlatformsBindings)
{
    const VeluLocalizations l10n;
    // The keys in reading order, row by row with two to a row: index 7, "N", stands in row 3, slot
    // 1.
    const QStringList keys{"X", "L", "H", "F", "O", "I", "K", "N", "E", "Z", "P", "S", "U"};
    const struct {
        PlatformOs::Kind os;
        const char *command;
        bool f11;
    } platforms[] = {
        {PlatformOs::Kind::windows, "Ctrl+Alt", true},
        {PlatformOs::Kind::macos, "⌘⌥", false},
        {PlatformOs::Kind::linux_, "Ctrl+Alt", false},
    };
    for (const auto &p : platforms) {
        // Windows and Linux share the same command text, so the F11 note is what tells their
        // failures apart.
        SCOPED_TRACE(p.command + std::string(p.f11 ? " with F11" : ""));
        // The platform must be set before the dialog is built, because the list of actions depends
        // on it.
        useOs(p.os);
        KeymapDialog dialog(2);
        // The 13 application shortcuts plus Escape and F1 make 15, and F11 makes 16. Two to a row,
        // both counts need 8 rows; with 15 the last row is half filled.
        const int count = p.f11 ? 16 : 15;
        ASSERT_EQ(dialog.actions().size(), count);
        ASSERT_EQ(dialog.table()->rowCount(), 8);
        ASSERT_EQ(dialog.table()->columnCount(), 6);
        // Collected in reading order, so listed[i] comes from row i / 2 and slot i % 2.
        QList<Entry> listed;
        for (int row = 0; row < 8; ++row)
            for (int slot = 0; slot < 2; ++slot)
                listed << entry(dialog, row, slot);
        for (int i = 0; i < 13; ++i) {
            EXPECT_EQ(listed[i].modifiers, QString::fromUtf8(p.command)) << i;
            EXPECT_EQ(listed[i].key, keys[i]) << i;
        }
        EXPECT_EQ(listed[1].description, l10n.toggleTheme());
        EXPECT_EQ(listed[7].description, l10n.addItem(l10n.page()));
        EXPECT_EQ(listed[13].key, QStringLiteral("Escape"));
        EXPECT_EQ(listed[13].modifiers, QString());
        EXPECT_EQ(listed[13].description, l10n.closeDialog());
        if (p.f11) {
            EXPECT_EQ(listed[14].key, QStringLiteral("F11"));
            EXPECT_EQ(listed[14].modifiers, QString());
            EXPECT_EQ(listed[15].key, QStringLiteral("F1"));
        } else {
            EXPECT_EQ(listed[14].key, QStringLiteral("F1")) << "the 8th row holds F1 on its left";
            EXPECT_TRUE(listed[15].empty) << "and three empty cells on its right";
        }
        // F1 comes last with or without F11, at index 15 or 14, so its description is checked
        // through count.
        EXPECT_EQ(listed[count - 1].description, l10n.keyboadShortcuts());
        EXPECT_EQ(listed[count - 1].modifiers, QString());
        for (int row = 0; row < 8; ++row)
            EXPECT_GE(dialog.table()->rowHeight(row), 36 + 12);
    }
}

// The sheet is 70 % by 80 % of the window; a description too long for its cell ends in
// an ellipsis on one line; the close button closes it.
TEST_F(KeymapDialogTest, SizeEllipsisAndClose)
{
    Global::mediaSize = QSizeF(1600, 900);
    overlayHost();
    auto *dialog = new KeymapDialog(2);
    // 70 % of 1600 is 1120 and 80 % of 900 is 720.
    EXPECT_EQ(dialog->sizeHint(), QSize(1120, 720));
    StyledDialog::show(dialog);
    processEvents();
    QList<ElidedText *> descriptions = dialog->findChildren<ElidedText *>();
    ASSERT_FALSE(descriptions.isEmpty());
    // The unshortened texts are checked first, so the ellipsis below can only come from the long
    // text set there.
    for (ElidedText *d : descriptions)
        EXPECT_EQ(d->shownText(), d->text()) << d->text().toStdString() << " fits at 1120 px";
    ElidedText *first = descriptions.first();
    // 200 wide letters cannot fit a cell of a 1120 px sheet, whatever the font.
    first->setText(QString(200, QLatin1Char('w')));
    EXPECT_TRUE(first->shownText().endsWith(QChar(0x2026))) << first->shownText().toStdString();
    // The shortened text is measured with the dialog's own font and must fit together with its
    // ellipsis.
    EXPECT_LE(QFontMetrics(KeymapDialog::textFont()).horizontalAdvance(first->shownText()), first->width());

    QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
    processEvents();
    EXPECT_EQ(overlayHost().dialogCount(), 0);
}

// Down to the smallest window (720 x 480) in either language, every description is
// drawn whole (fewer shortcuts to a row when two leave no room) and every row, F1's
// included, can be scrolled into view.
TEST_F(KeymapDialogTest, EveryDescriptionIsReadableAtEveryWindowSize)
{
    overlayHost();
    // The smallest window gives a sheet of 504 x 384, which is 70 % of 720 by 80 % of 480.
    const QSize sizes[] = {{720, 480}, {900, 560}, {1280, 800}};
    for (const char *locale : {"zh_CN", "en_US"}) {
        // The messages are loaded and awaited before the dialog is built, so that its descriptions
        // are in this language.
        awaitTask(VeluLocalizations::load(Locale::fromName(QString::fromLatin1(locale))));
        for (const QSize &window : sizes) {
            SCOPED_TRACE(std::string(locale) + " at " + std::to_string(window.width()) + "x" +
                         std::to_string(window.height()));
            Global::mediaSize = QSizeF(window);
            auto *dialog = new KeymapDialog(2);
            StyledDialog::show(dialog);
            processEvents();
            QTableWidget *table = dialog->table();
            const QList<ElidedText *> descriptions = dialog->findChildren<ElidedText *>();
            // One description for each action: a layout with fewer columns must add rows and not
            // drop shortcuts.
            ASSERT_EQ(descriptions.size(), dialog->actions().size());
            for (ElidedText *d : descriptions) {
                EXPECT_EQ(d->shownText(), d->text());
                // Comparing the texts shows that nothing was cut by the ellipsis; comparing the
                // widths shows that the label really has the room for it.
                EXPECT_GE(d->width(), QFontMetrics(KeymapDialog::textFont()).horizontalAdvance(d->text()));
            }
            // The whole table lies within the sheet, and its last row is reached.
            EXPECT_LE(table->geometry().right(), dialog->width() - 16);
            EXPECT_LE(table->geometry().bottom(), dialog->height() - 16);
            table->scrollToBottom();
            processEvents();
            const int last = table->rowCount() - 1;
            // Positions are relative to the viewport. A bottom edge within its height and a top
            // edge at zero or below it mean that the last row is visible as a whole and not only
            // in part.
            EXPECT_LE(table->rowViewportPosition(last) + table->rowHeight(last), table->viewport()->height());
            EXPECT_GE(table->rowViewportPosition(last), 0);
            // Each round closes its dialog, or the next size would be tested with the earlier one
            // still open.
            overlayHost().dismissAllDialogs();
            processEvents();
        }
    }
    // Two to a row where they fit.
    Global::mediaSize = QSizeF(1280, 800);
    // A window 1280 px wide gives a sheet of 896 px, which has room for both shortcuts asked for.
    EXPECT_EQ(KeymapDialog(2).shownColumns(), 2);
}

// Light: a white sheet; dark: 0xFF50514F; caps and text in the look's label colour,
// modifier caps filled with it, key caps outlined.
TEST_F(KeymapDialogTest, ColoursFollowTheLook)
{
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // The theme is applied before the expected colours are read and the dialog is built, as
        // both follow the current look.
        applyTheme(dark ? DefaultTheme().darkTheme() : DefaultTheme().lightTheme());
        const QColor paper = dark ? QColor::fromRgba(0xFF50514Fu) : QColor(Qt::white);
        const QColor ink = *currentTokens().text.labelMedium.color;
        EXPECT_EQ(KeymapDialog::backgroundColor(), paper);
        EXPECT_EQ(KeymapDialog::textColor(), ink);
        KeymapDialog dialog(2);
        dialog.show();
        processEvents();
        const QImage picture = dialog.grab().toImage();
        // Six pixels above the bottom edge lies in the margin under the table, so the bare sheet
        // is sampled there.
        EXPECT_EQ(picture.pixelColor(dialog.width() / 2, dialog.height() - 6), paper);
        KeyCap *modifier = dialog.findChild<KeyCap *>(QStringLiteral("modifierCap"));
        KeyCap *key = dialog.findChild<KeyCap *>(QStringLiteral("keyCap"));
        ASSERT_TRUE(modifier && key);
        ASSERT_TRUE(modifier->isSolid());
        ASSERT_FALSE(key->isSolid());
        const QImage solid = modifier->grab().toImage();
        const QImage outlined = key->grab().toImage();
        // Three pixels in from the left edge at half height is past the outline and still before
        // the text, so this pixel shows the cap's filling: ink in a solid cap, the sheet's colour
        // in an outlined one.
        EXPECT_EQ(solid.pixelColor(3, solid.height() / 2), ink);
        EXPECT_EQ(outlined.pixelColor(3, outlined.height() / 2), paper);
    }
}

// Shown over the page, the sheet dims it: in the dark look deeply, as the ink grey sheet
// stands above a nearly black page; other dialogs keep the look's usual mask.
TEST_F(KeymapDialogTest, ThePageBehindIsDimmedInEitherLook)
{
    // The window is larger than the sheet, which measures 700 x 560 for the fixture's 1000 x 800,
    // so the pixel at (4, 4) shows the page and its mask and not the sheet.
    window().resize(1100, 900);
    // The page paints its own background, which gives the mask a definite colour to lie on.
    window().setAutoFillBackground(true);
    window().show();
    OverlayHost &host = overlayHost();
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        applyTheme(dark ? DefaultTheme().darkTheme() : DefaultTheme().lightTheme());
        // Sampled in the current look before a dialog opens, because the blend below starts from
        // the undimmed page.
        const QColor page = window().grab().toImage().pixelColor(4, 4);
        StyledDialog::show(new KeymapDialog(2));
        processEvents();
        const QColor keymapMask = window().grab().toImage().pixelColor(4, 4);
        // The first dialog has to go before the second one opens, or the sample would show two
        // masks on top of each other.
        host.dismissAllDialogs();
        processEvents();
        StyledDialog::show(new QLabel(QStringLiteral("plain")));
        processEvents();
        const QColor plainMask = window().grab().toImage().pixelColor(4, 4);
        host.dismissAllDialogs();
        processEvents();
        const QColor expected = dark ? currentTokens().dialogMaskDark : currentTokens().dialogMask;
        // The usual blend of a translucent colour over an opaque one, channel by channel: a mask
        // of 0 with alpha 0.5 over a page of 200 gives 200 * 0.5 + 0 * 0.5 = 100.
        const auto over = [&](const QColor &mask) {
            const qreal a = mask.alphaF();
            return QColor::fromRgbF(page.redF() * (1 - a) + mask.redF() * a, page.greenF() * (1 - a) + mask.greenF() * a,
                                    page.blueF() * (1 - a) + mask.blueF() * a);
        };
        // Two steps of difference are allowed for rounding in the painting. In the light look both
        // dialogs are held to the same mask; only in the dark look do the expected colours come
        // from different tokens.
        EXPECT_LE(std::abs(keymapMask.red() - over(expected).red()), 2) << keymapMask.name().toStdString();
        EXPECT_LE(std::abs(plainMask.red() - over(currentTokens().dialogMask).red()), 2) << plainMask.name().toStdString();
    }
}

