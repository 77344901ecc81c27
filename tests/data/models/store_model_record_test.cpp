/*
 * Checks that users, notebooks, stories, sync logs and page versions survive being written to a
 * StoredRow and read back. Cells are found by position, an absent value is a std::monostate, and a
 * row built from just a size shows what the readers give for absent cells. What a row does not
 * keep is applied to the expected value first: a nested user or notebook comes back as a
 * placeholder with its id, a UTC time is expected in local form, and a user's password and token
 * are gone.
 */
#include "data/models/notebook_model.h"
#include "data/models/notebook_model_record.h"
#include "data/models/page_version_model_record.h"
#include "data/models/story_model_record.h"
#include "data/models/sync_log_model_record.h"
#include "data/models/user_model.h"
#include "data/models/user_model_record.h"

#include <gtest/gtest.h>

namespace {

// The last microsecond of a year: in a zone east of UTC the local form falls in 2024, so a mistake
// in the conversion shows up in the date as well. Both constants have non-zero microseconds to
// reveal a time cut to milliseconds.
const DateTime someUtcTime = DateTime::utc(2023, 12, 31, 23, 59, 59, 999, 999);
const DateTime someLocalTime = DateTime::local(2024, 1, 2, 3, 4, 5, 6, 7);

// Password and token are filled in so that a test can see them dropped. One time is UTC and the
// other local, so a single user covers both forms.
User fullUser()
{
    User u;
    u.id = QStringLiteral("a00000000000000000000001");
    u.username = QStringLiteral("writer");
    u.email = QStringLiteral("w@example.com");
    u.password = QStringLiteral("never stored");
    u.inviteCode = QStringLiteral("INV");
    u.created = someUtcTime;
    u.updated = someLocalTime;
    u.regisetrPlatform = QStringLiteral("desktop");
    u.token = QStringLiteral("never stored either");
    return u;
}

TEST(UserModelRecord, RoundTripDropsPasswordAndToken)
{
    const User read = UserModel::deserialize(UserModel::serialize(fullUser()));
    User expected = fullUser();
    expected.password.clear();
    expected.token.clear();
    // The local updated needs no such change; the UTC created is expected as the same instant in
    // local form.
    expected.created = someUtcTime.toLocal();
    EXPECT_EQ(read, expected) << read.toString().toStdString();
}

TEST(UserModelRecord, TokenStoredByAnEarlierVersionStillReadsBack)
{
    StoredRow row = UserModel::serialize(fullUser());
    // Cell 5 holds the token. serialize() does not put the user's token there, so the test sets
    // the cell by hand to stand for an older row. Reordering the columns means changing this
    // index.
    row[5] = QStringLiteral("old token");
    EXPECT_EQ(UserModel::deserialize(row).token, QStringLiteral("old token"));
}

TEST(NotebookModelRecord, RoundTripAndDefaults)
{
    Notebook n;
    n.id = QStringLiteral("n00000000000000000000001");
    n.author = fullUser();
    n.title = QStringLiteral("Notes");
    // A negative status checks that the sign survives storage.
    n.status = -1;
    n.created = someLocalTime;
    n.updated = someUtcTime;
    n.emojiIcon = QStringLiteral("📓");
    n.style = QStringLiteral("rose");
    n.syncStatus = SyncItemStatus::deleted;
    const Notebook read = NotebookModel::deserialize(NotebookModel::serialize(n));
    Notebook expected = n;
    // The row keeps the author's id and nothing else of the user, so username, email and the rest
    // are lost.
    expected.author = UserModel::placeholder(n.author->id);
    expected.updated = someUtcTime.toLocal();
    EXPECT_EQ(read, expected) << read.toString().toStdString();

    Notebook bare;
    // An absent author or icon is written as an empty cell, not as an empty string, so the icon
    // can be read back as none.
    const StoredRow row = NotebookModel::serialize(bare);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(row[0])); // author
    EXPECT_TRUE(std::holds_alternative<std::monostate>(row[2])); // emojiIcon

    // Nine cells, all absent: the reader has to supply each value itself.
    const Notebook empty = NotebookModel::deserialize(StoredRow(9));
    Notebook defaults;
    // An absent author cell is read as a user with an empty id, not as no author, so the expected
    // notebook needs this on top of its defaults.
    defaults.author = UserModel::placeholder(QString());
    EXPECT_EQ(empty, defaults) << empty.toString().toStdString();
    EXPECT_EQ(empty.style, QStringLiteral("mint"));
    EXPECT_FALSE(empty.emojiIcon.has_value());
}

