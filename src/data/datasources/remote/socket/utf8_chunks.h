#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

// A long UTF-8 text written in pieces and then taken as one QString. The pieces go into
// chunks of about a megabyte instead of one buffer that doubles as it grows, and the
// chunks are let go while the string is decoded: a text of many megabytes (a push of
// thousands of pages) exists about once in memory, never as several growing copies.
class Utf8Chunks {
public:
    static constexpr qsizetype chunkSize = 64 * 1024;

    void append(QByteArrayView text);
    // Bytes appended so far.
    qsizetype size() const { return size_; }
    // The whole text, decoded as QString::fromUtf8 would; leaves this empty.
    QString takeString();

private:
    QList<QByteArray> chunks_;
    qsizetype size_ = 0;
};
