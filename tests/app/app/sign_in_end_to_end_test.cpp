// The whole application against the local test service, through the interface: sign
// in, first synchronisation, the writing screen, a typed line reaching the service on
// the next cycle, and a second client on another data folder that signs in and sees it;
// two programs writing on one page.
#include "app/app/bootstrap.h"
#include "app/app/desktop_app.h"
#include "app/app/desktop_window.h"
#include "app/app/screen_registry.h"
#include "app/core/di/injector.h"
#include "app/core/routes/route_host.h"
#include "app/core/theme/theme_cubit.h"
#include "app/features/auth/bloc/authentication_bloc.h"
#include "app/features/auth/pages/login_screen.h"
#include "app/features/auth/widgets/delete_account_dialog.h"
#include "app/features/setting/setting_dialog.h"
#include "app/widgets/button/loading_elevated_button.h"
#include "app/widgets/button/loading_text_button.h"
#include "app/features/editor/rozedizeru/rozedizeru.h"
#include "app/features/editor/rozedizeru/rozedizeru_body.h"
#include "app/features/editor/rozedizeru/rozedizeru_text_field.h"
#include "app/features/sync/pages/first_sync_screen.h"
#include "app/features/writing/bloc/writing_bloc.h"
#include "app/features/writing/pages/writing_screen.h"
#include "app/features/writing/widgets/page_tree_view/page_tree.h"
#include "app/widgets/overlay/overlay_host.h"
#include "app/widgets/overlay/styled_toast.h"
#include "app/l10n/velu_localizations.h"
#include "app/widgets/form/form.h"
#include "app/widgets/form/form_text_field.h"
#include "app/widgets/form/styled_text_field.h"
#include "app/widgets/form/styled_toggle_field.h"
#include "app/widgets/overlay/styled_dialog.h"
#include "core/utils/build_config.h"
#include "core/utils/logger.h"
#include "core/utils/object_id.h"
#include "data/models/notebook_model.h"
#include "data/models/page_model.h"
#include "data/models/story_model.h"
#include "data/models/user_model.h"
#include "domain/reposities/sync_reposity.h"
#include "e2e/sync_rig.h"
#include "fakes/fake_credential_store.h"
#include "fakes/fake_file_dialogs.h"
#include "fakes/fake_preferences_store.h"
#include "support/async.h"
#include "support/test_server.h"
#include "support/test_server_control.h"
#include "support/ui/ui_fixture.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kUser = QStringLiteral("demo");
const QString kPassword = QStringLiteral("demo password");

class SignInEndToEnd : public UiFixture {
protected:
    SignInEndToEnd() = default;
    explicit SignInEndToEnd(QStringList serverArguments) : server(std::move(serverArguments)) {}

    // The program speaks to the test service, whose signing key it checks tokens with.
    void useTheService()
    {
        ASSERT_TRUE(server.isRunning()) << server.errors().toStdString();
        saved = BuildConfig::current();
        BuildConfig::current().apiBaseUrl = server.baseUrl();
        BuildConfig::current().signingKey = server.signingKey();
    }

    void SetUp() override
    {
        UiFixture::SetUp();
        useTheService();
        if (HasFatalFailure())
            return;
        userId = control.createUser(QJsonObject{{"username", kUser}, {"password", kPassword}})
                     .value("user").toObject().value("_id").toString();
        ASSERT_FALSE(userId.isEmpty());
        seedOnePage();
    }

    void TearDown() override
    {
        stop();
        BuildConfig::current() = saved;
        UiFixture::TearDown();
    }

