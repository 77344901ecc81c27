// The program itself, started as a child on a data folder it cannot use: it says which
// folder and why, and exits with 1 before anything else starts.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// The -1 stands for a run without a usable exit code and can never equal the 1 the tests expect,
// so a hung or crashed child fails them.
struct Outcome {
    int exitCode = -1;
    QString errors;
};

// Runs the built program to its end and returns what it left behind. The data folder travels in an
// environment variable, not as an argument, and the call blocks for as long as the child runs.
Outcome startProgram(const QString &dataFolder)
{
    QProcess child;
    // Starting from the parent's environment keeps everything else the child may need, such as
    // library paths; only two variables are set on top.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELUMARK_DATA_DIR"), dataFolder);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.start(QStringLiteral(VELUMARK_PROGRAM), {});
    // A false result means the child never started or still runs after 30 seconds, as a program
    // that accepted the folder would. The second wait lets the killed process end before its
    // QProcess is destroyed.
    if (!child.waitForFinished(30000)) {
        child.kill();
        child.waitForFinished();
        return {};
    }
    // The exit code means something only after a normal exit, so a crash is mapped to -1.
    return {child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1,
            QString::fromLocal8Bit(child.readAllStandardError())};
}

TEST(ProgramStart, AFolderThatCannotBeWrittenIsNamedWithItsReason)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("notes.txt"));
    // The temporary QFile closes at the end of the statement, leaving an empty file on disk.
    ASSERT_TRUE(QFile(file).open(QIODevice::WriteOnly));
    // Root writes where the permission bits forbid it, so a folder's own bits cannot
    // stop it; /proc takes no new file from anyone.
    QString unwritable = dir.filePath(QStringLiteral("read-only"));
    if (geteuid() == 0) {
        unwritable = QStringLiteral("/proc");
    } else {
        QDir().mkpath(unwritable);
        QFile::setPermissions(unwritable, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    ASSERT_TRUE(QFileInfo(unwritable).isDir());

    // The first case names the file in the way, not the folder asked for: for notes.txt/data the
    // reason is that notes.txt is a file. The empty reason in the last case leaves the cause
    // unchecked.
    const struct {
        const char *name;
        QString folder;
        QString reason;
    } cases[] = {
        {"below a file", file + QStringLiteral("/data"), QDir::toNativeSeparators(file) + QStringLiteral(" is a file, not a folder")},
        {"a file", file, QStringLiteral("it is a file, not a folder")},
        {"a folder that takes no file", unwritable, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = startProgram(c.folder);
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_TRUE(outcome.errors.contains(QStringLiteral("the data folder ") + QDir::toNativeSeparators(c.folder) +
                                            QStringLiteral(" cannot be used: ") + c.reason))
            << outcome.errors.toStdString();
        EXPECT_FALSE(outcome.errors.contains(QStringLiteral("already running"))) << outcome.errors.toStdString();
    }
    QFile::setPermissions(dir.filePath(QStringLiteral("read-only")), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                          QFileDevice::ExeOwner);
}

TEST(ProgramStart, AFolderInUseByAnotherProcessIsRefusedAsAlreadyRunning)
{
    QTemporaryDir dir;
    QLockFile held(dir.filePath(QStringLiteral("velumark.lock")));
    // Zero means no waiting. The lock stays with this process until the end of the test, so it is
    // still held while the child runs.
    ASSERT_TRUE(held.tryLock(0));

    const Outcome outcome = startProgram(dir.path());
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_TRUE(outcome.errors.contains(QStringLiteral("already running with the data folder ") +
                                        QDir::toNativeSeparators(dir.path())))
        << outcome.errors.toStdString();
    // QLockFile records the holder's process id, so the message must carry this test's own id, not
    // the child's.
    EXPECT_TRUE(outcome.errors.contains(QStringLiteral("(process %1)").arg(QCoreApplication::applicationPid())))
        << outcome.errors.toStdString();
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("database")}, QDir::Dirs).isEmpty())
        << "nothing of the store is made";
}

} // namespace
