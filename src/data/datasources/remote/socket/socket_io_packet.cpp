/*
 * Turns Socket.IO packets into text and back. decodeMessage walks the text once from left to
 * right, taking each optional part by its first character, then has parseValue read the rest as
 * JSON and isPayloadValid check its shape against the type. decode builds on it and converts the
 * payload to the ordered form. encode and eventPrefix write the same layout, so a change to one
 * has to be made in the other and in the parser.
 */
#include "data/datasources/remote/socket/socket_io_packet.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>

namespace {

// ASCII digits only; QChar::isDigit would also take the digits of other scripts.
bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isBinary(SocketIoPacketType type)
{
    return type == SocketIoPacketType::binaryEvent || type == SocketIoPacketType::binaryAck;
}

// Any JSON value, also a bare string or number, which QJsonDocument does not take at
// the top level: those (always short) are read inside brackets. Absent when not JSON.
std::optional<QJsonValue> parseValue(QByteArray utf8)
{
    const bool container = !utf8.isEmpty() && (utf8.front() == '[' || utf8.front() == '{');
    if (!container)
        utf8 = QByteArray("[") + utf8 + QByteArray("]");
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(utf8, &error);
    utf8 = QByteArray(); // the text goes before the tree is used
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    if (container)
        return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    // The brackets could turn bad text into a valid array: "1,2" becomes [1,2] and empty text
    // becomes [], so exactly one element is required.
    if (!doc.isArray() || doc.array().size() != 1)
        return std::nullopt;
    return doc.array().at(0);
}

// A whole number that the ordered form keeps as an integer (below 2^53).
bool isInteger(const QJsonValue &value)
{
    if (!value.isDouble())
        return false;
    const double d = value.toDouble();
    // From 2^53 on a double can no longer tell neighbouring whole numbers apart. 3.0 passes, 2.5
    // does not.
    return d == std::floor(d) && std::fabs(d) < 9007199254740992.0;
}

bool isPayloadValid(SocketIoPacketType type, const QJsonValue &payload)
{
    // Asked only when there is a payload, so false for disconnect means that it may not carry one.
    switch (type) {
    case SocketIoPacketType::connect:
        return payload.isObject();
    case SocketIoPacketType::disconnect:
        return false;
    case SocketIoPacketType::connectError:
        return payload.isString() || payload.isObject();
    case SocketIoPacketType::event:
    case SocketIoPacketType::binaryEvent: {
        if (!payload.isArray() || payload.toArray().isEmpty())
            return false;
        const QJsonValue first = payload.toArray().at(0);
        // An event may be named by a number; the socket turns 5 into the name "5" before it looks
        // for listeners.
        return first.isString() || isInteger(first);
    }
    case SocketIoPacketType::ack:
    case SocketIoPacketType::binaryAck:
        return payload.isArray();
    }
    return false;
}

} // namespace

namespace SocketIo {

QString encode(const SocketIoPacket &packet)
{
    QString out = QString::number(int(packet.type));
    if (isBinary(packet.type))
        out += QString::number(packet.attachments) + QLatin1Char('-');
    if (!packet.nsp.isEmpty() && packet.nsp != QLatin1String("/"))
        out += packet.nsp + QLatin1Char(',');
    if (packet.id)
        out += QString::number(*packet.id);
    if (packet.data)
        out += QString::fromUtf8(packet.data->toJson());
    return out;
}

std::optional<SocketIoMessage> decodeMessage(QString text, qsizetype from)
{
    // The view points into text and copies nothing. A from beyond the end is cut to the size,
    // which gives an empty view and so no packet.
    const QStringView view = QStringView(text).mid(std::min(from, text.size()));
    if (view.isEmpty() || view[0] < QLatin1Char('0') || view[0] > QLatin1Char('6'))
        return std::nullopt;
    SocketIoMessage p;
    p.type = SocketIoPacketType(view[0].unicode() - u'0');
    qsizetype i = 1;
    const qsizetype n = view.size();

    // For 51-["a"] the type is 5 and the count is 1. The digits and the dash are both required,
    // and a count that does not fit an int is refused.
    if (isBinary(p.type)) {
        const qsizetype start = i;
        while (i < n && isDigit(view[i]))
            ++i;
        if (i == start || i >= n || view[i] != QLatin1Char('-'))
            return std::nullopt;
        bool ok = false;
        p.attachments = view.mid(start, i - start).toInt(&ok);
        if (!ok)
            return std::nullopt;
        ++i;
    }

    // The namespace runs to the comma or to the end of the text, so "0/admin" is complete without
    // one. When no slash follows, nsp keeps its default "/".
    if (i < n && view[i] == QLatin1Char('/')) {
        const qsizetype start = i;
        while (i < n && view[i] != QLatin1Char(','))
            ++i;
        p.nsp = view.mid(start, i - start).toString();
        if (i < n)
            ++i; // the comma
    }

    // Digits here are always taken as the id: 312["ok"] is type 3, id 12 and payload ["ok"]. An id
    // too large for 64 bits makes the whole packet invalid.
    if (i < n && isDigit(view[i])) {
        const qsizetype start = i;
        while (i < n && isDigit(view[i]))
            ++i;
        bool ok = false;
        p.id = view.mid(start, i - start).toLongLong(&ok);
        if (!ok)
            return std::nullopt;
    }

    if (i < n) {
        QByteArray utf8 = view.mid(i).toUtf8();
        // From here on view may point to freed memory and must not be read.
        text = QString(); // the UTF-8 copy is all the parser needs
        auto payload = parseValue(std::move(utf8));
        if (!payload || !isPayloadValid(p.type, *payload))
            return std::nullopt;
        p.data = std::move(payload);
    }
    return p;
}

std::optional<SocketIoPacket> decode(QStringView text)
{
    auto message = decodeMessage(text.toString());
    if (!message)
        return std::nullopt;
    SocketIoPacket p{message->type, message->nsp, message->id, message->attachments, std::nullopt};
    if (message->data)
        p.data = OrderedJson::fromQJsonValue(*message->data);
    return p;
}

SocketIoPacket event(const QString &nsp, const QString &name, const OrderedJson &data)
{
    return SocketIoPacket{SocketIoPacketType::event, nsp, std::nullopt, 0, OrderedJson(OrderedJsonArray{name, data})};
}

// For namespace "/sync" and name "pull" this gives 2/sync,["pull", and the caller adds the
// argument and the closing bracket. The namespace is left out under the same condition as in
// encode.
QByteArray eventPrefix(const QString &nsp, const QString &name)
{
    QByteArray out = QByteArray::number(int(SocketIoPacketType::event));
    if (!nsp.isEmpty() && nsp != QLatin1String("/")) {
        out += nsp.toUtf8();
        out += ',';
    }
    out += '[';
    // Written as JSON, so that quotes or backslashes in the name are escaped.
    out += OrderedJson(name).toJson();
    out += ',';
    return out;
}

} // namespace SocketIo