    // A notebook, a story and one page on the service, as another machine left them.
    void seedOnePage()
    {
        Notebook notebook;
        notebook.id = ObjectId::generate();
        notebook.title = QStringLiteral("Novels");
        notebook.author = UserModel::placeholder(userId);
        notebook.created = notebook.updated = DateTime::now().toUtc();
        Story story;
        story.id = ObjectId::generate();
        story.title = QStringLiteral("Rainy night");
        story.author = UserModel::placeholder(userId);
        story.created = story.updated = notebook.created;
        storyId = story.id;
        page.id = ObjectId::generate();
        page.title = QStringLiteral("Chapter one");
        page.content = QStringLiteral("It begins.");
        page.author = UserModel::placeholder(userId);
        page.story = StoryModel::placeholder(story.id);
        page.created = page.updated = notebook.created;
        control.call("POST", QStringLiteral("/data/") + userId,
                     QJsonObject{{"notebooks", QJsonArray{OrderedJson(NotebookModel::toJson(notebook)).toQJsonValue()}},
                                 {"stories", QJsonArray{OrderedJson(StoryModel::toJson(story)).toQJsonValue()}},
                                 {"pages", QJsonArray{OrderedJson(PageModel::toJson(page)).toQJsonValue()}}});
    }

    QString servicePageContent()
    {
        for (const QJsonValue &p : control.call("GET", QStringLiteral("/data/") + userId).toObject().value("pages").toArray())
            if (p.toObject().value("_id").toString() == page.id)
                return p.toObject().value("content").toString();
        return {};
    }

    // Start-up and the root application object on a data folder, as main runs them: a
    // fresh one, or again on the one before (restarted) with the same credentials and
    // preferences, as the desktop keeps them.
    void start(const QString &folder, bool restarted = false)
    {
        run.emplace();
        if (!restarted) {
            credentials = std::make_shared<FakeCredentialStore>();
            preferences = std::make_shared<FakePreferencesStore>();
        }
        BootstrapEnvironment env{
            .dataPath = folder,
            .credentials = credentials,
            .preferences = preferences,
            .apiBaseUrl = server.baseUrl(),
            .fileDialogs = std::make_shared<FakeFileDialogs>(),
        };
        awaitTask(Bootstrap::init(env));
        registerScreens();
        app = std::make_unique<DesktopApp>();
        awaitTask(app->start());
        app->window()->show();
    }

    void stop()
    {
        // Answers still on their way are taken in before the network layer goes.
        if (app)
            runUntil([timer = QElapsedTimer()]() mutable {
                if (!timer.isValid())
                    timer.start();
                return timer.elapsed() > 500;
            });
        app.reset();
        processEvents();
        run.reset();
        processEvents();
    }

    QString route() const
    {
        QWidget *current = app ? app->window()->routeHost()->currentScreen() : nullptr;
        return current ? current->objectName() : QString();
    }

