// The quick-capture window on a real X server: the Ctrl+Alt+X key grab of the whole
// program opens it, hides it and shows it again with the draft kept; and its pictures
// in both looks and both languages, written to <build>/screenshots/.
#include "x11_input.h"
#include "app/app/desktop_app.h"
#include "app/app/desktop_window.h"
#include "app/app/screen_registry.h"
#include "app/app/shell_fixture.h"
#include "app/core/global/global.h"
#include "app/core/platform/platform_layers.h"
#include "app/core/platform/system_hot_key.h"
#include "app/core/platform/window_manager.h"
#include "app/core/routes/route_host.h"
#include "app/core/routes/route_table.h"
#include "app/core/routes/router_delegates.h"
#include "app/core/theme/default_theme.h"
#include "app/core/theme/theme_application.h"
#include "app/features/auth/bloc/authentication_bloc.h"
#include "app/features/editor/rozedizeru/rozedizeru.h"
#include "app/features/editor/rozedizeru/rozedizeru_body.h"
#include "app/features/editor/rozedizeru/rozedizeru_text_field.h"
#include "app/features/profile/bloc/profile_cubit.h"
#include "app/features/slip_box/bloc/slip_box_cubit.h"
#include "app/features/slip_box/pages/card_float_window.h"
#include "app/l10n/intl.h"
#include "app/l10n/velu_localizations.h"
#include "app/features/slip_box/widgets/card_float_title_dialog.h"
#include "app/widgets/button/loading_elevated_button.h"
#include "app/widgets/form/form.h"
#include "app/widgets/form/styled_text_field.h"
#include "app/widgets/overlay/overlay_host.h"
#include "domain/usecases/slip_box/get_temporary_card_usecase.h"
#include "domain/usecases/slip_box/save_temporary_card_usecase.h"
#include "fakes/fake_card_reposity.h"
#include "fakes/fake_credential_store.h"
#include "fakes/fake_file_dialogs.h"
#include "fakes/fake_preferences_store.h"
#include "fakes/ui/scripted_use_case.h"
#include "support/async.h"
#include "support/ui/ui_fixture.h"
#include "screenshot_fixture.h"

#include <QDeadlineTimer>
#include <QLineEdit>

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

