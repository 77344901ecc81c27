#pragma once

#include "domain/entities/sync_log.h"
#include "domain/entities/writing_item.h"

#include <QList>

// The records of one batch of the crash test's writer, so that the test can check them.
// A batch also saves one key typed into the page typedPageId through the page journal.
namespace StoreWriterBatch {

constexpr int pagesPerBatch = 10;

inline QString pageId(qint64 batch, int index)
{
    return QStringLiteral("page-%1-%2").arg(batch).arg(index);
}

inline QString content(qint64 batch, int index)
{
    // About 2 KB, different for every page.
    return QStringLiteral("%1:%2 ").arg(batch).arg(index).repeated(200).left(2048);
}

inline QList<Page> pages(qint64 batch)
{
    QList<Page> list;
    for (int i = 0; i < pagesPerBatch; ++i) {
        Page page;
        page.id = pageId(batch, i);
        page.title = QStringLiteral("written");
        page.content = content(batch, i);
        page.order = i;
        list.append(page);
    }
    return list;
}

// The first page of a batch, rewritten by the batch after it.
inline Page rewritten(qint64 batch)
{
    Page page = pages(batch).first();
    page.title = QStringLiteral("rewritten");
    return page;
}

// A page typed into through the page journal: each batch adds one key to it.
inline const QString typedPageId = QStringLiteral("typed-page");

inline QString typed(qint64 batch)
{
    QString text = QStringLiteral("Typed: ");
    for (qint64 b = 0; b <= batch; ++b)
        text += QChar(u'0' + char16_t(b % 10));
    return text;
}

inline SyncLog log(qint64 batch)
{
    SyncLog log;
    log.id = QStringLiteral("log-%1").arg(batch);
    log.lastPulledAt = batch;
    log.status = SyncStatus::finished;
    return log;
}

} // namespace StoreWriterBatch