    // Lets real network traffic and the test's waits and ticks run until `done` or 20 s.
    bool runUntil(const std::function<bool()> &done, bool tick = false)
    {
        using namespace std::chrono_literals;
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 20000) {
            if (done())
                return true;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            if (delay->pendingCount() > 0)
                delay->advance(500ms);
            if (tick && timer.elapsed() % 1000 < 25)
                scheduler->fire();
        }
        return done();
    }

    template <class T>
    T *screen() const
    {
        QWidget *current = app->window()->routeHost()->currentScreen();
        return current ? (qobject_cast<T *>(current) ? qobject_cast<T *>(current) : current->findChild<T *>()) : nullptr;
    }

    void signInAndFirstSync(bool fullData)
    {
        ASSERT_TRUE(runUntil([&] { return route() == QLatin1String("login"); })) << route().toStdString();
        auto *login = screen<LoginScreen>();
        ASSERT_NE(login, nullptr);
        auto field = [&](const char *name) {
            return dynamic_cast<FormTextField *>(login->form()->field(QString::fromLatin1(name)))->lineEdit();
        };
        QTest::keyClicks(field("username"), kUser);
        QTest::keyClicks(field("password"), kPassword);
        QTest::keyClick(field("password"), Qt::Key_Return);
        ASSERT_TRUE(runUntil([&] { return route() == QLatin1String("first_sync"); })) << route().toStdString();

        auto *first = screen<FirstSyncScreen>();
        ASSERT_NE(first, nullptr);
        if (fullData) {
            SegmentedControl *choice = first->initialTypeField()->control();
            QTest::mouseClick(choice, Qt::LeftButton, {}, choice->segmentRect(1).center());
        }
        QTest::mouseClick(first->startButton(), Qt::LeftButton);
        ASSERT_TRUE(runUntil([&] { return route() == QLatin1String("writing"); })) << route().toStdString();
    }

    // A fresh machine opens no page: the story row is expanded, then the page clicked.
    void openSeededPage()
    {
        PageTree *tree = nullptr;
        ASSERT_TRUE(runUntil([&] {
            tree = app->window()->findChild<PageTree *>();
            return tree && (!tree->rowRect(page.id).isEmpty() || !tree->rowRect(storyId).isEmpty());
        }));
        if (tree->rowRect(page.id).isEmpty()) {
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->rowRect(storyId).center());
            ASSERT_TRUE(runUntil([&] { return !tree->rowRect(page.id).isEmpty(); }));
        }
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->rowRect(page.id).center());
        // A page kept on demand shows its download button first.
        auto *writing = screen<WritingScreen>();
        if (runUntil([&] { return writing->view() == WritingScreen::View::download ||
                                  writing->view() == WritingScreen::View::editor; }) &&
            writing->view() == WritingScreen::View::download) {
            auto *download = writing->findChild<QAbstractButton *>(QStringLiteral("downloadButton"));
            ASSERT_NE(download, nullptr);
            QTest::mouseClick(download, Qt::LeftButton);
        }
    }

    TestServer server;
    TestServerControl control{server};
    BuildConfig saved;
    QString userId;
    Page page;
    QString storyId;
    QTemporaryDir folders;
    std::shared_ptr<FakeCredentialStore> credentials;
    std::shared_ptr<FakePreferencesStore> preferences;
    std::optional<ScopedInjector> run;
    std::unique_ptr<DesktopApp> app;
};

// The service as scripts/local-service runs it: its state in a file and the demo account
// it prints, with an e-mail address.
class LocalServiceAccount : public SignInEndToEnd {
protected:
    static inline const QString demoEmail = QStringLiteral("demo@example.com");

    static QString stateFile()
    {
        static const QString folder = QDir::tempPath() + QStringLiteral("/velumark-local-service-%1-%2")
                                                             .arg(QCoreApplication::applicationPid())
                                                             .arg(ObjectId::generate());
        return folder + QStringLiteral("/state.json");
    }

    LocalServiceAccount()
        : SignInEndToEnd({QStringLiteral("--state-file"), stateFile(), QStringLiteral("--demo-user"), kUser,
                          QStringLiteral("--demo-password"), kPassword, QStringLiteral("--demo-email"), demoEmail})
    {
    }

    void SetUp() override
    {
        UiFixture::SetUp();
        useTheService();
    }

    void TearDown() override
    {
        SignInEndToEnd::TearDown();
        QDir(QFileInfo(stateFile()).path()).removeRecursively();
    }

    // Whether the service still holds the account, as the service keeps it.
    bool serviceHolds(const QString &id)
    {
        const QJsonObject user = control.call("GET", QStringLiteral("/users/") + id).toObject();
        return user.value("username").toString() == kUser && user.value("email").toString() == demoEmail;
    }
};

} // namespace

