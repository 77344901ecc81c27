#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// Strict readers of the server's "pulled" and "pushed" messages. A value of the
// wrong type throws FormatError naming what was expected, so that the step reading
// it fails as a whole.
namespace sync_messages {

// {"created": [], "updated": [], "deleted": []}: stands for a kind a message leaves out.
QJsonObject emptyChangeSet();

QJsonObject requireMap(const QJsonValue &value, const QString &what);
QJsonArray requireList(const QJsonValue &value, const QString &what);
QString requireText(const QJsonValue &value, const QString &what);
bool requireBool(const QJsonValue &value, const QString &what);

// A server time: an integer, or its decimal text.
qint64 parseTimestamp(const QJsonValue &value);

// The change map of one kind ("notebooks", "stories", "pages") of a "changes"
// object, or the empty change set when the kind is missing (or null).
QJsonObject kindChanges(const QJsonObject &changes, const QString &kind);

// Whether the message carries the key with a value other than null.
bool has(const QJsonObject &message, const QString &key);

// An element of a "deleted" list as text: a string as it is, a number in decimal.
QString idText(const QJsonValue &value);

// Lists of a message are read and stored a slice at a time, each slice its own store
// transaction, so that a message of thousands of items never exists as entities all at
// once.
inline constexpr qsizetype sliceSize = 250;

// Elements [from, from + sliceSize) of the list; they share their data with it.
QJsonArray sliceOf(const QJsonArray &list, qsizetype from);

} // namespace sync_messages
