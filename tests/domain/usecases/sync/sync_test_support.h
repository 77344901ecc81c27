/*
 * Builds the data that sync tests feed in and boils down what comes out. The entity builders make
 * stored items owned by kUser; json turns such an item into the server's form, jsonList gathers
 * several, changeSet sorts them into created, updated and deleted, and pulled or pushed wraps the
 * result as a whole server answer. On the way back, idsOf and statusesOf reduce lists to plain
 * values that a test can compare in one line.
 */
#pragma once

// Builders of the server's messages and of stored items for the synchronisation tests.

#include "domain/entities/sync_records.h"
#include "domain/entities/writing_item.h"
#include "domain/usecases/sync/sync_support.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <ostream>

// Readable values in failure messages (file-local: only these tests print them).
[[maybe_unused]] static void PrintTo(SyncStatus value, std::ostream *os) { *os << enumText(value).toStdString(); }
// GoogleTest finds PrintTo through the namespace of the argument's type, so these overloads stay
// outside sync_test.
[[maybe_unused]] static void PrintTo(SyncItemStatus value, std::ostream *os) { *os << enumText(value).toStdString(); }

namespace sync_test {

inline const QString kUser = QStringLiteral("u1");

// Runs work that is already queued, with further rounds for events that handlers post in turn. The
// number of rounds is fixed, so it returns without waiting for timers that are not due yet.
inline void drain()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

inline Notebook notebook(QString id, QString title, SyncItemStatus status = SyncItemStatus::synced)
{
    return Notebook{.author = User{.id = kUser}, .title = std::move(title), .id = std::move(id), .syncStatus = status};
}

inline Story story(QString id, QString title, SyncItemStatus status = SyncItemStatus::synced, QString notebookId = {})
{
    Story s{.title = std::move(title), .order = 0, .id = std::move(id), .author = User{.id = kUser}, .syncStatus = status};
    // An empty id leaves the notebook unset instead of pointing at a notebook without an id, so a
    // story built with the defaults belongs to none.
    if (!notebookId.isEmpty())
        s.notebook = Notebook{.id = notebookId};
    return s;
}

// Numbered lines that, as a page's text, its base and the pulled text, make a turn's
// worth of a pull's merging.
inline QString turnOfText()
{
    QString text;
    // The text is counted three times, for the page, its base and the pulled version. With a
    // budget of 300, for example, four lines of 23 characters give 276 and the loop goes on; the
    // fifth gives 345 and ends it.
    for (int line = 0; text.size() * 3 < sync_support::PullTurn::characters; ++line)
        text += QStringLiteral("Line %1 of a long page.\n").arg(line);
    return text;
}

// Unlike story(), this sets the reference whatever the id is: an empty storyId still yields a
// story, and json then writes an empty "story" value.
inline Page page(QString id, QString title, QString content = {}, SyncItemStatus status = SyncItemStatus::synced,
                 PageType type = PageType::page, QString storyId = QStringLiteral("s1"))
{
    return Page{.title = std::move(title),
                .order = 0,
                .type = type,
                .id = std::move(id),
                .author = User{.id = kUser},
                .story = Story{.id = std::move(storyId)},
                .content = std::move(content),
                .syncStatus = status};
}

// The wire form the server sends ("_id", references as ids).
inline QJsonObject json(const Notebook &n)
{
    QJsonObject o{{QStringLiteral("_id"), n.id},
                  {QStringLiteral("title"), n.title},
                  {QStringLiteral("status"), n.status},
                  {QStringLiteral("style"), n.style},
                  {QStringLiteral("author"), n.author ? n.author->id : QString()}};
    if (n.emojiIcon)
        o.insert(QStringLiteral("emojiIcon"), *n.emojiIcon);
    return o;
}

inline QJsonObject json(const Story &s)
{
    QJsonObject o{{QStringLiteral("_id"), s.id},
                  {QStringLiteral("title"), s.title},
                  {QStringLiteral("status"), s.status},
                  {QStringLiteral("order"), s.order},
                  {QStringLiteral("author"), s.author ? s.author->id : QString()}};
    // Both checks are needed: a notebook that is set but has an empty id is left out of the
    // message as well, so the key is either absent or a usable reference.
    if (s.notebook && !s.notebook->id.isEmpty())
        o.insert(QStringLiteral("notebook"), s.notebook->id);
    if (s.emojiIcon)
        o.insert(QStringLiteral("emojiIcon"), *s.emojiIcon);
    return o;
}

// The sync status is local and is not written, here or in the other overloads. Optional references
// and icons are left out when unset, not sent as null.
inline QJsonObject json(const Page &p)
{
    QJsonObject o{{QStringLiteral("_id"), p.id},
                  {QStringLiteral("title"), p.title},
                  {QStringLiteral("content"), p.content},
                  {QStringLiteral("status"), p.status},
                  {QStringLiteral("order"), p.order},
                  {QStringLiteral("type"), int(p.type)},
                  {QStringLiteral("author"), p.author ? p.author->id : QString()}};
    if (p.story)
        o.insert(QStringLiteral("story"), p.story->id);
    if (p.parent)
        o.insert(QStringLiteral("parent"), p.parent->id);
    return o;
}

// The json overload is picked by the element type. The overloads must stand above this template,
// because the entity types live outside sync_test and a later overload would not be found through
// them.
template <class T>
QJsonArray jsonList(const QList<T> &items)
{
    QJsonArray out;
    for (const auto &item : items)
        out.append(json(item));
    return out;
}

inline QJsonArray ids(const QStringList &list)
{
    QJsonArray out;
    for (const auto &id : list)
        out.append(id);
    return out;
}

// All three keys are present even when their lists are empty. Created and updated take whole items
// from jsonList, while ids makes a list of bare ids.
inline QJsonObject changeSet(QJsonArray created = {}, QJsonArray updated = {}, QJsonArray deleted = {})
{
    return QJsonObject{{QStringLiteral("created"), created},
                       {QStringLiteral("updated"), updated},
                       {QStringLiteral("deleted"), deleted}};
}

inline QJsonObject pulled(qint64 timestamp, QJsonObject changes = {}, QString schemaVersion = QStringLiteral("1.0.0"))
{
    return QJsonObject{{QStringLiteral("timestamp"), timestamp},
                       {QStringLiteral("schemaVersion"), schemaVersion},
                       {QStringLiteral("changes"), changes}};
}

// The two change sets are optional so that a test can tell a missing key from an empty one:
// nullopt leaves the key out, an empty object is still written.
inline QJsonObject pushed(bool applied, qint64 timestamp, QString schemaVersion = QStringLiteral("1.0.0"),
                          std::optional<QJsonObject> changes = std::nullopt,
                          std::optional<QJsonObject> deltaChanges = std::nullopt)
{
    QJsonObject o{{QStringLiteral("changesApplied"), applied},
                  {QStringLiteral("timestamp"), timestamp},
                  {QStringLiteral("schemaVersion"), schemaVersion}};
    if (changes)
        o.insert(QStringLiteral("changes"), *changes);
    if (deltaChanges)
        o.insert(QStringLiteral("deltaChanges"), *deltaChanges);
    return o;
}

// Keeps order and duplicates, so a comparison also catches an item that is listed twice or out of
// turn.
template <class T>
QStringList idsOf(const QList<T> &items)
{
    QStringList out;
    for (const auto &item : items)
        out.append(item.id);
    return out;
}

inline QList<SyncStatus> statusesOf(const QList<SyncEvent> &events)
{
    QList<SyncStatus> out;
    for (const auto &e : events)
        out.append(e.status);
    return out;
}

} // namespace sync_test