// The demo account of the local service can be deleted the way an author does it: the
// settings' account tab, the deletion dialog with the name, e-mail address and password.
TEST_F(LocalServiceAccount, TheDemoAccountCanBeDeletedThroughTheSettings)
{
    start(folders.path() + QStringLiteral("/first"));
    signInAndFirstSync(false);
    const User signedIn = injector.get<AuthenticationBloc>().state().user;
    EXPECT_EQ(signedIn.email, demoEmail);
    ASSERT_TRUE(serviceHolds(signedIn.id));

    auto *dialog = new SettingDialog;
    StyledDialog::show(dialog);
    dialog->selectTab(3);
    auto *remove = dialog->findChild<QAbstractButton *>(QStringLiteral("deleteAccountButton"));
    ASSERT_NE(remove, nullptr);
    QTest::mouseClick(remove, Qt::LeftButton);
    DeleteAccountDialog *deletion = nullptr;
    ASSERT_TRUE(runUntil([&] { return (deletion = app->window()->findChild<DeleteAccountDialog *>()) != nullptr; }));
    const auto type = [&](const char *name, const QString &text) {
        auto *field = dynamic_cast<StyledTextField *>(deletion->form()->field(QString::fromLatin1(name)));
        ASSERT_NE(field, nullptr) << name;
        field->lineEdit()->setText(text);
        Q_EMIT field->lineEdit()->textEdited(text);
    };
    type("username", kUser);
    type("email", demoEmail);
    type("password", kPassword);
    QTest::mouseClick(deletion->confirmButton(), Qt::LeftButton);

    EXPECT_TRUE(runUntil([&] { return route() == QLatin1String("login"); })) << route().toStdString();
    EXPECT_EQ(injector.get<AuthenticationBloc>().state().status, AuthenticationStatus::unauthenticated);
    EXPECT_FALSE(serviceHolds(signedIn.id));
}

TEST_F(SignInEndToEnd, SignInFirstSyncWriteAndASecondClientSeesTheLine)
{
    start(folders.path() + QStringLiteral("/first"));
    signInAndFirstSync(false);
    auto *writing = screen<WritingScreen>();
    ASSERT_NE(writing, nullptr);
    openSeededPage();
    ASSERT_TRUE(runUntil([&] { return writing->currentPage().id == page.id && writing->editor() &&
                                      writing->editor()->getContent() == QLatin1String("It begins."); }))
        << writing->currentPage().id.toStdString() << " / " << page.id.toStdString() << " view "
        << int(writing->view()) << " content "
        << (writing->editor() ? writing->editor()->getContent().toStdString() : std::string("no editor"));

    RozedizeruTextField *text = writing->editor()->editor()->textField();
    text->setFocus();
    text->moveCursor(QTextCursor::End);
    QTest::keyClicks(text, QStringLiteral(" A line typed today."));
    awaitTask(injector.get<WritingBloc>().document()->stored(OpenPageDocument::IfUnsaved::goOn));
    const QString expected = QStringLiteral("It begins. A line typed today.");
    // The next synchronisation cycle pushes it.
    EXPECT_TRUE(runUntil([&] { return servicePageContent() == expected; }, true)) << servicePageContent().toStdString();
    stop();

    // Another machine: its own data folder, signs in, fetches everything.
    start(folders.path() + QStringLiteral("/second"));
    signInAndFirstSync(true);
    writing = screen<WritingScreen>();
    ASSERT_NE(writing, nullptr);
    openSeededPage();
    EXPECT_TRUE(runUntil([&] { return writing->editor() && writing->editor()->getContent() == expected; }))
        << (writing->editor() ? writing->editor()->getContent().toStdString() : std::string("no editor"));
}

// The desktop settings reach the service for the signed-in user only: a look changed
// on the sign-in screen (the author's or the desktop's) is stored here and sends
// nothing while no user is known; after the first sign-in the settings are there.
TEST_F(SignInEndToEnd, TheFirstSignInSendsTheSettingsForTheSignedInUser)
{
    QStringList logged;
    Logger::setSink([&logged](Logger::Level, const QString &line) { logged << line; });
    start(folders.path() + QStringLiteral("/first"));
    ASSERT_TRUE(runUntil([&] { return route() == QLatin1String("login"); }));
    injector.get<ThemeCubit>().toggle();
    signInAndFirstSync(false);
    const auto stored = [&] {
        return control.call("GET", QStringLiteral("/users/") + userId).toObject().value("desktopSetting");
    };
    EXPECT_TRUE(runUntil([&] { return stored().isObject(); })) << "no settings reached the service";
    stop();
    Logger::setSink({});
    for (const QString &line : logged)
        EXPECT_FALSE(line.contains(QStringLiteral("saving the profile failed"))) << line.toStdString();
}

