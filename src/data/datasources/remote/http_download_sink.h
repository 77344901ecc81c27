#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

class QSaveFile;

// Where a download's answer goes as it arrives: a temporary file beside the target,
// renamed to the target only by commit(). Destroyed without a commit it leaves no
// file behind, and an earlier file at the target stays as it was.
class DownloadSink {
public:
    explicit DownloadSink(QString path);
    ~DownloadSink();
    DownloadSink(const DownloadSink &) = delete;
    DownloadSink &operator=(const DownloadSink &) = delete;

    // Appends a chunk. Never throws (it runs in a Qt slot): a failure is kept for commit().
    void write(const QByteArray &chunk);
    // The bytes written so far.
    qint64 size() const { return size_; }
    // Whether a write failed (commit() then throws).
    bool failed() const { return failed_; }
    // Renames the temporary file to the target (an empty answer makes an empty file).
    // Throws StoreError when a write or the rename failed.
    void commit();

private:
    bool open();

    QString path_;
    std::unique_ptr<QSaveFile> file_;
    qint64 size_ = 0;
    bool failed_ = false;
};
