#pragma once

#include "app/l10n/velu_localizations.h"
#include "core/utils/regular_file.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <gtest/gtest.h>

#include <sys/stat.h>

// Files an author might name that must never be waited on or read whole: a FIFO (an
// open waits for a writer that never comes), a link to /dev/zero (reading never ends)
// and a sparse regular file one byte over the cap (it costs no disk). A reader that
// falls for one hangs the test (its timeout fails it) or fills the memory.
struct HostileFile {
    const char *what;
    QString path;
    FileRefusal refusal;
};

// An ordinary file beside them, holding `bytes`.
inline QString makeRegularFile(const QString &folder, const QString &name, const QByteArray &bytes)
{
    const QString path = QDir(folder).filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    return path;
}

// The three, named "<kind>.<extension>" in `folder`.
inline QList<HostileFile> makeHostileFiles(const QString &folder, const QString &extension)
{
    const QDir dir(folder);
    const QString fifo = dir.filePath(QStringLiteral("fifo.") + extension);
    const QString zero = dir.filePath(QStringLiteral("zero.") + extension);
    const QString huge = dir.filePath(QStringLiteral("huge.") + extension);
    EXPECT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0) << "mkfifo " << fifo.toStdString();
    EXPECT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    QFile sparse(huge);
    EXPECT_TRUE(sparse.open(QIODevice::WriteOnly) && sparse.resize(regularFileCap() + 1));
    return {{"a FIFO", fifo, FileRefusal::notRegular},
            {"a link to /dev/zero", zero, FileRefusal::notRegular},
            {"a sparse file over the cap", huge, FileRefusal::tooLarge}};
}

// The toast that tells the author such a file was not opened (the cap in MB).
inline QString refusedFileToast()
{
    return VeluLocalizations().regularFileOnly(int(regularFileCap() / (1024 * 1024)));
}
