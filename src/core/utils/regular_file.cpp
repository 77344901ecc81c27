/*
 * Reads a whole file into memory, but only a regular one and only up to a byte limit given by the
 * caller. Both platform branches follow the same path: check the name, open, then read in chunks
 * while holding the running total to the limit. A refusal by these rules is a RefusedFileError,
 * while a failing system call or Qt operation is a plain FileError. The first derives from the
 * second, so a handler that tells them apart must catch RefusedFileError first.
 */
#include "core/utils/regular_file.h"

#include "core/utils/build_config.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

QString refusalText(const QString &path, FileRefusal reason, qint64 maxBytes)
{
    return reason == FileRefusal::notRegular
                   ? QStringLiteral("%1 is not a regular file").arg(path)
                   : QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(maxBytes);
}

void refuseUnlessRegular(const QString &path, bool regular, qint64 size, qint64 maxBytes)
{
    // The kind is tested before the size, so a directory is reported as not regular whatever its
    // size. A file of exactly maxBytes passes.
    if (!regular)
        throw RefusedFileError(path, FileRefusal::notRegular, maxBytes);
    if (size > maxBytes)
        throw RefusedFileError(path, FileRefusal::tooLarge, maxBytes);
}

constexpr qint64 chunkBytes = 64 * 1024;

#ifdef Q_OS_UNIX
// Reads errno, so it must be called directly after the failed call, before anything else can
// change it.
[[noreturn]] void throwSystemError(const char *what, const QString &path)
{
    throw FileError(QStringLiteral("Cannot %1 %2: %3").arg(QLatin1String(what), path,
                                                         QString::fromLocal8Bit(std::strerror(errno))));
}
#endif

} // namespace

RefusedFileError::RefusedFileError(const QString &path, FileRefusal reason, qint64 maxBytes)
    : FileError(refusalText(path, reason, maxBytes)), reason_(reason), maxBytes_(maxBytes)
{
}

qint64 regularFileCap()
{
    return BuildConfig::current().maxResponseBytes;
}

#ifdef Q_OS_UNIX

void checkRegularFile(const QString &path, qint64 maxBytes)
{
    struct stat status {};
    // stat follows symbolic links: a link to a regular file passes, and a dangling one fails here.
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        throwSystemError("open", path);
    refuseUnlessRegular(path, S_ISREG(status.st_mode), qint64(status.st_size), maxBytes);
}

QByteArray readRegularFile(const QString &path, qint64 maxBytes)
{
    // Refused before the open: opening a FIFO for reading waits for its writer.
    checkRegularFile(path, maxBytes);
    // Without waiting, and checked again on what was opened: the name may have been
    // given to a FIFO or a device since.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        throwSystemError("open", path);
    // Closes the descriptor on every way out, including the throws below.
    const struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        throwSystemError("read", path);
    refuseUnlessRegular(path, S_ISREG(status.st_mode), qint64(status.st_size), maxBytes);

    QByteArray bytes;
    // The check above bounds this size by maxBytes. It is only a hint, since the file may still
    // grow; the loop reads to the real end.
    bytes.reserve(qsizetype(status.st_size));
    char chunk[chunkBytes];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0) {
            // A signal interrupted the read before any data came, so it is simply repeated.
            if (errno == EINTR)
                continue;
            throwSystemError("read", path);
        }
        if (got == 0)
            return bytes;
        // Tested before the append, so the buffer stays within the limit even if the file grew
        // after fstat. With a limit of 100000, a chunk of 65536 fits, but 40000 more would make
        // 105536 and is refused.
        if (bytes.size() + got > maxBytes)
            throw RefusedFileError(path, FileRefusal::tooLarge, maxBytes);
        bytes.append(chunk, qsizetype(got));
    }
}

#else

void checkRegularFile(const QString &path, qint64 maxBytes)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw FileError(QStringLiteral("Cannot open %1: no such file").arg(path));
    refuseUnlessRegular(path, info.isFile(), info.size(), maxBytes);
}

QByteArray readRegularFile(const QString &path, qint64 maxBytes)
{
    checkRegularFile(path, maxBytes);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("Cannot open %1: %2").arg(path, file.errorString()));
    QByteArray bytes;
    for (;;) {
        const QByteArray chunk = file.read(chunkBytes);
        // An empty chunk can mean an error or the end of the file, so the error is looked at
        // first; otherwise a failed read would pass for a complete file.
        if (file.error() != QFileDevice::NoError)
            throw FileError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
        if (chunk.isEmpty())
            return bytes;
        if (bytes.size() + chunk.size() > maxBytes)
            throw RefusedFileError(path, FileRefusal::tooLarge, maxBytes);
        bytes.append(chunk);
    }
}

#endif
