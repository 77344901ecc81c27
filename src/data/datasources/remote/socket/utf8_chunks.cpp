/*
 * Gathers UTF-8 pieces into chunks reserved at full size, then decodes them in order into one
 * string, freeing each chunk once it is decoded.
 */
#include "data/datasources/remote/socket/utf8_chunks.h"

#include <QStringDecoder>
#include <algorithm>

void Utf8Chunks::append(QByteArrayView text)
{
    if (text.isEmpty())
        return;
    // A piece is never split: with 65,000 bytes held, 1,000 more open a new chunk, and a piece
    // above chunkSize gets a chunk of its own size.
    if (chunks_.isEmpty() || chunks_.last().size() + text.size() > chunkSize) {
        QByteArray chunk;
        chunk.reserve(std::max(chunkSize, text.size()));
        chunks_.append(std::move(chunk));
    }
    chunks_.last().append(text);
    size_ += text.size();
}

QString Utf8Chunks::takeString()
{
    // One decoder for all chunks: a character cut between two chunks is decoded whole.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    QString text(decoder.requiredSpace(size_), Qt::Uninitialized);
    QChar *end = text.data();
    for (QByteArray &chunk : chunks_) {
        end = decoder.appendToBuffer(end, chunk);
        chunk = QByteArray();
    }
    chunks_.clear();
    size_ = 0;
    text.truncate(end - text.constData());
    return text;
}
