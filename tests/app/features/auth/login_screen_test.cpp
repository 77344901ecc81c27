/*
 * Drives the login screen through its widgets and reads the outcome from the scripted login use
 * case, the bloc and the toast on show. SetUp registers the profile cubit, sets the location and
 * loads an empty profile; a test that needs other profile data loads it before makeScreen. Sign-in
 * results come out in steps: events are processed, the fixture's delay is moved 300 ms, and events
 * are processed again. The later tests measure geometry and pixels, check the web links, and pin
 * the typewriter title's frames to exact times.
 */
#include "app/core/di/ui_factories.h"
#include "app/core/theme/default_theme.h"
#include "app/core/theme/theme_application.h"
#include "app/features/auth/bloc/authentication_bloc.h"
#include "app/features/auth/pages/login_screen.h"
#include "app/features/auth/widgets/typewriter_title.h"
#include "app/features/profile/bloc/profile_cubit.h"
#include "app/widgets/button/loading_elevated_button.h"
#include "app/widgets/form/form.h"
#include "app/widgets/form/form_text_field.h"
#include "app/widgets/overlay/overlay_host.h"
#include "app/widgets/overlay/styled_toast.h"
#include "core/utils/build_config.h"
#include "core/utils/errors.h"
#include "fakes/ui/scripted_use_case.h"
#include "app/l10n/intl.h"
#include "app/l10n/locale.h"
#include "app/l10n/velu_localizations.h"
#include "support/async.h"
#include "core/platform/credential_store.h"
#include "support/ui/ui_fixture.h"

#include <QLineEdit>
#include <QMap>
#include <QTest>
#include <QToolButton>

namespace {

constexpr qint64 hourMs = 60LL * 60 * 1000;
constexpr qint64 dayMs = 24 * hourMs;

User adaUser()
{
    User u;
    u.id = QStringLiteral("u1");
    u.username = QStringLiteral("ada");
    return u;
}

class LoginScreenTest : public UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        injector.registerSingleton(profile); // the window's title bar reads it too
        // The scaffold asks the router where the window is.
        UiFactories::currentLocation.set([] { return QStringLiteral("/login"); });
        overlayHost();
        useProfile(Profile());
    }

    void TearDown() override
    {
        // The location function is not tied to the fixture's lifetime, so it is cleared here
        // rather than left for the next test.
        UiFactories::currentLocation.set({});
        UiFixture::TearDown();
    }

    // The cubit takes its profile from the use case's default answer, so the answer is set first
    // and the load awaited; a screen made afterwards starts from it.
    void useProfile(Profile p)
    {
        getProfile->setDefault(DataResponse<Profile>::ok(std::move(p)));
        awaitTask(profile->getProfile());
    }

    // The screen is a child of window() but owned by the returned pointer. Qt takes a deleted
    // child off its parent's list, so the screen has to go before the window does.
    std::unique_ptr<LoginScreen> makeScreen()
    {
        auto s = std::make_unique<LoginScreen>(&window(), auth.get(), profile.get());
        s->resize(LoginScreen::windowSize);
        s->show();
        return s;
    }

    // The name must be that of a text field in the form, because the cast's result is used at
    // once.
    static QLineEdit *edit(LoginScreen &s, const char *name)
    {
        return dynamic_cast<FormTextField *>(s.form()->field(QString::fromLatin1(name)))->lineEdit();
    }

    // Gives the message of the toast on show, then one "(queued)" for each toast waiting behind
    // it. Comparing with a one-element list therefore also proves that no second toast is waiting.
    QStringList toasts() const
    {
        QStringList out;
        if (auto *t = qobject_cast<StyledToast *>(OverlayHost::installed()->currentToast()))
            out << t->message();
        for (int i = 0; i < OverlayHost::installed()->queuedToastCount(); ++i)
            out << QStringLiteral("(queued)");
        return out;
    }

    std::shared_ptr<ScriptedUseCase<Profile>> getProfile = std::make_shared<ScriptedUseCase<Profile>>();
    std::shared_ptr<ProfileCubit> profile = std::make_shared<ProfileCubit>(
        getProfile, std::make_shared<ScriptedUseCase<void, ProfileParams>>(),
        std::make_shared<ScriptedUseCase<ImageQuota, QString>>());
    // Signing in succeeds as ada unless a test queues another answer or a throw.
    std::shared_ptr<ScriptedUseCase<User, LoginParams>> login =
        std::make_shared<ScriptedUseCase<User, LoginParams>>(DataResponse<User>::ok(adaUser()));
    std::unique_ptr<AuthenticationBloc> auth = std::make_unique<AuthenticationBloc>(
        std::make_shared<ScriptedUseCase<bool>>(), login, std::make_shared<ScriptedUseCase<bool>>(),
        std::make_shared<ScriptedUseCase<bool, DeleteAccountParams>>());
};

