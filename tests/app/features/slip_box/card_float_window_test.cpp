#include "card_float_fixture.h"
#include "support/ui/stand_in.h"

#include "app/core/routes/route_host.h"
#include "app/core/theme/theme_application.h"
#include "app/core/routes/router_delegates.h"
#include "app/features/editor/zen_mode/zen_mode_panel.h"
#include "app/features/writing/bloc/writing_marathon_bloc.h"
#include "app/features/writing/widgets/writing_marathon/writing_marathon_factories.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/button/loading_elevated_button.h"
#include "app/widgets/word_count/word_count_text.h"
#include "core/utils/logger.h"

#include <QTextCursor>
#include <QTextDocument>
#include <stdexcept>

namespace {

class CardFloatWindowTest : public CardFloatFixture {};

TEST_F(CardFloatWindowTest, NothingIsSentOfflineOrFromAnEmptyEditor)
{
    const VeluLocalizations texts;
    const struct {
        bool online;
        QString content;
        QString toast;
    } cases[] = {
        {false, QStringLiteral("words"), texts.deviceOffline()},
        {true, QString(), texts.pleaseWriteSomething()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.toast.toStdString());
        Global::isOnline = c.online;
        open();
        write(c.content);
        // A tap narrows the button before the add runs: it must widen again.
        QTest::mouseClick(screen->addButton(), Qt::LeftButton);
        processEvents();
        EXPECT_EQ(shownToasts(), QStringList{c.toast});
        EXPECT_TRUE(createCard->calls.isEmpty());
        EXPECT_EQ(text(), c.content);
        EXPECT_FALSE(screen->addButton()->isNarrowed());
        EXPECT_FALSE(screen->isBusy());
    }
}

TEST_F(CardFloatWindowTest, BlanksAreSentAsTheyStandAndTheEditorEmpties)
{
    open();
    write(QStringLiteral("  \n "));
    press(Qt::Key_S, Qt::ControlModifier);

    ASSERT_EQ(createCard->calls.size(), 1);
    const Card sent = createCard->calls.first().card;
    EXPECT_EQ(sent.title, QStringLiteral("20240501093000"));
    EXPECT_EQ(sent.content, QStringLiteral("  \n "));
    EXPECT_EQ(sent.status, 0);
    EXPECT_TRUE(sent.id.isEmpty());
    EXPECT_EQ(sent.author, User{.id = QStringLiteral("u1")});
    EXPECT_FALSE(sent.isTop);
    EXPECT_EQ(sent.tags, QList<Tag>{});
    EXPECT_EQ(sent.style, QStringLiteral("white"));
    EXPECT_EQ(text(), QString());
    EXPECT_EQ(screen->chosenTitle(), QString());
    // The emptied editor is the kept card now.
    EXPECT_EQ(cards->temporaryCards.value(QStringLiteral("u1")).content, QString());
    EXPECT_EQ(shownToasts(), QStringList{QStringLiteral("snack: ") + VeluLocalizations().addSuccess()});
    EXPECT_FALSE(screen->addButton()->isNarrowed());
}

TEST_F(CardFloatWindowTest, TypingTheLetterSTypesItAndOnlyCtrlSSends)
{
    open();
    field()->setFocus();
    QTest::keyClicks(field(), QStringLiteral("sass"));
    QTest::keyClick(field(), 'S', Qt::ShiftModifier);
    processEvents();
    EXPECT_EQ(text(), QStringLiteral("sassS"));
    EXPECT_TRUE(createCard->calls.isEmpty());

    press(Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(createCard->calls.size(), 1);
    EXPECT_EQ(createCard->calls.first().card.content, QStringLiteral("sassS"));
}

TEST_F(CardFloatWindowTest, TwoQuickSendsMakeOneCard)
{
    open();
    write(QStringLiteral("once"));
    createCard->hold();
    press(Qt::Key_S, Qt::ControlModifier);
    press(Qt::Key_S, Qt::ControlModifier);
    QTest::mouseClick(screen->addButton(), Qt::LeftButton);
    processEvents();
    EXPECT_TRUE(screen->isBusy());
    createCard->releaseAll();
    processEvents();

    EXPECT_EQ(createCard->calls.size(), 1);
    EXPECT_FALSE(screen->isBusy());
    EXPECT_FALSE(screen->addButton()->isNarrowed());
}

// Only the sent text goes: what is typed while the card is on its way stays, in the
// editor and in the kept draft.
TEST_F(CardFloatWindowTest, TextTypedWhileACardIsSentStays)
{
    open();
    write(QStringLiteral("first thought"));
    createCard->hold();
    press(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(screen->isBusy());
    field()->moveCursor(QTextCursor::End);
    QTest::keyClicks(field(), QStringLiteral(" and a second"));
    processEvents();
    createCard->releaseAll();
    processEvents();

    ASSERT_EQ(createCard->calls.size(), 1);
    EXPECT_EQ(createCard->calls.first().card.content, QStringLiteral("first thought"));
    EXPECT_EQ(text(), QStringLiteral(" and a second"));
    EXPECT_EQ(cards->temporaryCards.value(QStringLiteral("u1")).content, QStringLiteral(" and a second"));
}

TEST(CardFloatWindowText, WhatIsLeftOnceTheSentTextIsTakenOut)
{
    const struct {
        const char *now;
        const char *sent;
        const char *left;
    } cases[] = {
        {"sent", "sent", ""},
        {"sent, then more", "sent", ", then more"},
        {"before: sent", "sent", "before: "},
        {"se-inside-nt", "sent", "-inside-"},
        {"aaaa", "aa", "aa"},
        // The sent text itself was changed meanwhile: all of it stays.
        {"snt", "sent", "snt"},
        {"sant more", "sent", "sant more"},
        {"", "sent", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.now);
        EXPECT_EQ(CardFloatWindow::textLeftAfterSending(QString::fromUtf8(c.now), QString::fromUtf8(c.sent)),
                  QString::fromUtf8(c.left));
    }
}

TEST_F(CardFloatWindowTest, AFailureKeepsTheTextAndTheTimeStampOfTheFirstTry)
{
    open();
    write(QStringLiteral("retry me"));
    createCard->queue(DataResponse<Card>::fail());
    press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(shownToasts(), QStringList{VeluLocalizations().addFail()});
    EXPECT_EQ(text(), QStringLiteral("retry me"));
    EXPECT_EQ(screen->chosenTitle(), QStringLiteral("20240501093000"));
    EXPECT_FALSE(screen->addButton()->isNarrowed());

    clock->advanceMs(65'000);
    press(Qt::Key_S, Qt::ControlModifier);
    // After a success the next card takes a fresh stamp.
    clock->advanceMs(1'000);
    write(QStringLiteral("next"));
    press(Qt::Key_S, Qt::ControlModifier);

    ASSERT_EQ(createCard->calls.size(), 3);
    EXPECT_EQ(createCard->calls[0].card.title, QStringLiteral("20240501093000"));
    EXPECT_EQ(createCard->calls[1].card.title, QStringLiteral("20240501093000"));
    EXPECT_EQ(createCard->calls[2].card.title, QStringLiteral("20240501093106"));
}

TEST_F(CardFloatWindowTest, AnAddThatThrowsSaysItFailedAndFreesTheWindow)
{
    open();
    write(QStringLiteral("kept"));
    createCard->throwNext(std::runtime_error("the connection broke"));
    press(Qt::Key_S, Qt::ControlModifier);

    EXPECT_EQ(shownToasts(), QStringList{VeluLocalizations().addFail()});
    EXPECT_FALSE(screen->isBusy());
    EXPECT_FALSE(screen->addButton()->isBusy());
    EXPECT_EQ(text(), QStringLiteral("kept"));

    press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(createCard->calls.size(), 2);
    EXPECT_EQ(text(), QString());
}

// Add-and-hide takes the window off the screen without a snack bar: hidden where our tray
// icon brings it back, minimised where nothing would (no tray host, or no icon of ours in
// it: only a close to the tray makes one).
TEST_F(CardFloatWindowTest, AddAndHideHidesTheWindowWithoutASnackBar)
{
    const struct {
        const char *name;
        bool trayHost;
        bool iconShown;
        const char *call;
    } cases[] = {
        // In this order: the fake's icon, once shown, stays.
        {"without a tray host", false, false, "minimize"},
        {"a tray host without our icon", true, false, "minimize"},
        {"our icon in the tray", true, true, "hide"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        tray->available = c.trayHost;
        if (c.iconShown)
            tray->setIcon(QStringLiteral("assets/imgs/try_icon.png"));
        ASSERT_EQ(tray->isIconShown(), c.iconShown);
        open();
        write(QStringLiteral("quick note"));
        windowManager->calls.clear();
        createCard->calls.clear();
        press(Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);

        ASSERT_EQ(createCard->calls.size(), 1);
        EXPECT_EQ(windowManager->calls, QStringList{QString::fromLatin1(c.call)});
        EXPECT_EQ(shownToasts(), QStringList{});
        EXPECT_EQ(text(), QString());
    }
}

TEST_F(CardFloatWindowTest, TheDraftIsKeptAcrossANewWindowAndANewLook)
{
    open();
    field()->setFocus();
    QTest::keyClicks(field(), QStringLiteral("half a thought"));
    processEvents();
    EXPECT_EQ(cards->temporaryCards.value(QStringLiteral("u1")).content, QStringLiteral("half a thought"));
    EXPECT_EQ(screen->wordCount()->count(), 3);

    open();
    EXPECT_EQ(text(), QStringLiteral("half a thought"));
    EXPECT_EQ(screen->wordCount()->count(), 3);

    // A new look builds a new editor that reloads the kept card.
    // (The new editor may take the old one's address: the old one is gone.)
    const QPointer<Rozedizeru> before = screen->editor();
    Q_EMIT ThemeNotifier::instance().changed();
    processEvents();
    EXPECT_TRUE(before.isNull());
    ASSERT_NE(screen->editor(), nullptr);
    EXPECT_EQ(text(), QStringLiteral("half a thought"));
}

TEST_F(CardFloatWindowTest, TheClipboardWatcherAppendsOnlyWhenOnAndOnlyOthersCopies)
{
    open();
    EXPECT_TRUE(clipboard->isWatching());
    write(QStringLiteral("notes\n"));

    clipboard->copy(QStringLiteral("ignored while off"));
    processEvents();
    EXPECT_EQ(text(), QStringLiteral("notes\n"));

    setWatcher(true);
    clipboard->copy(QStringLiteral("first"));
    clipboard->copy(QStringLiteral("second"));
    // A copy made in the card's own editor, an empty or a text-less clipboard.
    clipboard->ownCopy(QStringLiteral("notes"));
    clipboard->copy(QString());
    clipboard->copy(std::nullopt);
    // A password manager's secret.
    clipboard->secretCopy(QStringLiteral("hunter2"));
    processEvents();
    EXPECT_EQ(text(), QStringLiteral("notes\nfirst\nsecond\n"));
    EXPECT_EQ(cards->temporaryCards.value(QStringLiteral("u1")).content, QStringLiteral("notes\nfirst\nsecond\n"));

    QStringList logged;
    Logger::setSink([&logged](Logger::Level, const QString &line) { logged << line; });
    clipboard->readFails = true;
    clipboard->copy(QStringLiteral("unreadable"));
    Logger::setSink({});
    EXPECT_EQ(text(), QStringLiteral("notes\nfirst\nsecond\n"));
    EXPECT_TRUE(logged.join(QLatin1Char('\n')).contains(QStringLiteral("clipboard error")));

    delete screen.data();
    EXPECT_FALSE(clipboard->isWatching());
}

// A copy is added at the end as an edit of its own: what was typed and where others
// hold the text stay as they were, one undo takes back the copy alone, and the kept card
// is the content, the copy and a line feed.
TEST_F(CardFloatWindowTest, ACopyIsAnEditAtTheEndThatLeavesTheTextBeforeItAlone)
{
    open();
    write(QStringLiteral("notes\n"));
    setWatcher(true);
    field()->setFocus();
    QTest::keyClicks(field(), QStringLiteral("ab"));
    ASSERT_EQ(text(), QStringLiteral("notes\nab"));
    QTextCursor held(field()->document());
    held.setPosition(2);
    held.setPosition(4, QTextCursor::KeepAnchor);

    clipboard->copy(QStringLiteral("copied"));
    processEvents();
    EXPECT_EQ(text(), QStringLiteral("notes\nabcopied\n"));
    EXPECT_EQ(cards->temporaryCards.value(QStringLiteral("u1")).content, QStringLiteral("notes\nabcopied\n"));
    EXPECT_EQ(held.selectedText(), QStringLiteral("te"));
    EXPECT_EQ(field()->textCursor().position(), text().size()) << "scrolled to the end";

    field()->document()->undo();
    EXPECT_EQ(text(), QStringLiteral("notes\nab"));
    EXPECT_EQ(held.selectedText(), QStringLiteral("te"));
}

TEST_F(CardFloatWindowTest, TheTitleBarSwitchShowsTheWatcherSetting)
{
    open();
    EXPECT_EQ(screen->clipboardWatcherButton()->glyph(), QStringLiteral("clipboard_off"));
    screen->clipboardWatcherButton()->click();
    processEvents();
    ASSERT_TRUE(profile->state().desktopSetting);
    EXPECT_TRUE(profile->state().desktopSetting->enableCardFloatWindowClipboardWatcher);
    EXPECT_EQ(screen->clipboardWatcherButton()->glyph(), QStringLiteral("clipboard_on"));
}

TEST_F(CardFloatWindowTest, ResizingAndMovingAreRememberedWithoutTheServer)
{
    open();
    windowManager->setSize(QSize(420, 380));
    windowManager->setPosition(QPoint(30, 40));
    awaitTask(profile->drain());

    EXPECT_EQ(profile->state().cardFloatWindowWidth, 420);
    EXPECT_EQ(profile->state().cardFloatWindowHeight, 380);
    ASSERT_FALSE(saveProfile->calls.isEmpty());
    EXPECT_FALSE(saveProfile->calls.last().isSyncDesktopSetting);
    EXPECT_EQ(saveProfile->calls.last().profile.cardFloatWindowWidth, 420);
    EXPECT_EQ(Global::cardFloatWindowPosition, QPointF(30, 40));
}

// Leaving the route: the next route sizes and places the window at once (here in the
// route listener, as the navigation holder does when the profile answers at once);
// the card window, still fading out, must not take that for its own size.
TEST_F(CardFloatWindowTest, LeavingTheRouteStopsHearingTheWindowBeforeTheNextGeometry)
{
    UiFactories::cardFloatScreen.set([this](QWidget *parent) -> QWidget * {
        return new CardFloatWindow(slipBox.get(), profile.get(), parent);
    });
    UiFactories::writingScreen.set(standIn("writing"));  // where the route goes, left out
    std::shared_ptr<FakeWindowManager> window = windowManager;
    RouterDelegates router(RoutePaths::cardFloat, [window](const std::optional<QString> &location) {
        if (location == RoutePaths::writing) {
            window->setSize(Global::fullWindowSize);
            window->setPosition(QPoint(5, 6));
        }
    });
    auto *host = new RouteHost(&router, &this->window());
    router.build();
    host->resize(CardFloatWindow::windowSize);
    processEvents();
    QPointer<CardFloatWindow> card = qobject_cast<CardFloatWindow *>(host->currentScreen());
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->isListeningToWindow());
    windowManager->setSize(QSize(400, 400));
    windowManager->setPosition(QPoint(10, 20));

    router.replace(RoutePaths::writing);
    awaitTask(profile->drain());
    EXPECT_EQ(profile->state().cardFloatWindowWidth, 400);
    EXPECT_EQ(profile->state().cardFloatWindowHeight, 400);
    EXPECT_EQ(Global::cardFloatWindowPosition, QPointF(10, 20));
    delete host;
}

TEST_F(CardFloatWindowTest, ZenOverTheCardOffersNoMarathonThatCouldNotRunHere)
{
    // Marathons exist, but their clock, end and result live on the writing screen.
    using MarathonCall = ScriptedUseCase<WritingMarathon, WritingMarathonParams>;
    injector.registerSingleton(
        std::make_shared<WritingMarathonBloc>(std::make_shared<MarathonCall>(), std::make_shared<MarathonCall>()));
    writing_marathon::registerFactories();
    zen_mode::registerFactories();
    open();
    write(QStringLiteral("an idea"));
    press(Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier);
    auto *zen = qobject_cast<ZenModePanel *>(OverlayHost::installed()->topDialog());
    ASSERT_NE(zen, nullptr);
    EXPECT_EQ(zen->editor()->getContent(), QStringLiteral("an idea"));
    EXPECT_EQ(zen->findChild<QWidget *>(QStringLiteral("zenMarathonButton")), nullptr);
    EXPECT_NE(zen->flowButton(), nullptr);
}

} // namespace