// Signing in while the system's credential store cannot be reached (no Secret Service)
// says so on the sign-in screen, rather than "wrong password" or nothing.
TEST_F(SignInEndToEnd, ASignInWithoutTheCredentialStoreSaysSoOnTheSignInScreen)
{
    start(folders.path() + QStringLiteral("/first"));
    credentials->failReads = true;
    credentials->failWrites = true;
    ASSERT_TRUE(runUntil([&] { return route() == QLatin1String("login"); })) << route().toStdString();
    auto *login = screen<LoginScreen>();
    auto field = [&](const char *name) {
        return dynamic_cast<FormTextField *>(login->form()->field(QString::fromLatin1(name)))->lineEdit();
    };
    QTest::keyClicks(field("username"), kUser);
    QTest::keyClicks(field("password"), kPassword);
    QTest::keyClick(field("password"), Qt::Key_Return);
    QStringList toasts;
    EXPECT_TRUE(runUntil([&] {
        if (auto *t = qobject_cast<StyledToast *>(app->overlayHost()->currentToast()); t && !toasts.contains(t->message()))
            toasts << t->message();
        return toasts.contains(VeluLocalizations().credentialStoreUnavailable());
    })) << toasts.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(route(), QStringLiteral("login"));
    EXPECT_FALSE(login->loginButton()->isBusy());
}

