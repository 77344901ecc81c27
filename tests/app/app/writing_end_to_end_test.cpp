// The whole application on a data folder: start signed in, click a page in the tree,
// type a line, start again on the same folder: the line is there. The machine is
// offline (nothing reaches a service); the credential store and preferences are fakes
// kept across the two starts, as the desktop keeps them.
#include "app/app/bootstrap.h"
#include "app/app/desktop_app.h"
#include "app/app/desktop_window.h"
#include "app/app/screen_registry.h"
#include "app/core/theme/font_registry.h"
#include "app/core/di/ui_factories.h"
#include "app/core/di/injector.h"
#include "app/core/routes/route_host.h"
#include "app/features/editor/rozedizeru/rozedizeru.h"
#include "app/features/editor/rozedizeru/rozedizeru_body.h"
#include "app/features/editor/rozedizeru/rozedizeru_text_field.h"
#include "app/features/font/font_table.h"
#include "app/features/writing/bloc/writing_bloc.h"
#include "app/features/writing/pages/writing_screen.h"
#include "app/features/writing/bloc/writing_marathon_bloc.h"
#include "app/features/writing/widgets/page_tree_view/page_tree.h"
#include "app/widgets/word_count/word_count_text.h"
#include "core/utils/object_id.h"
#include "data/datasources/local/object_store.h"
#include "data/datasources/local/preferences_data_source.h"
#include "data/models/story_model.h"
#include "data/models/user_model.h"
#include "data/reposities/profile_reposity_impl.h"
#include "fakes/fake_credential_store.h"
#include "fakes/fake_file_dialogs.h"
#include "fakes/fake_preferences_store.h"
#include "fakes/manual_delay.h"
#include "fakes/ui/scripted_use_case.h"
#include "support/async.h"
#include "support/drive_until_quiet.h"
#include "support/stored_author.h"
#include "support/ui/ui_fixture.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontInfo>
#include <QProcess>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString userId = QStringLiteral("5f0c1e2d3b4a59687a6b5c4d");

class WritingEndToEnd : public UiFixture {
protected:
    void TearDown() override
    {
        app.reset();
        run.reset();
        // What registerScreens set must not reach the tests that follow.
        UiFactories::loginScreen.set({});
        UiFactories::firstSyncScreen.set({});
        UiFactories::writingScreen.set({});
        UiFactories::windowTitleBar.set({});
        UiFactories::moveBar.set({});
        UiFactories::currentLocation.set({});
        UiFactories::replaceRoute.set({});
        UiFactories::syncButton.set({});
        UiFixture::TearDown();
    }

    BootstrapEnvironment environment()
    {
        return BootstrapEnvironment{
            .dataPath = folderPath() + QStringLiteral("/data"),
            .credentials = credentials,
            .preferences = preferences,
            .apiBaseUrl = QStringLiteral("http://127.0.0.1:1"),
            .fileDialogs = std::make_shared<FakeFileDialogs>(),
        };
    }

    // A signed-in, first-synchronised profile and a story of two pages, as a previous run
    // left them.
    void storeSignedInUserWithTwoPages()
    {
        const Profile profile = stored_author::saveProfile(userId, preferences, credentials,
                                                           [](Profile &p) { p.desktopSetting.reset(); });
        if (qEnvironmentVariableIsSet("VELUMARK_E2E_FOLDER"))
            return;  // a restart: the pages are stored already
        const auto minutesAgo = [this](int minutes) { return clock->now().addMilliseconds(-qint64(minutes) * 60000); };
        const QList<Page> stored = stored_author::storePages(
            folderPath(), profile.user,
            {stored_author::page(QStringLiteral("Recent"), QStringLiteral("It begins: "), minutesAgo(5), 0),
             stored_author::page(QStringLiteral("Other"), QStringLiteral("First words."), minutesAgo(50), 1)},
            clock->now());
        recent = stored.at(0);
        other = stored.at(1);
    }

    // Start-up and the root application object, as main runs them; `answers` puts
    // scripted service answers in place of some of the registered use cases.
    WritingScreen *start(const std::function<void(HolderUseCases &)> &answers = {})
    {
        run.emplace();
        awaitTask(Bootstrap::initializeDependencies(environment()));
        HolderUseCases useCases = Bootstrap::registeredUseCases();
        if (answers)
            answers(useCases);
        awaitTask(Bootstrap::startHolders(useCases));
        registerScreens();
        app = std::make_unique<DesktopApp>();
        awaitTask(app->start());
        app->window()->show();
        settle();
        QWidget *current = app->window()->routeHost()->currentScreen();
        EXPECT_NE(current, nullptr);
        if (current) {
            EXPECT_EQ(current->objectName().toStdString(), "writing") << current->metaObject()->className();
        }
        return current ? current->findChild<WritingScreen *>() ?: qobject_cast<WritingScreen *>(current) : nullptr;
    }

    void stop()
    {
        app.reset();
        processEvents();
        run.reset();
        processEvents();
    }

