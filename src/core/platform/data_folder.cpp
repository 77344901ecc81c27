/*
 * Settles which folder holds the program's data, checks that it is usable, and derives the
 * preferences path and the credential name from it. chosen() takes VELUMARK_DATA_DIR or falls back
 * to defaultPath(), and prepare() reports trouble as text, empty for success. isDefault() and
 * credentialScope() go through canonical(), so a link to an existing folder counts as that folder.
 */
#include "core/platform/data_folder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace {

QString absoluteNative(const QString &path)
{
    return QDir::toNativeSeparators(QDir::cleanPath(QDir(path).absolutePath()));
}

// The path as the file system resolves it, links followed; a path that does not exist
// yet as written.
QString canonical(const QString &path)
{
    const QString resolved = QFileInfo(path).canonicalFilePath();
    return resolved.isEmpty() ? QDir::cleanPath(QDir(path).absolutePath()) : resolved;
}

// Why no file can be made in an existing folder ("" when one can).
QString writeProblem(const QString &folder)
{
    // Making a real file also catches what permission bits do not show, such as a read-only mount.
    // QTemporaryFile fills in the X's and deletes the file when probe goes out of scope.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".velumark-write-test-XXXXXX")));
    if (probe.open())
        return {};
    const QString reason = probe.errorString();
    return reason.isEmpty() ? QStringLiteral("files cannot be created in it") : reason;
}

} // namespace

QString DataFolder::chosen()
{
    const QString named = qEnvironmentVariable("VELUMARK_DATA_DIR");
    return absoluteNative(named.isEmpty() ? defaultPath() : named);
}

QString DataFolder::defaultPath()
{
    return absoluteNative(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
}

bool DataFolder::isDefault(const QString &path)
{
    return canonical(path) == canonical(defaultPath());
}

QString DataFolder::prepare(const QString &path)
{
    const QFileInfo info(path);
    if (info.exists() && !info.isDir())
        return QStringLiteral("it is a file, not a folder");
    if (!info.exists()) {
        // The nearest part of the path that exists tells why it cannot be made.
        QString existing = QFileInfo(path).absoluteFilePath();
        while (!QFileInfo::exists(existing)) {
            const QString parent = QFileInfo(existing).absolutePath();
            // A root is its own parent, so without this check a missing root would loop forever.
            if (parent == existing)
                break;
            existing = parent;
        }
        if (QFileInfo(existing).exists() && !QFileInfo(existing).isDir())
            return QStringLiteral("%1 is a file, not a folder").arg(QDir::toNativeSeparators(existing));
        if (!QDir().mkpath(path)) {
            // mkpath() gives only true or false, so the reason comes from a write test in the
            // nearest existing folder.
            const QString reason = QFileInfo(existing).isDir() ? writeProblem(existing) : QString();
            return reason.isEmpty() ? QStringLiteral("it cannot be created") : reason;
        }
    }
    return writeProblem(path);
}

QString DataFolder::preferencesFile(const QString &path)
{
    return QDir(path).filePath(QStringLiteral("preferences.ini"));
}

QString DataFolder::credentialScope(const QString &path)
{
    // For a missing folder the path is hashed as written, so a name taken before the folder is
    // created can differ from a later one when a link lies on the way.
    const QByteArray digest = QCryptographicHash::hash(canonical(path).toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toHex().left(16));
}
