// Prepares what a signed-in author's earlier run of Velumark left behind, for typing into
// the real program from outside (bench/outside/typing.sh): the profile in this session's
// preferences and credential store (the ones the program itself uses), and in the data
// folder's database the first synchronisation done and one story holding one page with
// the text of FILE. Run it inside the same private session as the program.
//   velumark_seed_page DATA_FOLDER FILE
#include "app/core/global/application_info.h"
#include "core/platform/credential_store.h"
#include "core/platform/preferences_store.h"
#include "core/utils/object_id.h"
#include "data/datasources/local/object_store.h"
#include "data/datasources/local/preferences_data_source.h"
#include "data/models/story_model.h"
#include "data/models/user_model.h"
#include "data/reposities/profile_reposity_impl.h"
#include "support/async.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>
#include <exception>

namespace {

const QString authorId = QStringLiteral("5f0c1e2d3b4a59687a6b5c4d");

void seedDatabase(const QString &folder, const QString &text)
{
    const QString databaseFolder = folder + QStringLiteral("/database");
    if (!QDir().mkpath(databaseFolder))
        throw std::runtime_error("cannot create the database folder");
    const auto store = ObjectStore::open(databaseFolder, ApplicationInfo::productName());
    SyncLog finished;
    finished.id = QStringLiteral("log1");
    finished.status = SyncStatus::finished;
    finished.user = User{.id = authorId};
    Story story;
    story.id = ObjectId::generate();
    story.title = QStringLiteral("Drafts");
    story.author = UserModel::placeholder(authorId);
    story.syncStatus = SyncItemStatus::synced;
    Page page;
    page.id = ObjectId::generate();
    page.title = QStringLiteral("A long page");
    page.content = text;
    page.author = UserModel::placeholder(authorId);
    page.story = StoryModel::placeholder(story.id);
    page.syncStatus = SyncItemStatus::synced;
    page.created = DateTime::fromMicrosecondsSinceEpoch(1700000000000000LL, true);
    page.updated = page.created;
    store->writeTxn([&] {
        store->syncLogs().put(finished);
        store->stories().put(story);
        store->pages().put(page);
    });
}

void seedProfile()
{
    const QString product = ApplicationInfo::productName();
    auto preferences = std::make_shared<SettingsPreferencesStore>(product, product);
    auto credentials = std::make_shared<KeychainCredentialStore>(product);
    PreferencesDataSource source(preferences, credentials);
    ProfileReposityImpl profiles(source);
    Profile profile;
    profile.user.id = authorId;
    profile.user.username = QStringLiteral("ada");
    profile.accessToken = QStringLiteral("outside-typing-token");
    profile.locale = QStringLiteral("en_US");
    awaitTask(profiles.saveProfile(profile));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fputs("usage: velumark_seed_page DATA_FOLDER FILE\n", stderr);
        return 2;
    }
    QFile in(QString::fromLocal8Bit(argv[2]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "velumark_seed_page: cannot read %s\n", argv[2]);
        return 1;
    }
    try {
        seedDatabase(QString::fromLocal8Bit(argv[1]), QString::fromUtf8(in.readAll()));
        seedProfile();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "velumark_seed_page: %s\n", e.what());
        return 1;
    } catch (...) {
        std::fputs("velumark_seed_page: failed\n", stderr);
        return 1;
    }
    return 0;
}
