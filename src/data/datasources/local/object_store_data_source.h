#pragma once

#include "data/datasources/local/object_store.h"

#include <memory>

// The open store, shared by the user, page, story, notebook and sync-log repositories.
// Built once at start-up around the store opened in ObjectStore::defaultDirectory().
class ObjectStoreDataSource {
public:
    explicit ObjectStoreDataSource(std::shared_ptr<ObjectStore> store);

    ObjectStore &store() const { return *store_; }

    const ObjectCollection<User> &users() const { return store_->users(); }
    const ObjectCollection<Notebook> &notebooks() const { return store_->notebooks(); }
    const ObjectCollection<Story> &stories() const { return store_->stories(); }
    const ObjectCollection<Page> &pages() const { return store_->pages(); }
    const ObjectCollection<SyncLog> &syncLogs() const { return store_->syncLogs(); }
    const ObjectCollection<PageVersion> &pageVersions() const { return store_->pageVersions(); }
    PageContentJournal &pageJournal() const { return store_->pageJournal(); }

    template <class F>
    auto writeTxn(F &&body) const
    {
        return store_->writeTxn(std::forward<F>(body));
    }
    template <class F>
    auto readTxn(F &&body) const
    {
        return store_->readTxn(std::forward<F>(body));
    }

private:
    std::shared_ptr<ObjectStore> store_;
};
