// Saves are coalesced while the author types. A process killed outright (SIGKILL:
// no handler runs, nothing is flushed) must still have stored every key typed more
// than 300 ms before the kill. The test types into a real editor over the real store
// in a child process and kills it.
#include "app/features/editor/rozedizeru/rozedizeru.h"
#include "app/features/editor/rozedizeru/rozedizeru_body.h"
#include "app/features/editor/rozedizeru/rozedizeru_text_field.h"
#include "support/async.h"
#include "support/real_writing_store.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <QKeyEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>

namespace {

const QString keys = QStringLiteral("0123456789");
const QString startText = QStringLiteral("It begins: ");
constexpr int keyIntervalMs = 20;

// Milliseconds of the system's monotonic clock, the same in both processes.
qint64 monotonicMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// The n-th key typed.
QChar keyAt(int n)
{
    return keys[n % keys.size()];
}

} // namespace

// Run only by the test below, in its own process.
TEST(WritingSaveKillChild, DISABLED_TypesUntilKilled)
{
    const QString dir = qEnvironmentVariable("VELUMARK_KILL_STORE");
    const QString pageId = qEnvironmentVariable("VELUMARK_KILL_PAGE");
    ASSERT_FALSE(dir.isEmpty());
    RealWritingStore store(dir);
    const std::unique_ptr<WritingBloc> bloc = store.makeWritingBloc();
    const Page page = *awaitTask(store.pages->get(pageId)).data;
    // Each write of the page ends with a pageUpdated state: tell the parent when.
    bloc->subscribe(bloc.get(), [](const WritingState &, const WritingState &next) {
        if (next.status == WritingStatus::pageUpdated) {
            std::printf("saved %lld\n", static_cast<long long>(monotonicMs()));
            std::fflush(stdout);
        }
    });
    bloc->add(PageLoaded{.page = page});
    QDeadlineTimer loaded(5000);
    while (bloc->state().status != WritingStatus::loaded && !loaded.hasExpired())
        QCoreApplication::processEvents();

    // As the writing screen has it: the editor shows the holder's document, each key's edit
    // carries no text, the save reads it from the document when it is written.
    std::unique_ptr<Rozedizeru> editor;
    editor = std::make_unique<Rozedizeru>(bloc->document()->controller(), false, QStringLiteral("system"),
                                          QStringLiteral("medium"),
                                          [&] { bloc->add(PageUpdated{.title = page.title, .pageId = page.id}); });
    RozedizeruTextField *field = editor->editor()->textField();
    editor->editor()->show();
    QTextCursor end = field->textCursor();
    end.movePosition(QTextCursor::End);
    field->setTextCursor(end);

    for (int n = 0; n < 2000; ++n) {
        const QString text(keyAt(n));
        QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + keyAt(n).digitValue(), Qt::NoModifier, text);
        QCoreApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_0 + keyAt(n).digitValue(), Qt::NoModifier, text);
        QCoreApplication::sendEvent(field, &release);
        // The key is in the editor now: report it with the time, for the parent.
        std::printf("typed %d %lld\n", n + 1, static_cast<long long>(monotonicMs()));
        std::fflush(stdout);
        QEventLoop pause; // the child's own loop, as the application's would run between keys
        QTimer::singleShot(keyIntervalMs, &pause, &QEventLoop::quit);
        pause.exec();
    }
}

// Timing matters here: ctest runs it alone (tests_serial.cmake), not among the parallel tests.
TEST(WritingSaveKill, DISABLED_KeysTypedMoreThan300msBeforeAKillAreStored)
{
    for (const int killAfterKeys : {30, 70, 110}) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        QString pageId;
        {
            RealWritingStore store(dir.path());
            Story story;
            story.title = QStringLiteral("Story");
            const Story made = *awaitTask(store.stories->create(story)).data;
            Page page;
            page.title = QStringLiteral("Killed");
            page.content = startText;
            page.author = User{.id = QStringLiteral("a00000000000000000000001")};
            page.story = Story{.id = made.id};
            pageId = awaitTask(store.pages->create(page)).data->id;
        }

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELUMARK_KILL_STORE"), dir.path());
        env.insert(QStringLiteral("VELUMARK_KILL_PAGE"), pageId);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_also_run_disabled_tests"),
                     QStringLiteral("--gtest_filter=WritingSaveKillChild.DISABLED_TypesUntilKilled")});
        ASSERT_TRUE(child.waitForStarted(10000));

        // Killed after that many keys, or at once when no write has come for longer
        // than the promise allows (a save that waits too long is caught in the act).
        QByteArray output;
        QDeadlineTimer limit(30000);
        qint64 lastSaved = 0;
        while (output.count("typed ") < killAfterKeys && !limit.hasExpired() && child.state() == QProcess::Running) {
            child.waitForReadyRead(5);
            output += child.readAllStandardOutput();
            const qsizetype at = output.lastIndexOf("saved ");
            if (at >= 0)
                lastSaved = output.mid(at + 6, output.indexOf('\n', at) - at - 6).toLongLong();
            if (lastSaved > 0 && monotonicMs() - lastSaved >= 380)
                break;
        }
        ASSERT_GT(lastSaved, 0) << "the child wrote nothing: " << child.readAllStandardError().toStdString();
        const qint64 killedAt = monotonicMs();
        child.kill(); // SIGKILL
        ASSERT_TRUE(child.waitForFinished(10000));
        output += child.readAllStandardOutput();

        // Every key reported 300 ms or more before the kill must be stored.
        int typedBefore = 0;
        int typedInAll = 0;
        for (const QByteArray &line : output.split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() != 3 || parts[0] != "typed")
                continue;
            typedInAll = std::max(typedInAll, parts[1].toInt());
            if (parts[2].toLongLong() <= killedAt - 300)
                typedBefore = std::max(typedBefore, parts[1].toInt());
        }

        RealWritingStore store(dir.path());
        const QString content = awaitTask(store.pages->get(pageId)).data->content;
        ASSERT_TRUE(content.startsWith(startText)) << content.toStdString();
        const QString typed = content.mid(startText.size());
        QString expected;
        for (int n = 0; n < typed.size(); ++n)
            expected += keyAt(n);
        EXPECT_EQ(typed, expected) << "the stored keys are the typed ones, in order";
        EXPECT_GE(typed.size(), typedBefore) << "killed after " << typedInAll << " keys";
        EXPECT_LE(typed.size(), typedInAll);
    }
}