TEST_F(LoginScreenTest, RememberedPasswordIsOfferedForFourteenWholeDays)
{
    // Age is counted in whole days and 14 is the last that passes: 14 days 23 hours and 15 days
    // less 1 ms both count as 14, while 15 days exactly counts as 15 and leaves the password
    // empty.
    const struct {
        const char *name;
        bool remember;
        // How long before now the last login was; a negative value puts it in the future, and no
        // value leaves the profile's default.
        std::optional<qint64> lastLoginAgoMs;
        bool filled;
    } cases[] = {
        {"14 days 23 hours ago", true, 14 * dayMs + 23 * hourMs, true},
        {"just under 15 days", true, 15 * dayMs - 1, true},
        {"15 days ago", true, 15 * dayMs, false},
        {"in the future (clock moved back)", true, -3 * dayMs, true},
        {"never signed in", true, std::nullopt, false},
        {"not remembered", false, hourMs, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Profile p;
        p.lastLoginName = QStringLiteral("ada@example.org");
        p.rememberPassword = c.remember;
        p.localPassword = QStringLiteral("s3cret");
        if (c.lastLoginAgoMs)
            p.lastLogined = clock->now().addMilliseconds(-*c.lastLoginAgoMs);
        // The profile must be loaded before the screen is made, since the fields are expected to
        // be filled from the start.
        useProfile(p);
        auto screen = makeScreen();
        // The login name is offered in each case, even where the password is withheld.
        EXPECT_EQ(edit(*screen, "username")->text(), QStringLiteral("ada@example.org"));
        EXPECT_EQ(edit(*screen, "password")->text(), c.filled ? QStringLiteral("s3cret") : QString());
        EXPECT_EQ(screen->form()->currentValue(QStringLiteral("rememberPassword")).toBool(), c.remember);
    }
}

TEST_F(LoginScreenTest, EnterTwiceQuicklySignsInOnceAndTheUserReachesTheHolder)
{
    auto screen = makeScreen();
    QTest::keyClicks(edit(*screen, "username"), QStringLiteral("ada"));
    QTest::keyClicks(edit(*screen, "password"), QStringLiteral("  pw  "));
    // Holding the answer back keeps the first sign-in running while the second Enter arrives;
    // answered at once, the test could not show that the second is ignored.
    login->hold();
    QTest::keyClick(edit(*screen, "password"), Qt::Key_Return);
    QTest::keyClick(edit(*screen, "password"), Qt::Key_Return);
    processEvents();
    ASSERT_EQ(login->calls.size(), 1);
    EXPECT_EQ(login->calls[0].account, QStringLiteral("ada"));
    // The blanks around the password are part of it and must reach the use case untrimmed.
    EXPECT_EQ(login->calls[0].password, QStringLiteral("  pw  "));
    EXPECT_FALSE(login->calls[0].rememberPassword);
    EXPECT_TRUE(screen->loginButton()->isBusy());

    login->releaseAll();
    // One millisecond short of the pause, to show that the user is not handed over early; the next
    // step makes it 300.
    delay->advance(std::chrono::milliseconds(299));
    EXPECT_EQ(auth->state().status, AuthenticationStatus::unknown); // the 300 ms pause first
    delay->advance(std::chrono::milliseconds(1));
    processEvents();
    EXPECT_EQ(auth->state().status, AuthenticationStatus::authenticated);
    EXPECT_EQ(auth->state().user.id, QStringLiteral("u1"));
    EXPECT_TRUE(screen->loginButton()->isBusy()); // left running: the root object moves on
    EXPECT_TRUE(toasts().isEmpty());
}

TEST_F(LoginScreenTest, EveryFailedSignInEndsInOneToastWithTheFormUnchanged)
{
    User empty;
    const VeluLocalizations l10n;
    // Each script sets up one answer for the next login call. A success that carries no user, or
    // the empty one, has to be treated as a failure, and an unreachable credential store gets its
    // own message.
    const struct {
        const char *name;
        std::function<void(ScriptedUseCase<User, LoginParams> &)> script;
        QString toast;
    } cases[] = {
        {"refused", [](auto &l) { l.queue(DataResponse<User>::fail()); }, l10n.loginFail()},
        {"throws", [](auto &l) { l.throwNext(HttpError(QStringLiteral("connection refused"))); }, l10n.loginFail()},
        {"success without a user", [](auto &l) { l.queue(DataResponse<User>::ok()); }, l10n.loginFail()},
        {"success with the empty user", [empty](auto &l) { l.queue(DataResponse<User>::ok(empty)); }, l10n.loginFail()},
        // The password was right; the token had nowhere to be kept.
        {"the credential store cannot be reached",
         [](auto &l) { l.throwNext(CredentialStoreError(QStringLiteral("credential store: writing failed"))); },
         l10n.credentialStoreUnavailable()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto screen = makeScreen();
        QTest::keyClicks(edit(*screen, "username"), QStringLiteral("ada"));
        QTest::keyClicks(edit(*screen, "password"), QStringLiteral("wrong"));
        c.script(*login);
        QTest::mouseClick(screen->loginButton(), Qt::LeftButton);
        processEvents();
        // A failure waits out the same 300 ms pause as a success, so nothing may be shown yet.
        EXPECT_TRUE(toasts().isEmpty());
        delay->advance(std::chrono::milliseconds(300));
        processEvents();
        EXPECT_EQ(toasts(), QStringList(c.toast));
        EXPECT_FALSE(screen->loginButton()->isBusy());
        EXPECT_EQ(edit(*screen, "username")->text(), QStringLiteral("ada"));
        EXPECT_EQ(edit(*screen, "password")->text(), QStringLiteral("wrong"));
        EXPECT_EQ(auth->state().status, AuthenticationStatus::unknown);
        // Each case gets a new screen, so text typed in one does not run into the next.
        screen.reset();
        // The next case starts with no toast on screen.
        delay->advance(std::chrono::milliseconds(StyledToast::displayMs));
        processEvents();
        // A toast left over here would be taken for the next case's, so the test stops instead of
        // going on.
        ASSERT_TRUE(toasts().isEmpty());
    }
}

// A failed sign-in's toast leaves the logo and the title in sight.
TEST_F(LoginScreenTest, TheToastHidesNeitherTheLogoNorTheTitle)
{
    // Window and screen get the screen's real size, as the distances checked below depend on it.
    window().resize(LoginScreen::windowSize);
    window().show();
    auto screen = makeScreen();
    screen->setGeometry(window().rect());
    processEvents();
    // Puts a widget's rectangle into window coordinates, so that widgets with different parents
    // can be compared.
    const auto inWindow = [this](const QWidget *w) { return QRect(w->mapTo(&window(), QPoint(0, 0)), w->size()); };
    const QWidget *logo = screen->findChild<QWidget *>(QStringLiteral("loginLogo"));
    const QWidget *title = screen->findChild<TypewriterTitle *>();
    ASSERT_NE(logo, nullptr);
    ASSERT_NE(title, nullptr);
    for (const QString &message : {VeluLocalizations().loginFail(),
                                   QStringLiteral("A longer message that takes two lines or more in the toast box "
                                                  "because it does not fit the width of one")}) {
        StyledToast::fail(message);
        auto *toast = qobject_cast<StyledToast *>(OverlayHost::installed()->currentToast());
        ASSERT_NE(toast, nullptr);
        // Uses the box drawn inside the toast, moved into window coordinates, and not the toast
        // widget's own rectangle.
        const QRect box(toast->mapTo(&window(), toast->boxRect().topLeft()), toast->boxRect().size());
        // A box outside the window would overlap nothing either, so the two checks after this one
        // need it to be inside.
        EXPECT_TRUE(window().rect().contains(box));
        EXPECT_FALSE(box.intersects(inWindow(logo))) << message.toStdString();
        EXPECT_FALSE(box.intersects(inWindow(title))) << message.toStdString();
        // Lets the display time pass, so that the next message's toast becomes the current one.
        delay->advance(std::chrono::milliseconds(StyledToast::displayMs));
        processEvents();
    }
}

// The form is as wide in Chinese as in English, a long password shows every dot, and the
// failure's toast leaves the login button, the logo and the title in sight.
TEST_F(LoginScreenTest, TheFormKeepsItsWidthInEitherLanguageAndTheFailureToastClearsTheButton)
{
    window().resize(LoginScreen::windowSize);
    window().show();
    const auto inWindow = [this](const QWidget *w) { return QRect(w->mapTo(&window(), QPoint(0, 0)), w->size()); };
    QMap<QString, int> formWidths;
    for (const char *locale : {"en_US", "zh_CN"}) {
        SCOPED_TRACE(locale);
        // The language has to be loaded before the screen is made, so that its texts and layout
        // come out in that language.
        awaitTask(VeluLocalizations::load(Locale::fromName(QString::fromLatin1(locale))));
        auto screen = makeScreen();
        screen->setGeometry(window().rect());
        processEvents();
        formWidths.insert(QString::fromLatin1(locale), screen->form()->width());
        QLineEdit *password = edit(*screen, "password");
        for (const int length : {14, 16}) {
            password->setText(QString(length, QLatin1Char('p')));
            password->setCursorPosition(length);
            processEvents();
            // Every dot fits: the field need not scroll its text to show the caret.
            const int dots = password->fontMetrics().horizontalAdvance(password->displayText());
            const QMargins text = password->textMargins();
            const int room = password->contentsRect().width() - text.left() - text.right() - 4;
            EXPECT_LE(dots, room) << length;
        }
        QTest::keyClicks(edit(*screen, "username"), QStringLiteral("ada"));
        // Without this the default answer would sign ada in and no toast would come.
        login->queue(DataResponse<User>::fail());
        QTest::mouseClick(screen->loginButton(), Qt::LeftButton);
        processEvents();
        delay->advance(std::chrono::milliseconds(300));
        processEvents();
        auto *toast = qobject_cast<StyledToast *>(OverlayHost::installed()->currentToast());
        ASSERT_NE(toast, nullptr);
        const QRect box(toast->mapTo(&window(), toast->boxRect().topLeft()), toast->boxRect().size());
        EXPECT_TRUE(window().rect().contains(box));
        EXPECT_FALSE(box.intersects(inWindow(screen->loginButton())));
        EXPECT_FALSE(box.intersects(inWindow(screen->findChild<QWidget *>(QStringLiteral("loginLogo")))));
        EXPECT_FALSE(box.intersects(inWindow(screen->findChild<TypewriterTitle *>())));
        screen.reset();
        delay->advance(std::chrono::milliseconds(StyledToast::displayMs));
        processEvents();
    }
    // The login button is mint in both looks, never grey on the grey box.
    for (bool dark : {false, true}) {
        // The theme is applied before the screen is made, so the button is built and drawn with
        // these colours.
        applyTheme(dark ? DefaultTheme().darkTheme() : DefaultTheme().lightTheme());
        auto screen = makeScreen();
        processEvents();
        const QImage shot = screen->loginButton()->grab().toImage();
        // Samples one pixel, 30 from the left at half height, and expects exactly the theme's
        // accent fill there.
        EXPECT_EQ(shot.pixelColor(30, shot.height() / 2).rgb(), currentTokens().accentFill.rgb()) << dark;
    }
    // The theme outlasts this test's screens, so the light one is put back.
    applyTheme(DefaultTheme().lightTheme());
    EXPECT_EQ(formWidths.value(QStringLiteral("zh_CN")), formWidths.value(QStringLiteral("en_US")));
    // Equal widths alone could both be too narrow: the form must also fill the window but for 2 *
    // 12 + 2 = 26 pixels.
    EXPECT_GE(formWidths.value(QStringLiteral("zh_CN")), LoginScreen::windowSize.width() - 2 * 12 - 2);
    // The loop ended with zh_CN loaded; other tests compare with the texts of a default
    // VeluLocalizations.
    Intl::resetForTesting();
}

TEST_F(LoginScreenTest, EmptyFieldsSendNothing)
{
    auto screen = makeScreen();
    QTest::keyClick(edit(*screen, "password"), Qt::Key_Return);
    processEvents();
    EXPECT_TRUE(login->calls.isEmpty());
    EXPECT_FALSE(screen->loginButton()->isBusy());
    // Both fields show their error after one Enter, so checking does not stop at the first empty
    // field.
    EXPECT_EQ(screen->form()->field(QStringLiteral("username"))->errorText(), VeluLocalizations().requiredField());
    EXPECT_EQ(screen->form()->field(QStringLiteral("password"))->errorText(), VeluLocalizations().requiredField());
}

TEST_F(LoginScreenTest, LinksOpenTheWebHostOnlyForWebAddresses)
{
    // The build configuration is shared and changed in place, so the host is saved here and put
    // back at the end.
    const QString savedHost = BuildConfig::current().webHost;
    // The trailing slash is deliberate: joined with "/register" it must still give a single slash,
    // as the expected addresses show.
    BuildConfig::current().webHost = QStringLiteral("https://web.example.org/");
    auto screen = makeScreen();
    QTest::mouseClick(screen->findChild<QToolButton *>(QStringLiteral("forgotPasswordButton")), Qt::LeftButton);
    QTest::mouseClick(screen->findChild<QToolButton *>(QStringLiteral("signUpButton")), Qt::LeftButton);
    EXPECT_EQ(urlLauncher->opened, (QList<QUrl>{QUrl(QStringLiteral("https://web.example.org/forgot-password")),
                                               QUrl(QStringLiteral("https://web.example.org/register"))}));

    // A file or ftp address is a valid QUrl in itself, and so is a bare "/register" from the empty
    // host, so an invalid result means that webPage turned the host down.
    for (const char *host : {"file:///etc", "javascript:alert(1)", "ftp://web.example.org", ""}) {
        SCOPED_TRACE(host);
        BuildConfig::current().webHost = QString::fromLatin1(host);
        EXPECT_FALSE(LoginScreen::webPage(QStringLiteral("/register")).isValid());
    }
    EXPECT_TRUE(toasts().isEmpty());

    // Without a browser the page does not open, and the author is told.
    BuildConfig::current().webHost = QStringLiteral("https://web.example.org/");
    // The address is good this time and only opening it fails, which must end in a toast.
    urlLauncher->failing = true;
    QTest::mouseClick(screen->findChild<QToolButton *>(QStringLiteral("signUpButton")), Qt::LeftButton);
    EXPECT_EQ(toasts(), QStringList{VeluLocalizations().openLinkFailed()});
    BuildConfig::current().webHost = savedHost;
}

// The typing cursor stands as tall as a capital after the name: a comma there read
// as "Velumark,".
TEST_F(LoginScreenTest, TheTitlesCursorIsABarNotAComma)
{
    TypewriterTitle title(QStringLiteral("Velumark"), &window());
    title.resize(title.sizeHint());
    title.show();
    // Both pictures hold the same frame of all eight characters and differ in the cursor flag
    // alone.
    title.holdFrame({8, true});
    const QImage withCursor = title.grab().toImage();
    title.holdFrame({8, false});
    const QImage without = title.grab().toImage();
    // Where the two pictures differ is the cursor.
    int top = withCursor.height();
    // The start values are reversed, so the first differing pixel sets both ends; with no
    // difference bottom stays -1 and the ASSERT below fails.
    int bottom = -1;
    for (int y = 0; y < withCursor.height(); ++y)
        for (int x = 0; x < withCursor.width(); ++x)
            if (withCursor.pixel(x, y) != without.pixel(x, y)) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GE(bottom, 0) << "no cursor drawn";
    QFont font = title.font();
    font.setPointSizeF(18);
    const QFontMetrics m(font);
    // Image rows count downwards and the baseline is taken at the font's ascent. With an ascent of
    // 20 and capitals 14 high, the cursor must start at row 8 or above (20 - 11.2 = 8.8) and end
    // at row 21 or above.
    EXPECT_LE(top, m.ascent() - m.capHeight() * 0.8);
    EXPECT_LE(bottom, m.ascent() + 1) << "nothing below the baseline, as a comma's tail";
}

TEST(TypewriterTitleTest, FramesOfTheTwoRunsAndPauses)
{
    using F = TypewriterTitle::Frame;
    const int n = 8; // "Velumark": a run of 800 ms, then a 1 s pause
    EXPECT_EQ(TypewriterTitle::characterCount(QStringLiteral("Velumark")), 8);
    // Counts characters as a reader sees them: the e with its combining accent is one and the
    // emoji another, though the string holds four UTF-16 units.
    EXPECT_EQ(TypewriterTitle::characterCount(QStringLiteral("e\u0301\U0001F600")), 2);
    // The frames fit steps of 50 ms, rounded to the nearest. Up to step 8 the step number is the
    // count of characters; from there the cursor is on at even steps: 725 ms is 14.5, rounded to
    // step 15, so off, and 799 ms is step 16, so on. The pause from 800 to 1799 shows the full
    // text without a cursor, the second run starts at 1800, and once its own pause is over the
    // title stays complete.
    const struct {
        qint64 ms;
        F frame;
    } cases[] = {
        {0, {0, false}},     {24, {0, false}},    {25, {1, true}},    {400, {8, true}}, // step 8: all, cursor on
        {450, {8, false}},   {500, {8, true}},    {725, {8, false}},  {799, {8, true}},
        {800, {8, false}},   {1799, {8, false}},  {1800, {0, false}}, {1850, {1, true}},
        {3599, {8, false}},  {3600, {8, false}},  {60000, {8, false}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ms);
        EXPECT_EQ(TypewriterTitle::frameAt(c.ms, n), c.frame);
    }
    EXPECT_EQ(TypewriterTitle::frameAtProgress(1.0, n), (F{8, true}));  // step 16: even
    EXPECT_EQ(TypewriterTitle::frameAtProgress(2.0, n), (F{8, true}));  // clamped
    // Progress below zero counts as the start of a run, with no characters and no cursor.
    EXPECT_EQ(TypewriterTitle::frameAtProgress(-1.0, n), (F{0, false}));
}

} // namespace
