/*
 * Checks crash reports from the crash to the delivery. A crash ends its process, so the tests run
 * a child program: one run dies and leaves a report file, and a later run in "start" mode sends it
 * to a local test server, which is then asked what it accepted. The runs of a test are linked only
 * by the data folder, and the DSN tells the child where to send. The limit on kept reports is
 * tested with files written by hand, and the parsing of damaged reports is tested directly,
 * without a child.
 */
#include "core/platform/crash_handler.h"
#include "core/utils/build_config.h"
#include "support/test_server.h"
#include "support/test_server_control.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>

namespace {

// 32 hexadecimal digits, the form a DSN key must have; with a malformed key the child would run
// with reporting off.
const QString testKey = QStringLiteral("0123456789abcdef0123456789abcdef");

// `code` has to be read together with `status`: 11 after CrashExit is SIGSEGV, while 11 after
// NormalExit would be a plain exit code. The -1 remains when no child could be built in.
struct ChildRun {
    QProcess::ExitStatus status = QProcess::NormalExit;
    int code = -1; // the exit code, or the signal that ended the child
    QString out;
};

// Runs the child to its end and collects the result. The checks are EXPECT ones, since ASSERT
// cannot be used in a function that returns a value; a failed start therefore still yields a
// ChildRun.
ChildRun runChild(const QString &data, const QString &dsn, const QString &mode)
{
    ChildRun run;
#ifdef VELUMARK_CRASH_CHILD
    QProcess child;
    // Standard error stays apart, so that messages of the dying child cannot mix into `out`, whose
    // beginning the tests compare.
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QStringLiteral(VELUMARK_CRASH_CHILD), {data, dsn, mode});
    EXPECT_TRUE(child.waitForStarted(10000)) << child.errorString().toStdString();
    // Longer than the 20 seconds after which the child gives up by itself, so a missing answer
    // shows as exit code 3 and not as a timeout here.
    EXPECT_TRUE(child.waitForFinished(30000));
    run.status = child.exitStatus();
    run.code = child.exitCode();
    run.out = QString::fromUtf8(child.readAllStandardOutput());
#else
    Q_UNUSED(data);
    Q_UNUSED(dsn);
    Q_UNUSED(mode);
    ADD_FAILURE() << "built without the crash child program (tests/tests_crash.cmake)";
#endif
    return run;
}

// The names of the report files, sorted by name. A folder that does not exist gives an empty list.
QStringList reports(const QString &data)
{
    return QDir(CrashHandler::reportFolder(data)).entryList({QStringLiteral("*.crash")}, QDir::Files, QDir::Name);
}

class CrashHandlerTest : public ::testing::Test {
protected:
    QString dsn() const { return QStringLiteral("http://%1@127.0.0.1:%2/42").arg(testKey).arg(server.port()); }
    QJsonArray accepted() { return control.call("GET", QStringLiteral("/envelopes")).toObject()[QStringLiteral("accepted")].toArray(); }

    // The order of these members counts: `data` is made from `dir`, and `control` from `server`.
    // The `data` folder itself is not created here, so a test can see whether the handler made it.
    QTemporaryDir dir;
    QString data = dir.filePath(QStringLiteral("data"));
    TestServer server;
    TestServerControl control{server};
};