TEST_F(SignInEndToEnd, AStartWhileTheServiceDoesNotAnswerOpensTheStoredPageAndALaterRefusalSignsOut)
{
    const QString folder = folders.path() + QStringLiteral("/first");
    start(folder);
    signInAndFirstSync(false);
    openSeededPage();
    auto *writing = screen<WritingScreen>();
    ASSERT_TRUE(runUntil([&] { return writing->editor() && writing->currentPage().id == page.id; }));
    stop();

    // The machine is online, the service is not there (the connection closes without an
    // answer), then answers only with server errors.
    const QJsonObject answers[] = {
        QJsonObject{{"match", QJsonObject{{"path", "/users/auto-login"}}}, {"times", 1000}, {"drop", true}},
        QJsonObject{{"match", QJsonObject{{"path", "/users/auto-login"}}}, {"times", 1000}, {"status", 503},
                    {"body", "down for maintenance"}},
    };
    for (const QJsonObject &answer : answers) {
        SCOPED_TRACE(answer.value("drop").toBool() ? "no answer" : "503");
        control.clearScript();
        control.script(answer);
        start(folder, true);
        ASSERT_TRUE(runUntil([&] { return route() == QLatin1String("writing"); })) << route().toStdString();
        writing = screen<WritingScreen>();
        ASSERT_TRUE(runUntil([&] { return writing->view() == WritingScreen::View::editor; }));
        EXPECT_EQ(writing->currentPage().id, page.id);
        EXPECT_EQ(writing->editor()->getContent(), QStringLiteral("It begins."));
        EXPECT_EQ(injector.get<AuthenticationBloc>().state().status, AuthenticationStatus::authenticated);
        EXPECT_TRUE(app->autoLoginRetryPending());
        if (&answer != &answers[std::size(answers) - 1])
            stop();
    }

    // The service answers again, and refuses the session: the next try signs out.
    control.clearScript();
    control.script(QJsonObject{{"match", QJsonObject{{"path", "/users/auto-login"}}},
                               {"body", QJsonObject{{"success", false}, {"message", "session expired"}, {"errorCode", 10001}}}});
    EXPECT_TRUE(runUntil([&] { return route() == QLatin1String("login"); })) << route().toStdString();
    EXPECT_EQ(injector.get<AuthenticationBloc>().state().status, AuthenticationStatus::unauthenticated);
}
// A second program on the same account writes on the page open here: the open editor
// shows it without a rebuild. Then both write before this program's next cycle, the keys
// typed here not saved yet when the pull comes: the editor takes the merge of both, the
// caret after its own keys, and the merge reaches the service and the other program.
TEST_F(SignInEndToEnd, TheOpenPageFollowsASecondProgramAndBothTextsAreMergedWhenBothWrite)
{
    start(folders.path() + QStringLiteral("/first"));
    signInAndFirstSync(true);
    auto *writing = screen<WritingScreen>();
    ASSERT_NE(writing, nullptr);
    openSeededPage();
    ASSERT_TRUE(runUntil([&] { return writing->editor() && writing->editor()->getContent() == page.content; }));
    Rozedizeru *const editor = writing->editor();

    SyncRig other(QStringLiteral("SecondProgram"), server.baseUrl());
    ASSERT_TRUE(other.signIn(kUser, kPassword));
    ASSERT_EQ(other.firstSync(true), SyncStatus::firstSyncFinished);
    ASSERT_TRUE(other.startSchedule());

    const QString theirs = QStringLiteral("It begins. A line from the other machine.");
    ASSERT_TRUE(other.editPage(page.id, page.title, theirs));
    ASSERT_TRUE(other.syncRound());
    ASSERT_EQ(servicePageContent(), theirs);
    EXPECT_TRUE(runUntil([&] { return writing->editor() && writing->editor()->getContent() == theirs; }, true))
        << (writing->editor() ? writing->editor()->getContent().toStdString() : std::string("no editor"));
    EXPECT_EQ(writing->editor(), editor) << "the editor is kept";

    // This program's cycle ends; then the other writes again and pushes, and a line is
    // typed here, still waiting to be saved when the next pull comes.
    SyncReposity &logs = injector.get<SyncReposity>();
    const auto logStatus = [&] {
        const std::optional<SyncLog> log = awaitTask(logs.getLastByUser(userId)).data;
        return log ? log->status : SyncStatus::error;
    };
    ASSERT_TRUE(runUntil([&] { return logStatus() == SyncStatus::finished || logStatus() == SyncStatus::readyToPull; }));
    const QString theirsAgain = theirs + QStringLiteral(" And another.");
    ASSERT_TRUE(other.editPage(page.id, page.title, theirsAgain));
    ASSERT_TRUE(other.syncRound());
    RozedizeruTextField *text = editor->editor()->textField();
    text->setFocus();
    text->moveCursor(QTextCursor::End);
    QTest::keyClicks(text, QStringLiteral(" Mine."));
    const QString mine = theirs + QStringLiteral(" Mine.");
    ASSERT_TRUE(injector.get<WritingBloc>().document()->hasUnsaved());

    scheduler->fire(); // a finished log makes way for the next, which pulls at the next tick
    scheduler->fire();
    // No pause ends meanwhile: the edit is still waiting when the pulled page arrives.
    auto *host = app->window()->findChild<OverlayHost *>();
    ASSERT_NE(host, nullptr);
    const QString both = mine + QStringLiteral(" And another.");
    QStringList toasts;
    QElapsedTimer waited;
    waited.start();
    while (editor->getContent() != both && waited.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (auto *shown = qobject_cast<StyledToast *>(host->currentToast()); shown && !toasts.contains(shown->message()))
            toasts.append(shown->message());
    }
    EXPECT_EQ(editor->getContent(), both);
    EXPECT_EQ(writing->editor(), editor);
    EXPECT_EQ(text->textCursor().position(), mine.size()) << "still after the keys typed here";
    EXPECT_TRUE(toasts.isEmpty()) << toasts.join(QStringLiteral(" / ")).toStdString();

    // The merge is saved and pushed: the service and the other program end on it.
    EXPECT_TRUE(runUntil([&] { return servicePageContent() == both; }, true)) << servicePageContent().toStdString();
    ASSERT_TRUE(other.syncRound());
    EXPECT_EQ(other.page(page.id)->content, both);
    EXPECT_EQ(editor->getContent(), both);
}
