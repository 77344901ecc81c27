#pragma once

#include <QString>
#include <QStringView>
#include <optional>

// Engine.IO packets as they travel in the text frames of the websocket transport:
// one packet per frame, the type digit followed by the data.
enum class EngineIoPacketType { open = 0, close = 1, ping = 2, pong = 3, message = 4, upgrade = 5, noop = 6 };

struct EngineIoPacket {
    EngineIoPacketType type = EngineIoPacketType::message;
    QString data;

    bool operator==(const EngineIoPacket &) const = default;
};

// What the server tells in its open packet. Times in milliseconds.
struct EngineIoHandshake {
    QString sid;
    int pingInterval = 25000;
    int pingTimeout = 20000;
    qint64 maxPayload = 1000000;
};

namespace EngineIo {

QString encode(const EngineIoPacket &packet);
// Absent for an empty frame or an unknown type digit.
std::optional<EngineIoPacket> decode(QStringView frame);
// The type alone (the data starts at frame[1]), for frames too large to copy.
std::optional<EngineIoPacketType> typeOf(QStringView frame);
// Absent when the data is not the JSON object of an open packet with a session id
// and positive ping timings.
std::optional<EngineIoHandshake> parseHandshake(const QString &data);

} // namespace EngineIo
