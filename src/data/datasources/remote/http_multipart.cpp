/*
 * Builds an upload body in memory, part by part, and returns it with the content type that names
 * its boundary. Files are read while the body is built, so one unreadable file ends the whole
 * encoding with StoreError.
 */
#include "data/datasources/remote/http_multipart.h"

#include "core/utils/errors.h"
#include "core/utils/regular_file.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace {

// A quoted header parameter as browsers write it: quotes and line breaks escaped.
QByteArray quotedParameter(const QString &value)
{
    // A raw quote or line break would end the parameter or the header line; a"b becomes "a%22b".
    QByteArray out = value.toUtf8();
    out.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    return '"' + out + '"';
}

QByteArray readFile(const QString &path)
{
    try {
        // Never a FIFO or a device put in the file's place since it was chosen.
        return readRegularFile(path, regularFileCap());
    } catch (const FileError &) {
        throw StoreError(QStringLiteral("Cannot read the file to upload (%1)").arg(QFileInfo(path).fileName()));
    }
}

} // namespace

MultipartPayload encodeMultipart(const HttpMultipartBody &body)
{
    // Two random 64-bit numbers in hex make it very unlikely that the boundary occurs inside a
    // part, which is not checked.
    const QByteArray boundary =
        "----velumark" + QByteArray::number(QRandomGenerator::global()->generate64(), 16) +
        QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    QByteArray out;
    for (const HttpFormPart &p : body.parts) {
        // A file name without a path also makes a file part; its contents then come from value.
        const bool isFile = !p.filePath.isEmpty() || !p.fileName.isEmpty();
        out += "--" + boundary + "\r\nContent-Disposition: form-data; name=" + quotedParameter(p.name);
        if (isFile) {
            const QString fileName = p.fileName.isEmpty() ? QFileInfo(p.filePath).fileName() : p.fileName;
            out += "; filename=" + quotedParameter(fileName);
            out += "\r\nContent-Type: " + (p.contentType.isEmpty() ? QByteArray("application/octet-stream") : p.contentType);
        } else if (!p.contentType.isEmpty()) {
            out += "\r\nContent-Type: " + p.contentType;
        }
        out += "\r\n\r\n";
        out += p.filePath.isEmpty() ? p.value : readFile(p.filePath);
        out += "\r\n";
    }
    out += "--" + boundary + "--\r\n";
    return {out, "multipart/form-data; boundary=" + boundary};
}