namespace {


// Drives the quick-capture window in two ways. CardFloatHotKey boots the whole program, signs a
// user in and sends key presses through xdotool, so the path runs from the X server through the
// key grab to the CardFloatWindow that the route host shows. CardFloatShot instead builds a
// CardFloatWindow by hand in a plain frame, over scripted use cases, and checks geometry and
// pixels next to the pictures it saves. Both change process-wide state (the UiFactories, the
// injector, the look, Global::isOnline), which has to be put back for the tests that follow.
class CardFloatHotKey : public UiFixture {
protected:
    void TearDown() override
    {
        // Null when the test was skipped before it made the grab, since TearDown runs after a skip
        // as well.
        if (x11HotKey)
            x11HotKey->unregisterAll();
        // The factories are static and outlive the fixture, so a screen builder left in them would
        // still be there for the next test.
        for (auto *factory : {&UiFactories::loginScreen, &UiFactories::firstSyncScreen, &UiFactories::writingScreen,
                              &UiFactories::cardFloatScreen})
            factory->set({});
        UiFixture::TearDown();
    }
    // The data folder of the booted program. It is a member, so it is deleted only after the
    // test's local DesktopApp and TearDown are done with it.
    QTemporaryDir folder;
    // Held here as well as in the PlatformLayers so that TearDown can release the key grab even
    // when an ASSERT leaves the test early.
    std::shared_ptr<X11SystemHotKey> x11HotKey;
};

TEST_F(CardFloatHotKey, CtrlAltXOpensTheCardWindowAndTogglesItKeepingTheDraft)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs the xcb platform";
    x11HotKey = X11SystemHotKey::create();
    ASSERT_NE(x11HotKey, nullptr);
    // Works on a copy of the installed layers, so only the window manager and the hot key become
    // real and the others stay as the fixture set them. They are installed before Bootstrap::init
    // and app.start(), so the program starts with them.
    PlatformLayers layers = PlatformLayers::get();
    layers.windowManager = std::make_shared<QtWindowManager>();
    layers.hotKey = x11HotKey;
    PlatformLayers::install(layers);
    // The program runs offline, and the API address below is a loopback port, so a request made
    // all the same does not leave the machine.
    connectivity->setConnected(false);
    awaitTask(Bootstrap::init(BootstrapEnvironment{
        .dataPath = folder.path(),
        .credentials = std::make_shared<FakeCredentialStore>(),
        .preferences = std::make_shared<FakePreferencesStore>(),
        .apiBaseUrl = QStringLiteral("http://127.0.0.1:1"),
        .fileDialogs = std::make_shared<FakeFileDialogs>(),
    }));
    registerScreens();
    DesktopApp app;
    awaitTask(app.start());
    User user;
    user.id = QStringLiteral("5f0c1e2d3b4a59687a6b5c4d");
    user.username = QStringLiteral("ada");
    // Waits until the bloc has handled the sign-in before the route changes; the check of
    // currentPath() below then shows that the writing route was accepted and not exchanged for
    // another.
    awaitTask(injector.get<AuthenticationBloc>().addAndWait(AuthenticationUserChanged{user}));
    RouterDelegates &router = injector.get<RouterDelegates>();
    router.replace(RoutePaths::writing);
    ASSERT_EQ(router.currentPath(), RoutePaths::writing);
    // Looks the screen up anew on each call, because the route host's current screen changes
    // during the test. It gives null when there is no host or another screen is current, so wait
    // conditions can call it at any time.
    const auto cardWindow = [&app]() -> CardFloatWindow * {
        auto *host = app.window()->findChild<RouteHost *>();
        return host ? qobject_cast<CardFloatWindow *>(host->currentScreen()) : nullptr;
    };
    const QStringList hotKey{QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+alt+x")};

    ASSERT_TRUE(xdotool(hotKey));
    ASSERT_TRUE(waitFor([&] { return cardWindow() && cardWindow()->editor() && app.window()->isVisible(); }));
    EXPECT_EQ(router.currentPath(), RoutePaths::cardFloat);
    // Waited for and not read at once: a resize on X11 is a request whose result arrives later as
    // an event.
    EXPECT_TRUE(waitFor([&] { return app.window()->size() == CardFloatWindow::windowSize; }))
        << app.window()->size().width() << "x" << app.window()->size().height();
    // A QPointer turns null when its object is destroyed, which is how the checks at the end tell
    // a kept window from a rebuilt one.
    QPointer<CardFloatWindow> opened = cardWindow();
    opened->editor()->setContent(QStringLiteral("caught on the way"));

    // Again: hidden (our tray icon shows, as a close to the tray leaves it), the window and
    // its draft kept; and once more: shown as it was.
    tray->setIcon(QStringLiteral("assets/imgs/try_icon.png"));
    ASSERT_TRUE(xdotool(hotKey));
    ASSERT_TRUE(waitFor([&] { return !app.window()->isVisible(); }));
    ASSERT_TRUE(xdotool(hotKey));
    ASSERT_TRUE(waitFor([&] { return app.window()->isVisible(); }));
    EXPECT_EQ(cardWindow(), opened.data());
    // Needed besides the comparison above: with the window destroyed and no card screen current,
    // both sides there would be null and equal.
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->editor()->getContent(), QStringLiteral("caught on the way"));
}

// The card window alone in a window of its size, with a draft and a chosen title.
class CardFloatShot : public UiFixture, public ::testing::WithParamInterface<std::tuple<const char *, bool>> {
protected:
    // The order matters: the profile is loaded into the cubit before the cubit is registered and
    // before a test builds the window, so the window finds user u1 and the settings from its first
    // moment.
    void SetUp() override
    {
        UiFixture::SetUp();
        Profile p;
        p.user.id = QStringLiteral("u1");
        p.user.username = QStringLiteral("ada");
        p.desktopSetting = DesktopSetting();
        p.desktopSetting->enableCardFloatWindowClipboardWatcher = true;
        getProfile->setDefault(DataResponse<Profile>::ok(p));
        awaitTask(profile->getProfile());
        injector.registerSingleton(profile);
        registerScreens();
        // The test opens no route, so the current location is supplied by hand.
        UiFactories::currentLocation.set([] { return RoutePaths::cardFloat; });
        Card kept;
        kept.author = User{.id = QStringLiteral("u1")};
        kept.content = QStringLiteral("读书笔记：#卡片 写下此刻的想法。\n\nA thought caught on the way, **bold** and ~~struck~~.");
        // Filed under u1, the same id as the user of the profile above, so that the draft belongs
        // to the signed-in user.
        cards->temporaryCards.insert(QStringLiteral("u1"), kept);
    }

