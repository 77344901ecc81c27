/*
 * Gives a test its own object store on disk, which it can close and reopen.
 */
#pragma once

#include "data/datasources/local/object_store.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

// A store in a fresh temporary folder, opened at <tmp>/data/database.
struct TempStore {
    TempStore() { open(); }

    QString directory() const { return dir.filePath(QStringLiteral("data/database")); }
    void open() { store = ObjectStore::open(directory()); }
    void close() { store.reset(); }
    void reopen()
    {
        // Drops the old store first; open() alone would open the folder again while `store` still
        // held it.
        close();
        open();
    }

    // Declared before `store`, so the folder is deleted after the store is released.
    QTemporaryDir dir;
    std::shared_ptr<ObjectStore> store;
};

inline Page storedPage(const QString &id, const QString &storyId = QStringLiteral("s00000000000000000000001"))
{
    Page page;
    page.id = id;
    page.title = QStringLiteral("Page ") + id.right(2);
    Story story;
    story.id = storyId;
    page.story = story;
    return page;
}
