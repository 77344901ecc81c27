#pragma once

#include "core/utils/errors.h"

#include <QByteArray>
#include <QString>

// Why a file the author named (picked, dropped) was not read.
enum class FileRefusal {
    notRegular, // a FIFO, a device, a socket or a folder (links followed)
    tooLarge,   // more bytes than the cap
};

// A file that is refused before anything is read from it: opening a FIFO waits for a
// writer and a device such as /dev/zero never ends, so only regular files of a bounded
// size are ever read.
class RefusedFileError : public FileError {
public:
    RefusedFileError(const QString &path, FileRefusal reason, qint64 maxBytes);
    FileRefusal reason() const { return reason_; }
    qint64 maxBytes() const { return maxBytes_; }

private:
    FileRefusal reason_;
    qint64 maxBytes_;
};

// The largest file the program reads on the author's word: the largest download it takes.
qint64 regularFileCap();

// Throws RefusedFileError when `path` (links followed) names anything but a regular file
// of at most maxBytes, FileError when there is nothing there. Reads nothing, never waits.
void checkRegularFile(const QString &path, qint64 maxBytes);

// The bytes of the regular file at `path` (links followed), refused as checkRegularFile
// refuses; a file that grows past maxBytes while it is read is refused too. Throws
// FileError when the file is missing or cannot be read. Never waits for a writer.
QByteArray readRegularFile(const QString &path, qint64 maxBytes);