    void TearDown() override
    {
        UiFactories::currentLocation.set({});
        resetScreenshotLook();
        UiFixture::TearDown();
    }

    // Members are initialised in the order they are declared, so getProfile has to stand before
    // profile, and cards and createCard before slipBox, whose initialisers use them.
    std::shared_ptr<ScriptedUseCase<Profile>> getProfile = std::make_shared<ScriptedUseCase<Profile>>();
    std::shared_ptr<ProfileCubit> profile = std::make_shared<ProfileCubit>(
        getProfile, std::make_shared<ScriptedUseCase<void, ProfileParams>>(),
        std::make_shared<ScriptedUseCase<ImageQuota, QString>>());
    // Shared by the use cases that load and save a draft, so both work on the same stored cards.
    std::shared_ptr<FakeCardReposity> cards = std::make_shared<FakeCardReposity>();
    // A send answers with the card as made.
    std::shared_ptr<ScriptedUseCase<Card, CardParams>> createCard = std::make_shared<ScriptedUseCase<Card, CardParams>>(
        DataResponse<Card>::ok(Card{.id = QStringLiteral("c1")}));
    std::shared_ptr<SlipBoxCubit> slipBox = std::make_shared<SlipBoxCubit>(
        createCard, std::make_shared<GetTemporaryCardUseCase>(cards),
        std::make_shared<SaveTemporaryCardUseCase>(cards), std::make_shared<ScriptedUseCase<Card, CardParams>>());
};

