/*
 * Gathers a download's chunks in a QSaveFile opened on first need, and holds back any failure
 * until commit() throws it.
 */
#include "data/datasources/remote/http_download_sink.h"

#include "core/utils/errors.h"

#include <QFileInfo>
#include <QSaveFile>

DownloadSink::DownloadSink(QString path) : path_(std::move(path)) {}

DownloadSink::~DownloadSink() = default;

bool DownloadSink::open()
{
    if (file_)
        return true;
    file_ = std::make_unique<QSaveFile>(path_);
    // Never write into the target itself: a failure must leave it as it was.
    file_->setDirectWriteFallback(false);
    return file_->open(QIODevice::WriteOnly);
}

void DownloadSink::write(const QByteArray &chunk)
{
    if (failed_)
        return;
    // A short write also counts as failure, so size_ covers only chunks taken whole.
    if (!open() || file_->write(chunk) != chunk.size()) {
        failed_ = true;
        return;
    }
    size_ += chunk.size();
}

void DownloadSink::commit()
{
    // Without an earlier write file_ is still null, and the commit below would dereference it.
    if (!failed_ && !open())
        failed_ = true;
    if (failed_ || !file_->commit())
        throw StoreError(QStringLiteral("Cannot write the downloaded file (%1)").arg(QFileInfo(path_).fileName()));
}