TEST(StoryModelRecord, RoundTripDropsPagesAndReadsPlaceholders)
{
    Story s;
    s.id = QStringLiteral("s00000000000000000000001");
    s.title = QStringLiteral("Story");
    s.status = 0;
    s.order = 4;
    s.author = fullUser();
    Notebook notebook;
    notebook.id = QStringLiteral("n00000000000000000000001");
    // The title is there to be lost: the story's row keeps the notebook's id, and the expected
    // notebook below is a bare placeholder.
    notebook.title = QStringLiteral("not stored with the story");
    s.notebook = notebook;
    // One page is enough to show that pages are dropped; they are expected back as none, not as an
    // empty list.
    s.pages = QList<Page>{Page()};
    s.emojiIcon = QStringLiteral("📖");
    s.created = someLocalTime;
    s.syncStatus = SyncItemStatus::updated;
    const Story read = StoryModel::deserialize(StoryModel::serialize(s));
    Story expected = s;
    expected.pages.reset();
    expected.author = UserModel::placeholder(s.author->id);
    expected.notebook = NotebookModel::placeholder(notebook.id);
    // Compared through the text form, which lists every field: Story's own operator== cannot
    // be instantiated before Page's (the two refer to each other).
    EXPECT_EQ(read.toString(), expected.toString());

    const Story empty = StoryModel::deserialize(StoredRow(10));
    EXPECT_EQ(empty.order, -1);
    // This must stop the test on failure, because the next lines look inside both optionals. As
    // with a notebook's author, an absent id gives a placeholder and not none.
    ASSERT_TRUE(empty.notebook && empty.author);
    EXPECT_EQ(empty.notebook->id, QString());
    EXPECT_EQ(empty.notebook->style, QStringLiteral("mint"));
    // An absent sync status is read as created.
    EXPECT_EQ(empty.syncStatus, SyncItemStatus::created);

    // The single-property read gives the stored id, or none when absent.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(StoryModel::deserializeProp(StoredRow(10), 4)));
}

TEST(SyncLogModelRecord, RoundTripAndDefaults)
{
    SyncLog log;
    log.id = QStringLiteral("l00000000000000000000001");
    log.status = SyncStatus::firstSyncRequired;
    log.created = someLocalTime;
    log.updated = someUtcTime;
    log.user = fullUser();
    log.message = QStringLiteral("pulled");
    log.currentSchemaVersion = QStringLiteral("1.2.0");
    log.lastSyncedSchemaVersion = QStringLiteral("1.1.0");
    log.enableSchemaVersion = QStringLiteral("1.0.0");
    // Both timestamps are far above 2147483647, so storing or reading them as 32-bit integers
    // would fail the comparison.
    log.lastPulledAt = 1714000000000;
    log.timestamp = 1714000000123;
    const SyncLog read = SyncLogModel::deserialize(SyncLogModel::serialize(log));
    SyncLog expected = log;
    // The log follows the same rules as the other records: its user shrinks to a placeholder and
    // its UTC time is expected in local form.
    expected.user = UserModel::placeholder(log.user->id);
    expected.updated = someUtcTime.toLocal();
    EXPECT_EQ(read, expected) << read.toString().toStdString();

    // Absent timestamp and message are written absent and read back as none.
    SyncLog bare;
    // Zero is a value, not a sign of absence, and must be read back as 0. It is set here so that
    // the check does not lean on the field's default.
    bare.lastPulledAt = 0;
    const StoredRow row = SyncLogModel::serialize(bare);
    // These cells are checked by position, so inserting a column before one of them shifts the
    // indexes.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(row[6]));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(row[8]));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(row[10]));
    const SyncLog readBare = SyncLogModel::deserialize(row);
    EXPECT_FALSE(readBare.timestamp || readBare.message);
    EXPECT_EQ(readBare.lastPulledAt, 0);

    // A log stored before the schema versions existed reads them as "0.0.0".
    const SyncLog empty = SyncLogModel::deserialize(StoredRow(11));
    EXPECT_EQ(empty.currentSchemaVersion, QStringLiteral("0.0.0"));
    EXPECT_EQ(empty.lastSyncedSchemaVersion, QStringLiteral("0.0.0"));
    EXPECT_EQ(empty.enableSchemaVersion, QStringLiteral("0.0.0"));
    EXPECT_EQ(empty.status, SyncStatus::disconnected);
    ASSERT_TRUE(empty.user.has_value());
    EXPECT_EQ(empty.user->id, QString());

    // 42 matches no known status. The reader falls back to disconnected, the same result as for an
    // absent cell, instead of passing on an undefined enum value.
    StoredRow unknownStatus(11);
    unknownStatus[7] = qint64(42);
    EXPECT_EQ(SyncLogModel::deserialize(unknownStatus).status, SyncStatus::disconnected);
}

TEST(PageVersionModelRecord, RoundTripAndDefaults)
{
    // A page version refers to its page by a plain id and both times are local, so nothing is lost
    // and the result is compared with v itself. updated is one microsecond after created, which
    // exposes swapped columns or lost precision.
    PageVersion v;
    v.id = QStringLiteral("v00000000000000000000001");
    v.pageId = QStringLiteral("p00000000000000000000001");
    v.title = QStringLiteral("T");
    v.content = QStringLiteral("C");
    v.created = someLocalTime;
    v.updated = someLocalTime.addMicroseconds(1);
    EXPECT_EQ(PageVersionModel::deserialize(PageVersionModel::serialize(v)), v);
    // Unlike the records with a nested user, an all-absent row gives exactly the default object,
    // with no placeholder to add.
    EXPECT_EQ(PageVersionModel::deserialize(StoredRow(6)), PageVersion());
}

} // namespace
