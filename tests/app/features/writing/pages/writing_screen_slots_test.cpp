// The tools of the writing screen whose parts of the program are not built yet: no
// button shows and no key is bound until the part fills its slot.
#include "writing_screen_fixture.h"

#include "app/l10n/velu_localizations.h"
#include "app/widgets/menu/popup_menu.h"
#include "app/widgets/overlay/styled_dialog.h"

#include <QLabel>
#include <QShortcut>

using namespace writingtree;

namespace {

// The caller takes over the label, which is made without a parent. Its object name is the mark
// that topDialog() reads back to tell that the slot's own widget was opened.
QWidget *provided()
{
    auto *label = new QLabel(QStringLiteral("provided"));
    label->setObjectName(QStringLiteral("provided"));
    return label;
}

// One row per tool. The slot pointer also serves as the row's identity: two rows from separate
// tools() calls are the same tool when their slots are equal, as the std::function members cannot
// be compared.
struct Tool {
    const char *button;  // its objectName; "" for the Shortcuts entry of the More menu
    UiSlot *slot;
    std::function<void()> provide;  // fills the slot with a dialog named "provided"
    std::optional<QKeySequence> key;  // the screen's key for it
};

// Builds a new list on each call, but the rows point at the shared UiFactories slots, so clearing
// or filling through one list is seen through the next. Each lambda must match its own slot's
// signature, hence one per row.
std::vector<Tool> tools()
{
    // Adds Ctrl+Alt to the letter: key(Qt::Key_P) is Ctrl+Alt+P.
    const auto key = [](Qt::Key k) { return QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::AltModifier, k)); };
    return {
        {"zenModeButton", &UiFactories::zenModePanel,
         [] { UiFactories::zenModePanel.set([](QString, std::function<void(QString)>) { return provided(); }); }, {}},
        {"previewButton", &UiFactories::markdownPreviewDialog,
         [] { UiFactories::markdownPreviewDialog.set([](QString, QString) { return provided(); }); }, key(Qt::Key_P)},
        {"soundEffectButton", &UiFactories::soundEffectDialog,
         [] { UiFactories::soundEffectDialog.set([] { return provided(); }); }, key(Qt::Key_S)},
        {"historyButton", &UiFactories::contentSnapshotDialog,
         [] { UiFactories::contentSnapshotDialog.set([](QString, WritingItemType) { return provided(); }); }, {}},
        {"searchButton", &UiFactories::searchDialog, [] { UiFactories::searchDialog.set([] { return provided(); }); },
         key(Qt::Key_F)},
        {"settingButton", &UiFactories::settingPanel, [] { UiFactories::settingPanel.set([] { return provided(); }); },
         {}},
        {"restorePageButton", &UiFactories::pageRestoreDialog,
         [] { UiFactories::pageRestoreDialog.set([] { return provided(); }); }, {}},
        {"recentOpenButton", &UiFactories::recentOpenDialog,
         [] { UiFactories::recentOpenDialog.set([] { return provided(); }); }, {}},
        {"", &UiFactories::keymapDialog, [] { UiFactories::keymapDialog.set([] { return provided(); }); }, {}},
    };
}

class WritingScreenSlotsTest : public WritingScreenFixture {
protected:
    void SetUp() override
    {
        WritingScreenFixture::SetUp();
        clearTools();
        const Story story = putStory(QString());
        putPage(story.id, {.title = QStringLiteral("Notes"), .content = QStringLiteral("Some words")});
    }
    // The slots outlive a test. The last row filled by the loop over the tools is still set when
    // that test ends, and would show in the next one.
    void TearDown() override
    {
        clearTools();
        WritingScreenFixture::TearDown();
    }
    static void clearTools()
    {
        for (const Tool &tool : tools())
            tool.slot->clear();
    }

    bool shown(const Tool &tool) const
    {
        // An empty name has the terminating zero as its first character. Such a row has no button
        // to look up, so its menu entry is searched by its label in the current language.
        if (!*tool.button) {
            const auto *menu = window->findChild<PopupMenu *>(QStringLiteral("moreMenu"));
            return menu && std::any_of(menu->items().begin(), menu->items().end(), [](const PopupMenuItemData &item) {
                       return item.label == VeluLocalizations().keyboadShortcuts();
                   });
        }
        const auto *button = window->findChild<QWidget *>(QString::fromLatin1(tool.button));
        // Asks whether the button would show if the window did, so a hidden parent between the two
        // counts as not shown.
        return button && button->isVisibleTo(window.get());
    }
    // Finds shortcuts at any depth below the screen, by key alone; whether one is enabled is not
    // looked at.
    bool bound(const QKeySequence &key) const
    {
        const QList<QShortcut *> shortcuts = screen->findChildren<QShortcut *>();
        return std::any_of(shortcuts.begin(), shortcuts.end(), [&](const QShortcut *s) { return s->key() == key; });
    }
    // The name of the newest dialog ("" when none is open).
    QString topDialog() const
    {
        QWidget *top = host->topDialog();
        if (!top)
            return {};
        // findChild() searches only below the dialog. If the label itself is the top widget, the
        // search misses it and the last line gives its name.
        if (const auto *label = top->findChild<QLabel *>())
            return label->objectName();
        return top->objectName();
    }
};

} // namespace

TEST_F(WritingScreenSlotsTest, NoToolOfAPartNotBuiltShowsAndNoneOfItsKeysIsBound)
{
    open();
    // Without the editor view and the page tree the checks below would pass for the wrong reason:
    // a button absent along with its whole view.
    ASSERT_EQ(screen->view(), WritingScreen::View::editor);
    ASSERT_NE(window->findChild<QWidget *>(QStringLiteral("pageTreeView")), nullptr);
    for (const Tool &tool : tools()) {
        SCOPED_TRACE(*tool.button ? tool.button : "Shortcuts entry");
        EXPECT_FALSE(shown(tool));
        if (tool.key)
            EXPECT_FALSE(bound(*tool.key));
    }
    // The card route stays reachable; its simple screen leads back.
    const auto *card = window->findChild<QWidget *>(QStringLiteral("cardFloatButton"));
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->isVisibleTo(window.get()));
    EXPECT_TRUE(bound(QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_N))));
}

TEST_F(WritingScreenSlotsTest, AFilledSlotShowsItsOwnButtonAndBindsItsKey)
{
    for (const Tool &tool : tools()) {
        SCOPED_TRACE(*tool.button ? tool.button : "Shortcuts entry");
        // Empties the slot filled in the round before, so that exactly one of the listed slots is
        // filled when the screen opens.
        clearTools();
        tool.provide();
        open();
        EXPECT_TRUE(shown(tool));
        for (const Tool &other : tools())
            if (other.slot != tool.slot)
                EXPECT_FALSE(shown(other)) << (*other.button ? other.button : "Shortcuts entry");
        if (tool.key) {
            ASSERT_TRUE(bound(*tool.key));
            // The key is pressed from the text field, where the author's hands are, so the
            // shortcut has to work while the editor has the focus.
            field()->setFocus();
            QTest::keySequence(field(), *tool.key);
            drive();
            EXPECT_EQ(topDialog(), QStringLiteral("provided"));
            host->dismissAllDialogs();
            drive();
        }
        // Drops this round's window before the next round clears the slot it was opened with.
        window.reset();
    }
}
