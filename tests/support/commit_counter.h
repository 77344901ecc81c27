/*
 * Hooks a counter into the store's sqlite connection for the object's lifetime; a connection holds
 * one commit hook, so a second counter on the same store would displace the first.
 */
#pragma once

#include "data/datasources/local/object_store.h"

#include <sqlite3.h>

// Counts the write transactions committed on the store's connection while it lives.
class CommitCounter {
public:
    explicit CommitCounter(ObjectStore &store) : handle_(store.database().handle())
    {
        sqlite3_commit_hook(handle_, &CommitCounter::onCommit, this);
    }
    ~CommitCounter() { sqlite3_commit_hook(handle_, nullptr, nullptr); }
    CommitCounter(const CommitCounter &) = delete;
    CommitCounter &operator=(const CommitCounter &) = delete;
    int commits() const { return commits_; }

private:
    static int onCommit(void *self)
    {
        ++static_cast<CommitCounter *>(self)->commits_;
        // A nonzero result would turn the commit into a rollback.
        return 0;
    }
    sqlite3 *handle_;
    int commits_ = 0;
};