TEST_F(CrashHandlerTest, ACrashedRunIsReportedByTheNextStart)
{
    ASSERT_TRUE(server.isRunning());
    struct Case {
        const char *mode;
        int signal;
        QString type;
        QString value;    // the exception value starts with it
        QString function; // a frame names it
        QString mechanism;
    };
    // An uncaught exception ends in std::terminate, which aborts. The "throw" case therefore dies
    // of SIGABRT, while its report names the exception's type and the mechanism "terminate".
    const QList<Case> cases = {
        {"segv", SIGSEGV, "SIGSEGV", "Segmentation fault (address not mapped) at 0x0", "crash_child::writeThroughNullPointer()",
         "signalhandler"},
        {"abort", SIGABRT, "SIGABRT", "Aborted", "crash_child::abortOnPurpose()", "signalhandler"},
        {"throw", SIGABRT, "std::runtime_error", "sync failed with token=", "crash_child::throwUncaught()", "terminate"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        // The server lives through all rounds; without this the second round would find two
        // events.
        control.call("DELETE", QStringLiteral("/envelopes"));

        const ChildRun crashed = runChild(data, dsn(), QString::fromLatin1(c.mode));
        EXPECT_TRUE(crashed.out.startsWith(QStringLiteral("installed"))) << crashed.out.toStdString();
        EXPECT_EQ(crashed.status, QProcess::CrashExit);
        EXPECT_EQ(crashed.code, c.signal) << "the process still dies of its own signal";
        const QStringList left = reports(data);
        // Exactly one, as the "start" run of the round before has deleted its own report.
        ASSERT_EQ(left.size(), 1);
        // The file is named after the event id, so the event on the server can be matched to this
        // very file.
        const QString eventId = QFileInfo(left[0]).completeBaseName();

        const ChildRun next = runChild(data, dsn(), QStringLiteral("start"));
        EXPECT_EQ(next.status, QProcess::NormalExit);
        EXPECT_TRUE(next.out.contains(QStringLiteral("accepted 1 kept 0"))) << next.out.toStdString();
        EXPECT_TRUE(reports(data).isEmpty()) << "a delivered report is deleted";

        const QJsonArray events = accepted();
        ASSERT_EQ(events.size(), 1);
        const QJsonObject event = events[0][QStringLiteral("event")].toObject();
        EXPECT_EQ(event[QStringLiteral("event_id")].toString(), eventId);
        EXPECT_EQ(event[QStringLiteral("level")].toString(), QStringLiteral("fatal"));
        EXPECT_EQ(event[QStringLiteral("release")].toString(), BuildConfig::defaults().version);
        const QJsonObject value = event[QStringLiteral("exception")][QStringLiteral("values")][0].toObject();
        EXPECT_EQ(value[QStringLiteral("type")].toString(), c.type);
        // Only the beginning is compared: in the "throw" case the text after "token=" is masked.
        EXPECT_TRUE(value[QStringLiteral("value")].toString().startsWith(c.value))
            << value[QStringLiteral("value")].toString().toStdString();
        EXPECT_EQ(value[QStringLiteral("mechanism")][QStringLiteral("type")].toString(), c.mechanism);
        QStringList functions;
        for (const QJsonValue &f : value[QStringLiteral("stacktrace")][QStringLiteral("frames")].toArray())
            functions << f[QStringLiteral("function")].toString();
        EXPECT_TRUE(functions.contains(c.function)) << functions.join(QLatin1Char('\n')).toStdString();
        // Frames run from oldest to newest. After abort() or a throw, frames of the runtime
        // library can follow the function looked for, so its place is checked for SIGSEGV alone.
        if (c.signal == SIGSEGV) {
            EXPECT_EQ(functions.last(), c.function) << "the newest frame is the faulting one";
        }
        const QString raw = events[0][QStringLiteral("raw")].toString();
        // Both secrets come from the exception text of the "throw" mode. The whole envelope is
        // searched, so a copy in another field would be found as well.
        EXPECT_FALSE(raw.contains(QStringLiteral("tok-5ecret-777"))) << raw.toStdString();
        EXPECT_FALSE(raw.contains(QStringLiteral("hunter2"))) << raw.toStdString();
    }
}

// A report written the way the handler writes it, with its own id and file time.
void writeReport(const QString &data, int index)
{
    // The index in hexadecimal, filled with zeros to 32 digits: 10 becomes 31 zeros and an "a".
    // Sorting by name thus follows the index. A failed ASSERT below ends only this helper, not the
    // test that calls it.
    const QString id = QStringLiteral("%1").arg(index, 32, 16, QLatin1Char('0'));
    QFile file(QDir(CrashHandler::reportFolder(data)).filePath(id + QStringLiteral(".crash")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("velumark-crash-report 1\nevent_id " + id.toLatin1() +
               "\nrelease 0.9.0\nkind signal\ntimestamp 1714555200 250000\nsignal 11\ncode 1\naddress 0x10\n"
               "stack\n./velumark(main+0x10) [0x401000]\n");
    ASSERT_TRUE(file.flush()); // a later flush would set the time again
    // Index 1 is dated 99 seconds ago and index 2 98 seconds, so a higher index is a newer file,
    // and all lie in the past while the index stays below 100.
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(index - 100), QFileDevice::FileModificationTime));
}

TEST_F(CrashHandlerTest, ReportsStayUntilTheServiceAcceptsThemAndTheirNumberIsBounded)
{
    ASSERT_TRUE(server.isRunning());
    ASSERT_TRUE(QDir().mkpath(CrashHandler::reportFolder(data)));
    // Two more than may be kept, so files 1 and 2 are the surplus.
    const int written = CrashHandler::maxKeptReports + 2;
    for (int i = 1; i <= written; ++i)
        writeReport(data, i);

    // With 503 as the answer nothing is delivered. What disappears in this run was removed by the
    // limit alone.
    control.call("POST", QStringLiteral("/envelope-config"), QJsonObject{{"answerStatus", 503}});
    const ChildRun refused = runChild(data, dsn(), QStringLiteral("start"));
    EXPECT_TRUE(refused.out.contains(QStringLiteral("accepted 0 kept %1").arg(CrashHandler::maxKeptReports)))
        << refused.out.toStdString();
    const QStringList kept = reports(data);
    EXPECT_EQ(kept.size(), CrashHandler::maxKeptReports);
    EXPECT_FALSE(kept.contains(QStringLiteral("%1.crash").arg(1, 32, 16, QLatin1Char('0')))) << "the oldest go first";

    control.call("POST", QStringLiteral("/envelope-config"), QJsonObject{{"answerStatus", 200}});
    const ChildRun delivered = runChild(data, dsn(), QStringLiteral("start"));
    EXPECT_TRUE(delivered.out.contains(QStringLiteral("accepted %1 kept 0").arg(CrashHandler::maxKeptReports)))
        << delivered.out.toStdString();
    EXPECT_TRUE(reports(data).isEmpty());
    QStringList ids;
    for (const QJsonValue &a : accepted())
        ids << a[QStringLiteral("event")][QStringLiteral("event_id")].toString() + QStringLiteral(".crash");
    // The order of arrival is not part of the check, so the ids are sorted to match the list of
    // files, which is sorted by name.
    ids.sort();
    EXPECT_EQ(ids, kept);

    // Nothing left: the start still hears back, from its event loop.
    const ChildRun nothingLeft = runChild(data, dsn(), QStringLiteral("start"));
    EXPECT_EQ(nothingLeft.code, 0) << "3: the answer never came";
    EXPECT_TRUE(nothingLeft.out.contains(QStringLiteral("accepted 0 kept 0"))) << nothingLeft.out.toStdString();
}

TEST_F(CrashHandlerTest, WithReportingOffNothingIsWritten)
{
    // An empty DSN switches reporting off. The child still crashes and dies of its signal, but
    // leaves no report folder behind.
    const ChildRun crashed = runChild(data, QString(), QStringLiteral("segv"));
    EXPECT_TRUE(crashed.out.startsWith(QStringLiteral("not installed"))) << crashed.out.toStdString();
    EXPECT_EQ(crashed.code, SIGSEGV);
    EXPECT_FALSE(QFileInfo::exists(CrashHandler::reportFolder(data)));
}

TEST(CrashReportFile, AReportCutShortStillGivesAnEventAndForeignBytesNone)
{
    const QByteArray header = "velumark-crash-report 1\nevent_id 0123456789abcdef0123456789abcdef\nrelease 1.0.0\n";
    const DateTime fileTime = DateTime::utc(2024, 5, 1, 8);
    struct Case {
        const char *name;
        QByteArray report;
        QString type; // "" when no event may come of it
        QString value;
    };
    // The signal numbers are Linux ones: 7 is SIGBUS and 11 is SIGSEGV. Code 0 means that a
    // process sent the signal, so the address says nothing and is left out of the text.
    // St11logic_error is the mangled form of std::logic_error.
    const QList<Case> cases = {
        {"cut after the header", header, "native crash", "the crash report was cut short"},
        {"cut inside the stack", header + "kind signal\ntimestamp 1714555200 0\nsignal 7\ncode 1\naddress 0x8\nstack\n./v(ma",
         "SIGBUS", "Bus error (invalid address alignment) at 0x8"},
        {"sent by kill", header + "kind signal\nsignal 11\ncode 0\naddress 0x0\n", "SIGSEGV", "Segmentation fault"},
        {"terminate without an exception", header + "kind terminate\n", "std::terminate",
         "terminate called without an active exception"},
        {"terminate with a secret", header + "kind terminate\nexception_type St11logic_error\nexception_value bad password=x1y2\n",
         "std::logic_error", "bad password=******"},
        {"empty file", "", "", ""},
        {"another program's file", "core dump\n", "", ""},
        {"no event id", "velumark-crash-report 1\nrelease 1.0.0\nkind signal\nsignal 11\n", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto event = CrashHandler::eventFromReport(c.report, fileTime);
        ASSERT_EQ(event.has_value(), !c.type.isEmpty());
        if (!event)
            continue;
        EXPECT_EQ(event->exceptionType, c.type);
        EXPECT_EQ(event->exceptionValue, c.value);
        EXPECT_EQ(event->level, QStringLiteral("fatal"));
        EXPECT_EQ(event->release, QStringLiteral("1.0.0"));
        // Only the report cut inside the stack has a timestamp: 1714555200 seconds, or 09:20 UTC,
        // given here in microseconds. The others fall back to the file's time, 08:00, so the two
        // sources cannot be confused.
        EXPECT_EQ(event->timestamp, c.report.contains("timestamp") ? DateTime::fromMicrosecondsSinceEpoch(1714555200000000, true)
                                                                   : fileTime);
    }
}

} // namespace
