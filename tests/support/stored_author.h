#pragma once

// A signed-in author as an earlier run of the program left them, for tests that start the
// whole application: the profile saved as the program saves it, a finished first
// synchronisation and a story of pages in the store of the program's data folder.

#include "core/utils/object_id.h"
#include "data/datasources/local/object_store.h"
#include "data/datasources/local/preferences_data_source.h"
#include "data/models/story_model.h"
#include "data/models/user_model.h"
#include "data/reposities/profile_reposity_impl.h"
#include "core/utils/date_time.h"
#include "domain/entities/profile.h"
#include "domain/entities/sync_log.h"
#include "domain/entities/writing_item.h"
#include "support/async.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>

namespace stored_author {

// The signed-in profile (English, a stored token, the default desktop settings), with what
// `adjust` changes, saved through the profile store.
inline Profile saveProfile(const QString &userId, std::shared_ptr<PreferencesStore> preferences,
                           std::shared_ptr<CredentialStore> credentials,
                           const std::function<void(Profile &)> &adjust = {})
{
    Profile profile;
    profile.user.id = userId;
    profile.user.username = QStringLiteral("ada");
    profile.accessToken = QStringLiteral("stored-token");
    profile.locale = QStringLiteral("en_US");
    profile.desktopSetting = DesktopSetting{};
    if (adjust)
        adjust(profile);
    PreferencesDataSource source(std::move(preferences), std::move(credentials));
    ProfileReposityImpl reposity(source);
    awaitTask(reposity.saveProfile(profile));
    return profile;
}

// A synced page of the story "Drafts" written at `created` (the story and author are set
// by storePages).
inline Page page(const QString &title, const QString &content, const DateTime &created, int order = 0)
{
    Page p;
    p.id = ObjectId::generate();
    p.title = title;
    p.content = content;
    p.order = order;
    p.syncStatus = SyncItemStatus::synced;
    p.created = created;
    p.updated = created;
    return p;
}

// Under `dataFolder` (the program's data folder): a finished first synchronisation of
// `user` and, with pages, the story "Drafts" holding them. The pages as stored.
inline QList<Page> storePages(const QString &dataFolder, const User &user, QList<Page> pages, const DateTime &now)
{
    const auto store = ObjectStore::open(dataFolder + QStringLiteral("/data/database"));
    SyncLog finished;
    finished.id = QStringLiteral("log1");
    finished.status = SyncStatus::finished;
    finished.user = user;
    Story story;
    story.id = ObjectId::generate();
    story.title = QStringLiteral("Drafts");
    story.author = UserModel::placeholder(user.id);
    story.syncStatus = SyncItemStatus::synced;
    story.created = now;
    story.updated = now;
    for (Page &p : pages) {
        p.author = UserModel::placeholder(user.id);
        p.story = StoryModel::placeholder(story.id);
    }
    store->writeTxn([&] {
        store->syncLogs().put(finished);
        if (pages.isEmpty())
            return;
        store->stories().put(story);
        for (const Page &p : pages)
            store->pages().put(p);
    });
    return pages;
}

}  // namespace stored_author
