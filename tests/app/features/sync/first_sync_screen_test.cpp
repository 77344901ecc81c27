/*
 * Clicks through the first sync screen over scripted use cases and checks its toasts, busy state,
 * navigation and sign-out. A press goes from the screen to SyncCubit or AuthenticationBloc, whose
 * use cases record the call. The outcome comes back as the scripted answer or as an event that the
 * test adds to firstEvents. Waits, such as a toast's display time, are moved on by advancing
 * delay. SetUp has to load the profile before it builds the bloc and the screen, which share the
 * same user.
 */
#include "app/core/di/ui_factories.h"
#include "app/core/theme/default_theme.h"
#include "app/core/theme/theme_application.h"
#include "app/features/auth/bloc/authentication_bloc.h"
#include "app/features/auth/widgets/compact_screen_box.h"
#include "app/features/profile/bloc/profile_cubit.h"
#include "app/features/sync/pages/first_sync_screen.h"
#include "app/widgets/button/loading_elevated_button.h"
#include "app/widgets/form/styled_toggle_field.h"
#include "app/widgets/overlay/overlay_host.h"
#include "app/widgets/overlay/styled_toast.h"
#include "app/l10n/velu_localizations.h"
#include "support/async.h"
#include "support/ui/plain_text_checks.h"
#include "support/ui/ui_fixture.h"
#include "sync_test_support.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

// The rig is a base class, so its use cases and streams are built before this class's own members;
// the initialiser of sync relies on that when it calls make().
class FirstSyncScreenTest : public UiFixture, protected SyncCubitRig {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        injector.registerSingleton(profile); // the window's title bar reads it too
        // The scaffold asks the router where the window is.
        UiFactories::currentLocation.set([] { return QStringLiteral("/first-sync"); });
        overlayHost();
        Profile p;
        p.user.id = QStringLiteral("u1");
        // The tags in the name are there for the plain-text test: with a name free of markup, a
        // rich-text label would pass as well.
        p.user.username = QStringLiteral("<b>ada</b>");
        getProfile->setDefault(DataResponse<Profile>::ok(p));
        // Awaited to its end, so the user is known before the screen exists; the first sync is
        // later expected to carry the id u1.
        awaitTask(profile->getProfile());
        User u = p.user;
        // Given a user here, the bloc counts as signed in from the start: the offline row of
        // LogoutOutcomes expects authenticated without any login.
        auth = std::make_unique<AuthenticationBloc>(logoutUseCase, std::make_shared<ScriptedUseCase<User, LoginParams>>(),
                                                    std::make_shared<ScriptedUseCase<bool>>(),
                                                    std::make_shared<ScriptedUseCase<bool, DeleteAccountParams>>(), u);
        // The screen gets plain pointers to the holders, which stay owned by this fixture. Its
        // navigation callback only notes the path, so no real route is needed.
        screen = std::make_unique<FirstSyncScreen>(&window(), sync.get(), auth.get(), profile.get(),
                                                   [this](const QString &path) { navigations << path; });
        screen->resize(FirstSyncScreen::windowSize);
        screen->show();
        processEvents();
    }

    void TearDown() override
    {
        // The screen points to the window and the holders, so it goes first, before the base
        // teardown and before the members are destroyed.
        screen.reset();
        // The location is a static that would outlive this test, and with it the lambda set in
        // SetUp, so it is emptied here.
        UiFactories::currentLocation.set({});
        UiFixture::TearDown();
    }

    // An empty string stands for no toast, or for a current one that is not a StyledToast, so a
    // test can compare with QString() to say that nothing is shown.
    QString toast() const
    {
        auto *t = qobject_cast<StyledToast *>(OverlayHost::installed()->currentToast());
        return t ? t->message() : QString();
    }

    // A real mouse click, so the button's own handling of a press while busy is tested too. The
    // events are processed afterwards to let the started work run before the checks.
    void pressStart()
    {
        QTest::mouseClick(screen->startButton(), Qt::LeftButton);
        processEvents();
    }

    void pressLogout()
    {
        QTest::mouseClick(screen->logoutButton(), Qt::LeftButton);
        processEvents();
    }

    std::shared_ptr<ScriptedUseCase<Profile>> getProfile = std::make_shared<ScriptedUseCase<Profile>>();
    std::shared_ptr<ProfileCubit> profile = std::make_shared<ProfileCubit>(
        getProfile, std::make_shared<ScriptedUseCase<void, ProfileParams>>(),
        std::make_shared<ScriptedUseCase<ImageQuota, QString>>());
    // Signing out succeeds by default; a test that needs another outcome queues an answer or an
    // exception for the next call.
    std::shared_ptr<ScriptedUseCase<bool>> logoutUseCase =
        std::make_shared<ScriptedUseCase<bool>>(DataResponse<bool>::ok(true));
    std::unique_ptr<SyncCubit> sync = make();
    std::unique_ptr<AuthenticationBloc> auth;
    // Declared after the holders it points to, so that it is also destroyed before them, members
    // being destroyed in reverse order.
    std::unique_ptr<FirstSyncScreen> screen;
    QStringList navigations;
};