    void settle() { driveUntilQuiet(*delay); }

    // The folder of this run, or the one a parent test hands to its child process.
    QString folderPath() const
    {
        const QString given = qEnvironmentVariable("VELUMARK_E2E_FOLDER");
        return given.isEmpty() ? folder->path() : given;
    }

    // A child process uses its parent's folder: it is killed, so one of its own would stay.
    std::unique_ptr<QTemporaryDir> folder =
        qEnvironmentVariableIsEmpty("VELUMARK_E2E_FOLDER") ? std::make_unique<QTemporaryDir>() : nullptr;
    std::shared_ptr<FakeCredentialStore> credentials = std::make_shared<FakeCredentialStore>();
    std::shared_ptr<FakePreferencesStore> preferences = std::make_shared<FakePreferencesStore>();
    Page recent;
    Page other;
    std::optional<ScopedInjector> run;
    std::unique_ptr<DesktopApp> app;
};

} // namespace

TEST_F(WritingEndToEnd, ALineTypedIntoAClickedPageIsThereAfterARestart)
{
    // Offline, a stored profile counts as signed in without asking the service.
    connectivity->setConnected(false);
    storeSignedInUserWithTwoPages();
    WritingScreen *screen = start();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->view(), WritingScreen::View::editor);
    EXPECT_EQ(screen->currentPage().id, recent.id);

    auto *tree = app->window()->findChild<PageTree *>();
    ASSERT_NE(tree, nullptr);
    const QRect row = tree->rowRect(other.id);
    ASSERT_FALSE(row.isEmpty());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, row.center());
    settle();
    ASSERT_EQ(screen->currentPage().id, other.id);

    RozedizeruTextField *field = screen->editor()->editor()->textField();
    field->setFocus();
    field->moveCursor(QTextCursor::End);
    QTest::keyClicks(field, QStringLiteral(" A line typed today."));
    // The author closes the window with the last keys still waiting to be written (no
    // save delay has passed): the close writes them before the process ends.
    ASSERT_TRUE(injector.get<WritingBloc>().document()->hasUnsaved());
    app->window()->close();
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(processExit->codes, QList<int>{0});
    EXPECT_FALSE(injector.get<WritingBloc>().document()->hasUnsaved());
    stop();

    screen = start();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->view(), WritingScreen::View::editor);
    EXPECT_EQ(screen->currentPage().id, other.id);
    EXPECT_EQ(screen->editor()->getContent(), QStringLiteral("First words. A line typed today."));
    EXPECT_EQ(screen->titleField()->text(), QStringLiteral("Other"));
}

// The font chosen in the settings (an imported one here) is what the title and the
// editor draw in from a start's first screen: start-up registers the stored font's file
// before the writing screen is built.
TEST_F(WritingEndToEnd, AStartDrawsThePageInTheStoredFont)
{
    connectivity->setConnected(false);
    const Profile profile = stored_author::saveProfile(userId, preferences, credentials, [](Profile &p) {
        p.desktopSetting->fontFamily = FontTable::customKey;
    });
    stored_author::storePages(folderPath(), profile.user,
                              {stored_author::page(QStringLiteral("Recent"), QStringLiteral("Some words 写作"),
                                                   clock->now().addMilliseconds(-60000), 0)},
                              clock->now());
    const QString fonts = folderPath() + QStringLiteral("/data/fonts");
    ASSERT_TRUE(QDir().mkpath(fonts));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"),
                            fonts + QStringLiteral("/") + FontTable::customKey + QStringLiteral("-Regular.ttf")))
        << "the test font is missing (fonts-dejavu-core)";
    WritingScreen *screen = start();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->view(), WritingScreen::View::editor);
    const auto family = [](QWidget *widget) {
        widget->ensurePolished();
        return QFontInfo(widget->font()).family().toStdString();
    };
    EXPECT_EQ(family(screen->editor()->editor()->textField()), "DejaVu Sans Mono");
    EXPECT_EQ(family(screen->titleField()), "DejaVu Sans Mono");
    stop();
    FontRegistry::reset();
}

