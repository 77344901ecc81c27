#include "data/datasources/remote/socket/socket_io_packet.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isBinary(SocketIoPacketType type)
{
    return type == SocketIoPacketType::binaryEvent || type == SocketIoPacketType::binaryAck;
}

// Any JSON value, also a bare string or number, which QJsonDocument does not take at
// the top level.
std::optional<OrderedJson> parseValue(QStringView text)
{
    QJsonParseError error{};
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray("[") + text.toUtf8() + QByteArray("]"), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        return std::nullopt;
    return OrderedJson::fromQJsonValue(doc.array().at(0));
}

bool isPayloadValid(SocketIoPacketType type, const OrderedJson &payload)
{
    using K = OrderedJson::Kind;
    switch (type) {
    case SocketIoPacketType::connect:
        return payload.kind() == K::object;
    case SocketIoPacketType::disconnect:
        return false;
    case SocketIoPacketType::connectError:
        return payload.kind() == K::string || payload.kind() == K::object;
    case SocketIoPacketType::event:
    case SocketIoPacketType::binaryEvent: {
        if (payload.kind() != K::array || payload.toArray().isEmpty())
            return false;
        const K first = payload.toArray().at(0).kind();
        return first == K::string || first == K::integer;
    }
    case SocketIoPacketType::ack:
    case SocketIoPacketType::binaryAck:
        return payload.kind() == K::array;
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

std::optional<SocketIoPacket> decode(QStringView text)
{
    if (text.isEmpty() || text[0] < QLatin1Char('0') || text[0] > QLatin1Char('6'))
        return std::nullopt;
    SocketIoPacket p;
    p.type = SocketIoPacketType(text[0].unicode() - u'0');
    qsizetype i = 1;
    const qsizetype n = text.size();

    if (isBinary(p.type)) {
        const qsizetype start = i;
        while (i < n && isDigit(text[i]))
            ++i;
        if (i == start || i >= n || text[i] != QLatin1Char('-'))
            return std::nullopt;
        bool ok = false;
        p.attachments = text.mid(start, i - start).toInt(&ok);
        if (!ok)
            return std::nullopt;
        ++i;
    }

    if (i < n && text[i] == QLatin1Char('/')) {
        const qsizetype start = i;
        while (i < n && text[i] != QLatin1Char(','))
            ++i;
        p.nsp = text.mid(start, i - start).toString();
        if (i < n)
            ++i; // the comma
    }

    if (i < n && isDigit(text[i])) {
        const qsizetype start = i;
        while (i < n && isDigit(text[i]))
            ++i;
        bool ok = false;
        p.id = text.mid(start, i - start).toLongLong(&ok);
        if (!ok)
            return std::nullopt;
    }

    if (i < n) {
        auto payload = parseValue(text.mid(i));
        if (!payload || !isPayloadValid(p.type, *payload))
            return std::nullopt;
        p.data = std::move(payload);
    }
    return p;
}

SocketIoPacket event(const QString &nsp, const QString &name, const OrderedJson &data)
{
    return SocketIoPacket{SocketIoPacketType::event, nsp, std::nullopt, 0, OrderedJson(OrderedJsonArray{name, data})};
}

} // namespace SocketIo