TEST_F(FirstSyncScreenTest, ShowsTheUserAsPlainTextWithinTheCompactSize)
{
    EXPECT_EQ(FirstSyncScreen::windowSize, QSize(400, 520));
    auto *box = screen->findChild<CompactScreenBox *>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->maximumSize(), QSize(400, 520));
    auto *welcome = screen->findChild<QLabel *>(QStringLiteral("welcomeLine"));
    EXPECT_EQ(welcome->textFormat(), Qt::PlainText);
    // Only the end is compared, because the words before the name come from the translation.
    EXPECT_TRUE(welcome->text().endsWith(QStringLiteral("<b>ada</b>")));
    expectDrawnLiterally(welcome, welcome->text());
}

TEST_F(FirstSyncScreenTest, TheStartButtonIsMintInEitherLook)
{
    // Never grey on the grey box of the dark look.
    for (bool dark : {false, true}) {
        applyTheme(dark ? DefaultTheme().darkTheme() : DefaultTheme().lightTheme());
        // A new screen for each look, built after the theme is applied, so that no colour can be
        // left over from the look before.
        auto shown = std::make_unique<FirstSyncScreen>(&window(), sync.get(), auth.get(), profile.get(),
                                                       [](const QString &) {});
        shown->resize(FirstSyncScreen::windowSize);
        shown->show();
        processEvents();
        const QImage shot = shown->startButton()->grab().toImage();
        // The sample is taken near the left edge at half height, to hit the fill and not the
        // label: an image 40 pixels high is read at (12, 20). Comparing rgb() looks at 8-bit
        // channels, where comparing QColor objects would also compare their colour spec.
        EXPECT_EQ(shot.pixelColor(12, shot.height() / 2).rgb(), currentTokens().accentFill.rgb()) << dark;
    }
    // The loop ends in the dark look, and the theme is not tied to a screen, so the light one is
    // put back for the tests that follow.
    applyTheme(DefaultTheme().lightTheme());
}

TEST_F(FirstSyncScreenTest, OfflineStartIsRefusedAndLeavesTheScreenReady)
{
    connectivity->setConnected(false);
    pressStart();
    EXPECT_EQ(toast(), VeluLocalizations().deviceOffline());
    // The refusal comes before the use case: no call is recorded at all, not even a failed one.
    EXPECT_TRUE(first->calls.isEmpty());
    EXPECT_FALSE(screen->startButton()->isBusy());
    EXPECT_FALSE(screen->isBusy());
}

TEST_F(FirstSyncScreenTest, TheChosenContentsGoToTheFirstSync)
{
    SegmentedControl *choice = screen->initialTypeField()->control();
    // Segments count from 0, so this is the second choice. Left untouched, the field gives
    // isFullData false, as the error test below checks.
    QTest::mouseClick(choice, Qt::LeftButton, {}, choice->segmentRect(1).center());
    EXPECT_EQ(screen->initialType(), 1);
    pressStart();
    ASSERT_EQ(first->calls.size(), 1);
    EXPECT_TRUE(first->calls[0].isFullData);
    EXPECT_EQ(first->calls[0].userId, QStringLiteral("u1"));
    // No closing event was added to firstEvents, so the first sync still counts as running.
    EXPECT_TRUE(screen->startButton()->isBusy());
    pressStart(); // busy: one first sync at a time
    EXPECT_EQ(first->calls.size(), 1);
}

TEST_F(FirstSyncScreenTest, AnErrorStopsTheButtonAndAllowsSigningOutAgain)
{
    pressStart();
    ASSERT_EQ(first->calls.size(), 1);
    EXPECT_FALSE(first->calls[0].isFullData);
    pressLogout(); // refused while the first sync runs
    EXPECT_TRUE(logoutUseCase->calls.isEmpty());

    // Here the event alone reports the failure; the use case was not told to fail.
    firstEvents.add({SyncStatus::error});
    processEvents();
    EXPECT_EQ(toast(), VeluLocalizations().syncError());
    EXPECT_FALSE(screen->startButton()->isBusy());
    EXPECT_FALSE(screen->isBusy());

    pressLogout();
    EXPECT_EQ(logoutUseCase->calls.size(), 1);
    // Signing out also stops the synchronisation. The count covers the whole test, so the refused
    // press above did not stop it either.
    EXPECT_EQ(stop->calls.size(), 1);
    EXPECT_EQ(auth->state().status, AuthenticationStatus::unauthenticated);
}

