/*
 * Converts packets to and from text frames and reads the settings in the server's open packet,
 * whose decoded data is the input of parseHandshake. Bad input gives an empty optional, not a
 * partial result.
 */
#include "data/datasources/remote/socket/engine_io_packet.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace EngineIo {

QString encode(const EngineIoPacket &packet)
{
    return QString::number(int(packet.type)) + packet.data;
}

std::optional<EngineIoPacketType> typeOf(QStringView frame)
{
    if (frame.isEmpty())
        return std::nullopt;
    const QChar first = frame.front();
    // The bounds match the enum's values, so the cast below yields a named type: '4' gives
    // message.
    if (first < QLatin1Char('0') || first > QLatin1Char('6'))
        return std::nullopt;
    return EngineIoPacketType(first.unicode() - u'0');
}

std::optional<EngineIoPacket> decode(QStringView frame)
{
    const auto type = typeOf(frame);
    if (!type)
        return std::nullopt;
    return EngineIoPacket{*type, frame.mid(1).toString()};
}

std::optional<EngineIoHandshake> parseHandshake(const QString &data)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(data.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    const QJsonValue sid = o.value(QLatin1String("sid"));
    const QJsonValue interval = o.value(QLatin1String("pingInterval"));
    const QJsonValue timeout = o.value(QLatin1String("pingTimeout"));
    if (!sid.isString() || sid.toString().isEmpty() || !interval.isDouble() || !timeout.isDouble())
        return std::nullopt;
    EngineIoHandshake h;
    h.sid = sid.toString();
    // toInt falls back to -1 for a number that is fractional or too large for int, such as 2.5,
    // and the check below then rejects the handshake.
    h.pingInterval = interval.toInt(-1);
    h.pingTimeout = timeout.toInt(-1);
    if (h.pingInterval <= 0 || h.pingTimeout <= 0)
        return std::nullopt;
    const QJsonValue maxPayload = o.value(QLatin1String("maxPayload"));
    // A missing, fractional or non-positive maxPayload does not fail the handshake; the struct's
    // default stays.
    if (maxPayload.isDouble() && maxPayload.toInteger() > 0)
        h.maxPayload = maxPayload.toInteger();
    return h;
}

} // namespace EngineIo