TEST_P(CardFloatShot, TheWindowWithADraft)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs the xcb platform";
    const auto [language, dark] = GetParam();
    applyScreenshotLook(language, dark);
    QWidget frame;
    frame.setWindowFlag(Qt::FramelessWindowHint);
    frame.resize(CardFloatWindow::windowSize);
    // The frame owns the screen and deletes it at the end of the test. The two cubits belong to
    // the fixture, which outlives the frame, so the raw pointers stay valid.
    auto *screen = new CardFloatWindow(slipBox.get(), profile.get(), &frame);
    screen->resize(CardFloatWindow::windowSize);
    frame.show();
    // The editor may come later than the window, and the checks below dereference it.
    ASSERT_TRUE(waitFor([&] { return screen->editor() != nullptr; }));
    QTest::qWait(120);

    const QString file = screenshotFile(QStringLiteral("card_float_window"), language, dark);
    saveScreenshot(frame.grab().toImage(), file);
    expectPictureLooksRight(&frame, file);
    // The add button and the editor lie whole inside the window.
    const QRect button(screen->addButton()->mapTo(&frame, QPoint(0, 0)), screen->addButton()->size());
    EXPECT_TRUE(frame.rect().contains(button)) << file.toStdString();
    QWidget *text = screen->editor()->editor();
    EXPECT_TRUE(frame.rect().contains(QRect(text->mapTo(&frame, QPoint(0, 0)), text->size())));

    // A text long enough to scroll to its end, with no title chosen and then with one:
    // either way the scrolled text is cut clear below the title bar, not under it (8 px
    // below its edge the cut line read as text slipping under the bar's icons).
    constexpr int clearOfTheBar = 12;
    QString longText;
    for (int i = 1; i <= 30; ++i)
        longText += QStringLiteral("Line %1 of a long thought 长长的想法\n").arg(i);
    // The field and the title bar are looked up once and used for both scrolled pictures, so the
    // window has to keep the same widgets when its content or title changes.
    RozedizeruTextField *field = screen->editor()->editor()->textField();
    QWidget *titleBar = screen->findChild<QWidget *>(QStringLiteral("windowTitleBar"));
    ASSERT_NE(titleBar, nullptr);
    // Sets the long text afresh, moves the caret to its end so that the view scrolls there, saves
    // the picture and measures the gap below the title bar. It returns the file name for the
    // messages of the caller's own checks.
    const auto scrolledToTheEnd = [&](const char *what) {
        screen->editor()->setContent(longText);
        field->moveCursor(QTextCursor::End);
        field->ensureCursorVisible();
        QTest::qWait(80);
        const QString picture = screenshotFile(QString::fromLatin1(what), language, dark);
        saveScreenshot(frame.grab().toImage(), picture);
        expectPictureLooksRight(&frame, picture);
        // Proves that the text overflowed and did scroll; on unscrolled text the gap check below
        // would say nothing.
        EXPECT_GT(field->verticalScrollBar()->value(), 0) << picture.toStdString();
        const int viewportTop = field->viewport()->mapTo(&frame, QPoint(0, 0)).y();
        // Both heights are in the frame's coordinates. With a bar 40 px high at the very top, the
        // viewport has to start at y = 52 or lower; a gap of 8 px would put it at 48 and fail.
        EXPECT_GE(viewportTop, titleBar->mapTo(&frame, QPoint(0, titleBar->height())).y() + clearOfTheBar)
            << picture.toStdString();
        return picture;
    };
    ASSERT_NE(screen->chosenTitleNote(), nullptr);
    const QString untitled = scrolledToTheEnd("card_float_window_scrolled_untitled");
    EXPECT_FALSE(screen->chosenTitleNote()->isVisible()) << untitled.toStdString();

    // Added when the frame is already visible, so it needs its own show(), and without a layout it
    // needs its geometry set by hand. The title dialog and later the toast are both expected on
    // this host.
    auto *overlay = new OverlayHost(&frame);
    overlay->setGeometry(frame.rect());
    overlay->show();
    screen->showTitleDialog();
    QTest::qWait(50);
    auto *dialog = qobject_cast<CardFloatTitleDialog *>(overlay->topDialog());
    ASSERT_NE(dialog, nullptr);
    auto *titleField = dynamic_cast<StyledTextField *>(dialog->form()->field(QStringLiteral("title")));
    ASSERT_NE(titleField, nullptr);
    titleField->lineEdit()->setText(QStringLiteral("Reading list 读书"));
    dialog->save();
    // The dialog has to be gone before the next picture, or it would cover the text.
    ASSERT_TRUE(waitFor([&] { return overlay->dialogCount() == 0; }));
    const QString scrolled = scrolledToTheEnd("card_float_window_scrolled");
    EXPECT_TRUE(screen->chosenTitleNote()->isVisible()) << scrolled.toStdString();
    EXPECT_EQ(screen->shownChosenTitle(), QStringLiteral("Reading list 读书"));

    // The note after a card went: whole inside the window, clear of its edge.
    const bool wasOnline = Global::isOnline;
    // The card is sent as if online, while createCard answers from its script with card c1, so no
    // service is needed.
    Global::isOnline = true;
    screen->addCard();
    QWidget *snack = nullptr;
    // The assignment inside the condition keeps the toast that ended the wait, so snack is not
    // null below.
    ASSERT_TRUE(waitFor([&] { return (snack = overlay->currentToast()) != nullptr; }));
    QTest::qWait(80);
    const QString added = screenshotFile(QStringLiteral("card_float_window_added"), language, dark);
    const QImage addedShot = frame.grab().toImage();
    saveScreenshot(addedShot, added);
    expectPictureLooksRight(&frame, added);
    const QRect note(snack->mapTo(&frame, QPoint(0, 0)), snack->size());
    EXPECT_TRUE(frame.rect().contains(note)) << added.toStdString();
    // Its box ends above the window's bottom edge: the last rows are the window's own.
    const QColor box = currentTokens().snackBarBackground;
    // Samples the second row from the bottom, in the column of the toast's centre: in a frame 400
    // px high that is y = 398. A box reaching down to the edge would show its own colour there.
    // Widget coordinates serve as image pixels, which fits a device pixel ratio of 1.
    const QColor atEdge = addedShot.pixelColor(note.center().x(), frame.height() - 2);
    EXPECT_NE(atEdge.rgb(), box.rgb()) << added.toStdString();
    // The title went with the card that was sent, so its note is hidden again.
    EXPECT_FALSE(screen->chosenTitleNote()->isVisible());
    Global::isOnline = wasOnline;
}

// Each pair of language and darkness runs as a test of its own, with a new fixture.
INSTANTIATE_TEST_SUITE_P(Looks, CardFloatShot, screenshotLooks());

} // namespace