// A retried start that fails again (the channel still down) or fails without an
// event (no user known) frees the screen each time.
TEST_F(FirstSyncScreenTest, EveryFailedStartFreesTheButtonAndSigningOut)
{
    // One failure reported twice: as an error event sent from inside the call, and as the failed
    // answer of that call. The screen may show only one toast for the two.
    const auto connectFails = [this] {
        first->onCall = [this](const SyncParams &) { firstEvents.add({SyncStatus::error}); };
        first->queue(DataResponse<void>::fail());
    };
    // The second row repeats the first on purpose, so that an error follows an error and the
    // screen has to react although the status is the same.
    const struct {
        const char *name;
        std::function<void()> script;
    } cases[] = {
        {"connect fail", connectFails},
        {"connect fail again", connectFails},
        {"answered without an event", [this] { first->queue(DataResponse<void>::fail()); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.script();
        pressStart();
        processEvents();
        EXPECT_EQ(toast(), VeluLocalizations().syncError());
        EXPECT_FALSE(screen->startButton()->isBusy());
        EXPECT_FALSE(screen->isBusy());
        EXPECT_EQ(OverlayHost::installed()->queuedToastCount(), 0); // told once
        // Lets the toast run out, so that the next row reads its own toast and not this one.
        delay->advance(std::chrono::milliseconds(StyledToast::displayMs));
        processEvents();
        // Without this the last row would still send an error event, and a failed answer on its
        // own would not be tested.
        first->onCall = nullptr;
    }
    // Three rows, three calls: no press was lost to a button that had stayed busy.
    EXPECT_EQ(first->calls.size(), 3);
    pressLogout();
    EXPECT_EQ(logoutUseCase->calls.size(), 1);
    EXPECT_EQ(auth->state().status, AuthenticationStatus::unauthenticated);
}

TEST_F(FirstSyncScreenTest, LogoutOutcomes)
{
    // The rows share one screen and one bloc, so their order counts: the signed-out row ends the
    // session and has to be last. An empty script leaves the default answer, a successful logout.
    const struct {
        const char *name;
        bool online;
        std::function<void(ScriptedUseCase<bool> &)> script;
        qsizetype logoutCalls;
        AuthenticationStatus status;
        QString toast;
    } cases[] = {
        {"offline", false, [](auto &) {}, 0, AuthenticationStatus::authenticated, VeluLocalizations().deviceOffline()},
        {"refused", true, [](auto &l) { l.queue(DataResponse<bool>::fail()); }, 1, AuthenticationStatus::authenticated,
         VeluLocalizations().logoutFail()},
        {"throws", true, [](auto &l) { l.throwNext(std::runtime_error("socket closed")); }, 1,
         AuthenticationStatus::authenticated, VeluLocalizations().logoutFail()},
        {"signed out", true, [](auto &) {}, 1, AuthenticationStatus::unauthenticated, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared so that logoutCalls counts the calls of this row alone.
        logoutUseCase->calls.clear();
        connectivity->setConnected(c.online);
        c.script(*logoutUseCase);
        pressLogout();
        EXPECT_EQ(logoutUseCase->calls.size(), c.logoutCalls);
        EXPECT_EQ(auth->state().status, c.status);
        EXPECT_EQ(toast(), c.toast);
        EXPECT_FALSE(screen->isBusy());
        // The toast has to be gone before the next row; the last one expects none, and would
        // otherwise read the message of the row before.
        delay->advance(std::chrono::milliseconds(StyledToast::displayMs));
        processEvents();
    }
}

TEST_F(FirstSyncScreenTest, SuccessMovesOnToWritingThreeSecondsLater)
{
    pressStart();
    firstEvents.add({SyncStatus::firstSyncFinished});
    processEvents();
    // One millisecond short of the three seconds: neither the navigation nor the toast may come
    // yet. The single millisecond added below makes 3000.
    delay->advance(std::chrono::milliseconds(2999));
    EXPECT_TRUE(navigations.isEmpty());
    EXPECT_EQ(toast(), QString());
    delay->advance(std::chrono::milliseconds(1));
    processEvents();
    // Comparing the whole list also shows that the screen moved on just once.
    EXPECT_EQ(navigations, QStringList{QStringLiteral("/writing")});
    EXPECT_EQ(toast(), VeluLocalizations().firstSyncFinished());
}

// Pages whose unsent text stayed while the server's went to their history: said after
// the success, once.
TEST_F(FirstSyncScreenTest, PagesThatKeptTheServersTextApartAreSaidAfterTheSuccess)
{
    pressStart();
    firstEvents.add({.status = SyncStatus::firstSyncFinished, .failure = nullptr, .keptVersions = 2});
    processEvents();
    delay->advance(std::chrono::milliseconds(3000));
    processEvents();
    EXPECT_EQ(toast(), VeluLocalizations().firstSyncFinished());
    // The second message waits for its turn: it shows only after the success toast has had its
    // full display time.
    delay->advance(std::chrono::milliseconds(StyledToast::displayMs));
    processEvents();
    EXPECT_EQ(toast(), VeluLocalizations().pageChangedElsewhere());
}

} // namespace
