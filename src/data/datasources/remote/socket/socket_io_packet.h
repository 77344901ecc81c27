#pragma once

#include "data/core/ordered_json.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QStringView>
#include <optional>

// Socket.IO packets, carried in the data of Engine.IO message packets:
//   <type>[<attachments>-][<namespace>,][<ack id>][<JSON payload>]
// The default namespace "/" is left out of the text. Type 4 is CONNECT_ERROR in the
// protocol of Engine.IO 4 and ERROR in the older one; both mean a refused connect.
enum class SocketIoPacketType {
    connect = 0,
    disconnect = 1,
    event = 2,
    ack = 3,
    connectError = 4,
    binaryEvent = 5,
    binaryAck = 6,
};

struct SocketIoPacket {
    SocketIoPacketType type = SocketIoPacketType::event;
    QString nsp = QStringLiteral("/");
    std::optional<qint64> id;
    int attachments = 0; // binary packets only
    std::optional<OrderedJson> data;

    bool operator==(const SocketIoPacket &) const = default;
};

// A received packet with its payload as Qt's JSON tree, as the socket reads it.
struct SocketIoMessage {
    SocketIoPacketType type = SocketIoPacketType::event;
    QString nsp = QStringLiteral("/");
    std::optional<qint64> id;
    int attachments = 0;
    std::optional<QJsonValue> data;
};

namespace SocketIo {

QString encode(const SocketIoPacket &packet);
// Absent for text that is no valid packet: unknown type, bad attachment count,
// payload that is not JSON or not of the packet type's shape (an event needs a
// non-empty array starting with its name).
std::optional<SocketIoPacket> decode(QStringView text);
// The same packet from text[from...], with its payload read once into one tree. The
// text is let go as soon as the payload is copied out of it, so that a message of
// many megabytes is never held as text, copies and tree at once.
std::optional<SocketIoMessage> decodeMessage(QString text, qsizetype from = 0);
// ["name", data]: the payload of an event with one argument.
SocketIoPacket event(const QString &nsp, const QString &name, const OrderedJson &data);
// The text of that event up to its argument, in UTF-8: the prefix, the argument's JSON
// and "]" are the text encode(event(nsp, name, argument)) gives, written without
// building the argument's tree.
QByteArray eventPrefix(const QString &nsp, const QString &name);

} // namespace SocketIo