// A marathon started in the whole application counts from the page as its editor has
// it, through start-up's own wiring of the two holders: the words typed before the start,
// still waiting to be written, are the page's, not the marathon's.
TEST_F(WritingEndToEnd, AMarathonsStartCountIsTheEditorsTextNotTheStoredOne)
{
    connectivity->setConnected(false);
    storeSignedInUserWithTwoPages();
    // The service creates the marathon: an id and a start.
    auto created = std::make_shared<ScriptedUseCase<WritingMarathon, WritingMarathonParams>>();
    created->answerWith([](const WritingMarathonParams &p) {
        WritingMarathon m = p.writingMarathon;
        m.id = QStringLiteral("m-1");
        m.startAt = DateTime::local(2024, 5, 1, 9, 30);
        return DataResponse<WritingMarathon>::ok(m);
    });
    WritingScreen *screen = start([&](HolderUseCases &useCases) {
        useCases.createWritingMarathon = created;
        useCases.updateWritingMarathon = std::make_shared<ScriptedUseCase<WritingMarathon, WritingMarathonParams>>();
    });
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->view(), WritingScreen::View::editor);
    ASSERT_EQ(screen->currentPage().id, recent.id);
    ASSERT_EQ(screen->editor()->getContent(), QStringLiteral("It begins: "));

    RozedizeruTextField *field = screen->editor()->editor()->textField();
    field->setFocus();
    field->moveCursor(QTextCursor::End);
    QTest::keyClicks(field, QStringLiteral("three four"));
    ASSERT_TRUE(injector.get<WritingBloc>().document()->hasUnsaved()) << "the words are not written yet";
    ASSERT_TRUE(injector.get<WritingBloc>().state().currentPage.content.isEmpty()) << "the state holds no text";
    ASSERT_EQ(injector.get<WritingBloc>().document()->text(), QStringLiteral("It begins: three four"));

    auto &marathons = injector.get<WritingMarathonBloc>();
    WritingMarathon chosen;
    chosen.wordGoal = 5;
    chosen.countdown = 10;
    marathons.add(WritingMarathonStarted{.writingMarathon = chosen});
    settle();
    ASSERT_EQ(created->calls.size(), 1);
    ASSERT_TRUE(marathons.isInProgress());
    EXPECT_EQ(marathons.startCount(), 4);
    EXPECT_EQ(screen->wordCount()->shownText(), QStringLiteral("0/5"));
    QTest::keyClicks(field, QStringLiteral(" five"));
    EXPECT_EQ(screen->wordCount()->shownText(), QStringLiteral("1/5"));
}

namespace {
constexpr int killKeyIntervalMs = 20;
} // namespace

// Run only by the test below, in its own process: the whole application types into the
// open page until it is killed, telling the parent what each finished save held.
TEST_F(WritingEndToEnd, DISABLED_TypesUntilKilled)
{
    using namespace std::chrono_literals;
    connectivity->setConnected(false);
    storeSignedInUserWithTwoPages();
    WritingScreen *screen = start();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->view(), WritingScreen::View::editor);
    // A save's text is read from the editor when it is written, and the store writes at
    // once: when its state comes, the editor holds exactly what was stored.
    QPointer<WritingScreen> shown(screen);
    injector.get<WritingBloc>().subscribe(app.get(), [shown](const WritingState &, const WritingState &next) {
        if (next.status == WritingStatus::pageUpdated && shown && shown->editor()) {
            std::printf("saved %lld\n", static_cast<long long>(shown->editor()->getContent().size()));
            std::fflush(stdout);
        }
    });
    RozedizeruTextField *field = screen->editor()->editor()->textField();
    field->setFocus();
    field->moveCursor(QTextCursor::End);
    for (int n = 0;; ++n) {
        QTest::keyClick(field, Qt::Key(Qt::Key_0 + n % 10));
        // The waits of the application follow the real time here.
        QElapsedTimer tick;
        tick.start();
        while (tick.elapsed() < killKeyIntervalMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        delay->advance(std::chrono::milliseconds(killKeyIntervalMs));
    }
}

TEST_F(WritingEndToEnd, AKilledApplicationKeepsEverySavedKey)
{
    storeSignedInUserWithTwoPages();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELUMARK_E2E_FOLDER"), folder->path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=WritingEndToEnd.DISABLED_TypesUntilKilled")});
    ASSERT_TRUE(child.waitForStarted(10000));
    QByteArray output;
    QDeadlineTimer limit(20000);
    while (output.count("saved ") < 20 && !limit.hasExpired() && child.state() == QProcess::Running) {
        child.waitForReadyRead(5);
        output += child.readAllStandardOutput();
    }
    child.kill();  // SIGKILL: nothing is flushed
    ASSERT_TRUE(child.waitForFinished(10000));
    output += child.readAllStandardOutput();
    qsizetype savedLength = 0;
    for (const QByteArray &line : output.split('\n'))
        if (line.startsWith("saved "))
            savedLength = std::max<qsizetype>(savedLength, line.mid(6).toLongLong());
    ASSERT_GT(savedLength, 20) << output.toStdString() << child.readAllStandardError().toStdString();

    // The same folder, started again in this process.
    qputenv("VELUMARK_E2E_FOLDER", folder->path().toUtf8());
    connectivity->setConnected(false);
    storeSignedInUserWithTwoPages();
    WritingScreen *screen = start();
    qunsetenv("VELUMARK_E2E_FOLDER");
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->view(), WritingScreen::View::editor);
    const QString text = screen->editor()->getContent();
    ASSERT_TRUE(text.startsWith(QStringLiteral("It begins: "))) << text.toStdString();
    EXPECT_GE(text.size(), savedLength);
    for (qsizetype i = 11; i < text.size(); ++i)
        ASSERT_EQ(text[i], QChar(char16_t(u'0' + (i - 11) % 10))) << "at " << i;
}
