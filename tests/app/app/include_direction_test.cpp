// The user interface's includes point one way: core and the kit include nothing of the
// shell, the features or the application; the features include nothing of the shell or
// the application. (The shell and the application include anything.)
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// "file:line: include" for each include of `folder`'s sources that names one of `below`.
QStringList includesInto(const QString &folder, const QStringList &below)
{
    const QString root = QStringLiteral(VELUMARK_SOURCE_DIR "/src/");
    const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s+\"(app/[a-z_]+)/"));
    QStringList found;
    QDirIterator files(root + folder, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        int line = 0;
        while (!file.atEnd()) {
            const QString text = QString::fromUtf8(file.readLine()).trimmed();
            ++line;
            const QRegularExpressionMatch match = include.match(text);
            if (match.hasMatch() && below.contains(match.captured(1)))
                found << QStringLiteral("%1:%2: %3").arg(path.mid(root.size())).arg(line).arg(text);
        }
    }
    return found;
}

} // namespace

TEST(IncludeDirection, CoreAndTheKitAndTheFeaturesIncludeNothingAboveThem)
{
    const QStringList aboveCore{QStringLiteral("app/shell"), QStringLiteral("app/features"), QStringLiteral("app/app")};
    for (const char *folder : {"app/core", "app/widgets"})
        EXPECT_EQ(includesInto(QString::fromLatin1(folder), aboveCore).join(QLatin1Char('\n')).toStdString(), "")
            << folder;
    const QStringList aboveFeatures{QStringLiteral("app/shell"), QStringLiteral("app/app")};
    EXPECT_EQ(includesInto(QStringLiteral("app/features"), aboveFeatures).join(QLatin1Char('\n')).toStdString(), "");
    // The check reads the tree it guards.
    EXPECT_FALSE(includesInto(QStringLiteral("app/shell"), {QStringLiteral("app/features")}).isEmpty());
}
